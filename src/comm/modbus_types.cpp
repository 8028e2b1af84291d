/*
 * Maps result codes and media to display text, and derives the serial device path from the
 * settings. The name/text table is read by the code's ordinal, so its rows must stay in the enum's
 * order, one row per code.
 */
#include "modbus_types.h"

#include <array>

namespace zrv {

namespace {
struct ErrorInfo {
    const char* name;
    const char* text;
};
// Row i belongs to code i: vmeRtu_Crc_Fatal has ordinal 11 and reads row 11.
constexpr std::array<ErrorInfo, kCheckResponseErrorCount> kErrors{{
    {"vmeNone", ""},
    {"vmeAscii_Lrc_Fatal", "Invalid checksum in response."},
    {"vmeData_Fatal", "Not enough data in response."},
    {"vmeDecodeAsciiAdu_Fatal", "Improperly formatted response."},
    {"vmeEncodeAsciiAdu_Fatal", "Unable to format request."},
    {"vmeExceptionCode_Fatal", "Unknown error in response."},
    {"vmeFunctionCode_Fatal", "Incorrect function code in response."},
    {"vmeIllegalDataAddress_Fatal", "Illegal data address."},
    {"vmeIllegalDataValue_Fatal", "Illegal data value."},
    {"vmeIllegalFunction_Fatal", "Illegal function."},
    {"vmeMedium_Fatal", "Invalid medium selected."},
    {"vmeRtu_Crc_Fatal", "Invalid checksum in response."},
    {"vmeRtu_SlaveAddress_Fatal", "Incorrect device address in response."},
    {"vmeSendRequest_Fatal", "Unable to send request."},
    {"vmeSlaveDeviceFailure_Fatal", "Device failure."},
    {"vmeTcp_Length_Fatal", "Incorrect length in response."},
    {"vmeTcp_ProtocolIdentifier_Fatal", "Incorrect protocol identifier in response."},
    {"vmeTcp_UnitIdentifier_Fatal", "Incorrect unit identifier in response."},
    {"vmeGatewayPathUnavailable_Transient", "Gateway path unavailable."},
    {"vmeGatewayTargetDeviceFailedToRespond_Transient", "Gateway target device failed to respond."},
    {"vmeMemoryParityError_Transient", "Memory parity error."},
    {"vmeNegativeAcknowledge_Transient", "Negative acknowledge."},
    {"vmeReceiveResponse_Transient", "No response received."},
    {"vmeSlaveDeviceBusy_Transient", "Device busy."},
    {"vmeTcp_TransactionIdentifier_Transient", "Incorrect transaction identifier in response."},
}};
} // namespace

QString checkResponseErrorText(TVexModbus_CheckResponseError e)
{
    const auto i = static_cast<std::size_t>(e);
    // An ordinal past the table, such as a value cast from a wider number, gives an empty text
    // instead of reading past the array.
    return i < kErrors.size() ? QString::fromLatin1(kErrors[i].text) : QString();
}

const char* checkResponseErrorName(TVexModbus_CheckResponseError e)
{
    const auto i = static_cast<std::size_t>(e);
    // Same bound check as the text lookup, with "?" for an unknown ordinal.
    return i < kErrors.size() ? kErrors[i].name : "?";
}

QString mediumName(TVexModbus_Medium m)
{
    switch (m) {
    case vmmModbusAscii: return QStringLiteral("Modbus ASCII");
    case vmmModbusRtu: return QStringLiteral("Modbus RTU");
    case vmmModbusTcp: return QStringLiteral("Modbus TCP");
    case vmmRadio: return QStringLiteral("Radio");
    case vmmTcpIp: return QStringLiteral("Modbus RTU over TCP");
    }
    // Reached only for a value outside the five media, since each member returns inside the
    // switch.
    return QStringLiteral("?");
}

QString TVexModbus_Settings::serialDevicePath() const
{
    // Surrounding whitespace is dropped, and an all-blank path counts as empty and falls back to
    // the port number.
    if (!SerialDevice.trimmed().isEmpty())
        return SerialDevice.trimmed();
    // Port numbers are 1-based while the device names count from 0: port 1 gives "/dev/ttyS0" and
    // port 3 gives "/dev/ttyS2". Port 0 also maps to ttyS0.
    const int n = SerialPort > 0 ? SerialPort - 1 : 0;
    return QStringLiteral("/dev/ttyS%1").arg(n);
}

} // namespace zrv
