#pragma once
// The Modbus wire layer as pure functions: request ADUs for every medium, the byte counts to
// await, the step-by-step check of a response, and the request data of every function the client
// sends (the starter's command requests included). No I/O here; the client drives these.
#include "modbus_types.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zrv {

enum ModbusFunctionCode : std::uint8_t {
    mfcReadHoldingRegisters = 3,
    mfcWriteSingleCoil = 5, // also the starter's command request (a command word instead of a coil)
    mfcWriteSingleRegister = 6,
    mfcDiagnostics = 8,
    mfcByteCommand = 9, // the starter's byte command
    mfcWriteMultipleRegisters = 16,
    mfcMaskWriteRegister = 22,
};

// One row of the table of functions the client sends.
struct ModbusFunctionInfo {
    std::uint8_t code;
    const char* name;
    int minCount;    // limits of the register or word count (0 when the function has none)
    int maxCount;
    bool serialOnly; // refused without sending on a TCP medium
};
const std::array<ModbusFunctionInfo, 7>& modbusFunctionTable();
const ModbusFunctionInfo* modbusFunctionInfo(std::uint8_t code);

inline constexpr int kSerialReceiveBufferSize = 1027; // one serial receive never takes more
inline constexpr int kMaxReadRegisters = 125;
inline constexpr int kMaxWriteRegisters = 123;
inline constexpr int kMaxCommandArguments = 123;
inline constexpr int kMaxByteCommandData = 123;
inline constexpr int kMaxAsciiFrameChars = 513; // ":" + 2 x 255 + CR LF

// A request as the client's HandleRequest takes it: function code, the data after it, and the
// number of data bytes a normal response carries after its function code.
struct ModbusPdu {
    std::uint8_t functionCode = 0;
    QByteArray request;
    int dataLength = 0;
};

// ---- framing --------------------------------------------------------------------------------

struct AduBuildResult {
    QByteArray adu;                                // empty on failure, and always for vmmRadio
    TVexModbus_CheckResponseError error = vmeNone; // vmeEncodeAsciiAdu_Fatal when ASCII cannot hold it
};
// The request ADU: address (or MBAP header), function code, request data, check word; for ASCII
// the whole frame as ":" + upper-case hex pairs + CR LF. invertCheck sends the CRC high byte first.
AduBuildResult buildRequestAdu(TVexModbus_Medium medium, bool invertCheck, std::uint16_t transactionId,
                               std::uint8_t address, std::uint8_t functionCode, const QByteArray& request);

// Bytes of a complete normal response with dataLength data bytes (echo not included).
int awaitedResponseBytes(TVexModbus_Medium medium, int dataLength);

// Given the first bytes of a response (echo removed), how many bytes make it complete: the
// awaited count, or less when the header already shows a shorter frame (an exception response,
// a shorter MBAP length, an ASCII frame that has ended). Never more than awaited + 2.
int completeResponseLength(TVexModbus_Medium medium, std::uint8_t requestFunctionCode, const QByteArray& received,
                           int awaited);

// An answer a receive may meet on a medium whose answers name no request (RTU, ASCII, RTU over
// TCP): the node, the function and the data length of a normal answer. A non-empty `data` asks for
// exactly that data in a normal answer.
struct ExpectedAnswer {
    std::uint8_t address = 0;
    std::uint8_t functionCode = 0;
    int dataLength = 0;
    QByteArray data;
};
enum class FrameMatch { Incomplete, Matched, NoMatch };
struct FrameMatchResult {
    FrameMatch match = FrameMatch::NoMatch;
    int candidate = -1; // index of the expected answer the frame fits
    int length = 0;     // bytes of the frame
};
// Whether the bytes begin with a whole, sound frame (check word right) that answers one of the
// candidates, normally or with an exception; the first candidate that fits wins. Incomplete: the
// bytes so far begin such a frame. Not for Modbus TCP, whose answers carry their transaction.
FrameMatchResult matchAnswerFrame(TVexModbus_Medium medium, bool invertCheck, const QByteArray& bytes,
                                  const std::vector<ExpectedAnswer>& candidates);

// Checks a response against its request ADU, in order: ASCII decoding, check word, header,
// function code (with the exception codes), data. On vmeNone, *data holds exactly dataLength
// bytes that followed the function code (or an acknowledge exception's code).
TVexModbus_CheckResponseError checkResponse(TVexModbus_Medium medium, bool invertCheck, const QByteArray& requestAdu,
                                            const QByteArray& response, int dataLength, QByteArray* data);

// ASCII text <-> bytes. Decoding needs ":" ... CR LF with whole pairs between; a pair that is
// not hexadecimal decodes as 0 (the LRC check catches it).
QByteArray encodeAsciiAdu(const QByteArray& binary);
bool decodeAsciiAdu(const QByteArray& text, QByteArray& binary);

// Check word bytes as sent: low byte first, or high byte first when inverted.
QByteArray crcBytes(const QByteArray& message, bool invertCheck);

// ---- requests and their success conditions --------------------------------------------------
// The success conditions below say why they fail: an empty text when the data is sound.

std::optional<ModbusPdu> readHoldingRegistersPdu(std::uint16_t firstRegister, int count);   // 1..125
// First byte 2N, then N big-endian words into values (resized to count). False leaves values alone.
bool takeHoldingRegisters(const QByteArray& data, int count, std::vector<std::uint16_t>& values);
QString holdingRegistersProblem(const QByteArray& data, int count);

std::optional<ModbusPdu> writeMultipleRegistersPdu(std::uint16_t firstRegister, const std::vector<std::uint16_t>& values); // 1..123
// Echoed first register and count equal the request's.
bool writeMultipleRegistersAccepted(const ModbusPdu& pdu, const QByteArray& data);
QString writeMultipleRegistersProblem(const ModbusPdu& pdu, const QByteArray& data);

ModbusPdu writeSingleRegisterPdu(std::uint16_t reg, std::uint16_t value);
ModbusPdu writeSingleCoilPdu(std::uint16_t coil, bool on);
ModbusPdu maskWriteRegisterPdu(std::uint16_t reg, std::uint16_t andMask, std::uint16_t orMask);
ModbusPdu diagnosticsReturnQueryDataPdu(std::uint16_t data);
// Functions 5, 6, 8, 22 and the starter's commands succeed when the response data echoes the request.
inline bool echoAccepted(const ModbusPdu& pdu, const QByteArray& data) { return data == pdu.request; }
QString echoProblem(const ModbusPdu& pdu, const QByteArray& data);

// The starter's command request: function 5, the command word and 1..123 argument words, all
// little-endian. Commands 0xFFFE, 0xFFFB and 0xFFF2 are refused.
std::optional<ModbusPdu> starterCommandPdu(std::uint16_t command, const std::vector<std::uint16_t>& arguments);
// The starter's byte command: function 9, a command byte and 1..123 data bytes. 0xCF is refused.
std::optional<ModbusPdu> starterByteCommandPdu(std::uint8_t command, const QByteArray& data);

inline constexpr std::uint16_t kStarterCommandAccess = 1;  // argument: the access-code value just read
inline constexpr std::uint16_t kStarterCommandSave = 4;    // arguments 25, 0: commit to non-volatile memory
inline const std::vector<std::uint16_t> kStarterSaveArguments{25, 0};
inline constexpr std::uint8_t kByteCommandResetLastTrip = 0x30; // data 0x03
inline const QByteArray kResetLastTripData = QByteArray(1, '\x03');

} // namespace zrv
