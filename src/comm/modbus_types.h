#pragma once
// Types of the Modbus client: media, options, result codes with their texts, client and request
// settings. Ordinals are significant: settings are compared by ordinal, and the result codes 1..17
// are exactly the fatal ones, 18..24 the transient ones.
#include <QString>
#include <atomic>
#include <cstdint>
#include <initializer_list>

namespace zrv {

enum TVexModbus_Medium : std::uint8_t {
    vmmModbusAscii = 0, // ASCII framing on a serial port (7 data bits)
    vmmModbusRtu = 1,   // RTU framing on a serial port (8 data bits)
    vmmModbusTcp = 2,   // MBAP header, no check word
    vmmRadio = 3,       // reserved: no framing and no port, never opens
    vmmTcpIp = 4,       // RTU frames carried over TCP
};
inline constexpr bool isSerialMedium(TVexModbus_Medium m) { return m < vmmModbusTcp; }
inline constexpr bool isTcpMedium(TVexModbus_Medium m) { return m == vmmModbusTcp || m == vmmTcpIp; }
QString mediumName(TVexModbus_Medium m);

enum TVexModbus_Option : std::uint8_t {
    vmoAllowIgnoreError = 0,
    vmoAutoIgnoreError = 1,
    vmoInvertErrorCheck = 2,
};

// A set of TVexModbus_Option.
class TVexModbus_Options {
public:
    constexpr TVexModbus_Options() = default;
    constexpr TVexModbus_Options(TVexModbus_Option o) : m_bits(static_cast<std::uint8_t>(bit(o))) {}
    constexpr TVexModbus_Options(std::initializer_list<TVexModbus_Option> options)
    {
        for (auto o : options)
            m_bits = static_cast<std::uint8_t>(m_bits | bit(o));
    }
    constexpr bool contains(TVexModbus_Option o) const { return (m_bits & bit(o)) != 0; }
    constexpr bool empty() const { return m_bits == 0; }
    constexpr TVexModbus_Options with(TVexModbus_Option o) const { return fromBits(m_bits | bit(o)); }
    constexpr TVexModbus_Options without(TVexModbus_Option o) const { return fromBits(m_bits & ~bit(o)); }
    constexpr std::uint8_t bits() const { return m_bits; }
    static constexpr TVexModbus_Options fromBits(unsigned b) { TVexModbus_Options s; s.m_bits = static_cast<std::uint8_t>(b & 7u); return s; }
    friend constexpr TVexModbus_Options operator|(TVexModbus_Options a, TVexModbus_Options b) { return fromBits(a.m_bits | b.m_bits); }
    friend constexpr bool operator==(TVexModbus_Options a, TVexModbus_Options b) = default;

private:
    static constexpr unsigned bit(TVexModbus_Option o) { return 1u << static_cast<unsigned>(o); }
    std::uint8_t m_bits = 0;
};

enum TVexModbus_CheckResponseError : std::uint8_t {
    vmeNone = 0,
    vmeAscii_Lrc_Fatal,
    vmeData_Fatal,
    vmeDecodeAsciiAdu_Fatal,
    vmeEncodeAsciiAdu_Fatal,
    vmeExceptionCode_Fatal,
    vmeFunctionCode_Fatal,
    vmeIllegalDataAddress_Fatal,
    vmeIllegalDataValue_Fatal,
    vmeIllegalFunction_Fatal,
    vmeMedium_Fatal,
    vmeRtu_Crc_Fatal,
    vmeRtu_SlaveAddress_Fatal,
    vmeSendRequest_Fatal,
    vmeSlaveDeviceFailure_Fatal,
    vmeTcp_Length_Fatal,
    vmeTcp_ProtocolIdentifier_Fatal,
    vmeTcp_UnitIdentifier_Fatal, // 17
    vmeGatewayPathUnavailable_Transient, // 18
    vmeGatewayTargetDeviceFailedToRespond_Transient,
    vmeMemoryParityError_Transient,
    vmeNegativeAcknowledge_Transient,
    vmeReceiveResponse_Transient,
    vmeSlaveDeviceBusy_Transient,
    vmeTcp_TransactionIdentifier_Transient, // 24
};
inline constexpr int kCheckResponseErrorCount = vmeTcp_TransactionIdentifier_Transient + 1;
inline constexpr bool isFatal(TVexModbus_CheckResponseError e) { return e >= vmeAscii_Lrc_Fatal && e <= vmeTcp_UnitIdentifier_Fatal; }
inline constexpr bool isTransient(TVexModbus_CheckResponseError e)
{
    return e >= vmeGatewayPathUnavailable_Transient && e <= vmeTcp_TransactionIdentifier_Transient;
}
// The client's own description of a result (empty for vmeNone).
QString checkResponseErrorText(TVexModbus_CheckResponseError e);
// The member's name ("vmeRtu_Crc_Fatal"), for traces and test output.
const char* checkResponseErrorName(TVexModbus_CheckResponseError e);

enum TVexModbus_ErrorEventAction : std::uint8_t { meaAbort = 0, meaIgnore = 1, meaRetry = 2 };

enum TVexModbus_SerialInterface : std::uint8_t { msiRs232, msiRs422, msiRs485 };
enum TVexModbus_SerialParity : std::uint8_t { mspNone, mspEven, mspMark, mspOdd, mspSpace };
enum TVexModbus_SerialStopBits : std::uint8_t { msbOne, msbOneAndOneHalf, msbTwo };

struct TVexModbus_Delay {
    std::uint16_t BetweenCommands = 50; // ms before every send
    std::uint16_t TransientError = 100; // ms after every failed attempt
};

struct TVexModbus_Timeout {
    std::uint16_t Connect = 5000;  // ms
    std::uint16_t Response = 100;  // ms
};

struct TVexModbus_Settings {
    bool Debugging = false;
    TVexModbus_Delay Delay;
    std::uint8_t MaxAttempts = 5; // 0 = unlimited
    TVexModbus_Medium Medium = vmmModbusRtu;
    TVexModbus_Options Options;
    std::uint32_t SerialBaud = 9600;
    bool SerialEcho = false;
    TVexModbus_SerialInterface SerialInterface = msiRs232;
    TVexModbus_SerialParity SerialParity = mspNone;
    std::uint8_t SerialPort = 1; // 1-based port number, used when SerialDevice is empty
    // Device path of the port ("/dev/ttyUSB0"). Empty: derived from SerialPort (see serialDevicePath).
    QString SerialDevice;
    TVexModbus_SerialStopBits SerialStopBits = msbOne;
    QString TcpHost = QStringLiteral("127.0.0.1");
    std::uint16_t TcpPort = 502;
    TVexModbus_Timeout Timeout;

    void Clear() { *this = TVexModbus_Settings(); }

    std::uint32_t GetSerialBaud() const { return SerialBaud; }
    bool GetSerialEcho() const { return isSerialMedium(Medium) && SerialEcho; }
    bool GetSerialInterface() const { return SerialInterface == msiRs485; }
    TVexModbus_SerialParity GetSerialParity() const { return SerialParity; }
    std::uint8_t GetSerialPort() const { return SerialPort; }
    TVexModbus_SerialStopBits GetSerialStopBits() const { return SerialStopBits; }
    QString GetTcpHost() const { return TcpHost.trimmed(); }
    std::uint16_t GetTcpPort() const { return TcpPort; }
    // SerialDevice, or "/dev/ttyS<n-1>" for port number n.
    QString serialDevicePath() const;
};

// Cancel flag of a request. Set from a button handler while the request waits (or from a signal
// handler of a console program), read by every wait.
using CancelFlag = std::atomic<bool>;
inline bool cancelled(const CancelFlag* c) { return c && c->load(std::memory_order_relaxed); }

struct TVexModbus_RequestSettings {
    bool Debugging = false;              // trace this request even if the client's Debugging is off
    const CancelFlag* Cancel = nullptr;  // when set, the waits end at once and the request stops
    bool ErrorWasIgnored = false;        // out: failed, and the failure was ignored
    std::uint8_t FunctionCode = 0;       // above 0: sent instead of the operation's function code
    std::uint8_t MaxAttempts = 0;        // above 0: replaces the settings' MaxAttempts
    int ResponseTimeout = 0;             // above 0: replaces the settings' Timeout.Response (ms)
    int BetweenCommands = -1;            // 0 and above: replaces the settings' Delay.BetweenCommands (ms)
    int TransientError = -1;             // 0 and above: replaces the settings' Delay.TransientError (ms)
    TVexModbus_Options Options;          // added to the settings' Options for this request
    TVexModbus_CheckResponseError ResponseError = vmeNone; // out: result of the last attempt
    // out: the answer passed its checks but its data did not fit the request (a read's byte count,
    // the registers a write confirms, an echo): why, for the caller's message. Empty otherwise.
    QString InvalidResponse;

    void Clear() { *this = TVexModbus_RequestSettings(); }
};
using PVexModbus_RequestSettings = TVexModbus_RequestSettings*;

} // namespace zrv
