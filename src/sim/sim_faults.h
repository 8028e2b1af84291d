#pragma once
// Fault injection of the simulated starter: faults chosen on the command line
// ("--fault KIND[=VALUE][@CONDITION,...]") and the built-in trigger registers from 9000 on,
// which a client reaches by reading or writing them (as libmodbus's unit-test server does).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace zrv::sim {

enum class Medium { Tcp, RtuTcp, Serial };
QString mediumName(Medium m);

enum class FaultKind {
    NoAnswer,
    WrongCheck,
    WrongAddress,
    WrongTransaction,
    WrongProtocol,
    WrongLength,
    Short,
    Exception,
    Slow,
    Split,
    Drop,
    DropAfter,
    Echo,
    WrongEcho,
    Repeat,
};

struct FaultSpec {
    FaultKind kind = FaultKind::NoAnswer;
    int value = 0;
    // Conditions; an empty list or -1 means "any". Several node= or reg= conditions are alternatives.
    std::vector<std::pair<int, int>> nodes;
    std::vector<std::pair<int, int>> registers;
    int functionCode = -1;
    std::optional<Medium> medium;
    int every = 0;
    int count = 0;
    int after = 0;
    QString text;
    // How many requests met the static conditions so far (for every/count/after).
    std::uint64_t matches = 0;
};

// Parses one --fault argument. On failure returns nullopt and sets error.
std::optional<FaultSpec> parseFault(const QString& text, QString* error);

// What the fault engine needs to know of a request.
struct RequestInfo {
    Medium medium = Medium::Tcp;
    std::uint8_t address = 0;
    std::uint8_t functionCode = 0;
    int firstRegister = -1; // -1: the request names no registers
    int registerCount = 0;
};
RequestInfo describeRequest(Medium medium, std::uint8_t address, const QByteArray& pdu);

// The faults that apply to one request.
struct FaultPlan {
    bool noAnswer = false;
    bool wrongCheck = false;
    bool wrongAddress = false;
    bool wrongTransaction = false;
    bool wrongProtocol = false;
    bool wrongLength = false;
    bool shortAnswer = false;
    bool drop = false;
    bool echo = false;
    bool wrongEcho = false;
    int exception = 0;
    int delayMs = 0;
    int splitMs = -1;
    int repeatMs = -1; // the answer is sent once more this long after it
    QStringList applied; // texts of the faults that fired, for the trace
};

// Registers 9000..9199 trigger faults; 9100 + n answers exception n.
inline constexpr int kTriggerFirst = 9000;
inline constexpr int kTriggerLast = 9199;

class FaultEngine {
public:
    void add(const FaultSpec& spec) { m_faults.push_back(spec); }
    void addTriggerRegisters();
    FaultPlan plan(const RequestInfo& request);
    // The connection-level "close after N requests" that applies to this request, or 0.
    int dropAfter(const RequestInfo& request) const;
    bool empty() const { return m_faults.empty(); }
    // An echo without conditions: the line echoes every byte, requests or not.
    bool echoesEverything() const;
    const std::vector<FaultSpec>& faults() const { return m_faults; }

private:
    std::vector<FaultSpec> m_faults;
};

// Help text of the --fault syntax and the trigger registers.
QString faultHelpText();

} // namespace zrv::sim
