/*
 * Implements the request layer that the rest of the program uses to reach the starter. Each call
 * builds a fresh request settings record from the caller's options, the cancel flag and the timing
 * overrides, then runs the client, then passes the outcome to remember(). remember() records it
 * for lastFailure() and answeredSinceOpen(). A block read or write whose error was ignored, when
 * the caller allowed ignoring, is repeated one register per request. The constructor routes the
 * client's error event to ModbusError, which picks a text, then applies the ignore setting, then
 * asks the error handler. ReadDependencyValue maps a role to a table row, reads that row's
 * register span as one block and stores the words into the signal or parameter table.
 */
#include "modbus_link.h"

#include "modbus_trace.h"
#include "parameter_table.h"
#include "signal_table.h"

#include <algorithm>

namespace zrv {

namespace {
// The register span of a role's row is clamped to 1..123, so a zero or negative span still reads
// one register and a larger span never builds a longer block.
constexpr int kMaxDependencyRegisters = 123;

} // namespace

// Every call starts from a cleared record. The timing fields pass through unchanged except
// attempts, which is clamped to fit the byte: 300 becomes 255 and -5 becomes 0.
TVexModbus_RequestSettings ModbusLink::requestSettings(TVexModbus_Options options, const CancelFlag* cancel) const
{
    TVexModbus_RequestSettings rs;
    rs.Clear();
    rs.Options = options;
    rs.Cancel = cancel;
    rs.MaxAttempts = static_cast<std::uint8_t>(std::clamp(m_timing.attempts, 0, 255));
    rs.ResponseTimeout = m_timing.responseTimeout;
    rs.BetweenCommands = m_timing.pause;
    rs.TransientError = m_timing.retryPause;
    return rs;
}

ModbusLink::ModbusLink(ParameterTable* parameters, SignalTable* signalTable)
    : m_parameters(parameters), m_signals(signalTable)
{
    // The lambda captures this. The client is a member, so it is destroyed together with the link
    // that the lambda points to.
    m_vbmModbus.setErrorEvent([this](TVexModbus_CheckResponseError error, const QString& description,
                                     bool allowIgnore, TVexModbus_ErrorEventAction& action) {
        action = ModbusError(error, description, allowIgnore);
    });
    // Tracing costs nothing while the category is off: the handlers check it first.
    m_vbmModbus.setSendEvent(&ModbusLink::ModbusSend);
    m_vbmModbus.setReceiveEvent(&ModbusLink::ModbusReceive);
}

// Closes the port or connection before the members, the client among them, are destroyed.
ModbusLink::~ModbusLink() { m_vbmModbus.Close(); }

void ModbusLink::setCatalogue(ParameterTable* parameters, SignalTable* signalTable)
{
    m_parameters = parameters;
    m_signals = signalTable;
}

// Four results get texts that name the starter; every other result keeps the description the
// client supplied.
QString ModbusLink::ErrorText(TVexModbus_CheckResponseError error, const QString& description)
{
    switch (error) {
    case vmeRtu_SlaveAddress_Fatal: return QStringLiteral("Incorrect ZRV address in response.");
    case vmeSlaveDeviceFailure_Fatal: return QStringLiteral("ZRV failure.");
    case vmeGatewayTargetDeviceFailedToRespond_Transient: return QStringLiteral("ZRV failed to respond.");
    case vmeSlaveDeviceBusy_Transient: return QStringLiteral("ZRV busy.");
    default: return description;
    }
}

TVexModbus_ErrorEventAction ModbusLink::ModbusError(TVexModbus_CheckResponseError error, const QString& description,
                                                    bool allowIgnore)
{
    const QString text = ErrorText(error, description);
    // The setting applies only where the client allows ignoring. With allowIgnore false and the
    // setting on, the error still goes to the handler, or aborts when no handler is set.
    if (allowIgnore && m_ignoreParameterErrors)
        return meaIgnore;
    if (!m_errorHandler)
        return meaAbort;
    const TVexModbus_ErrorEventAction answer = m_errorHandler->communicationError(text, allowIgnore);
    // The window offers Ignore only when it is allowed.
    return (answer == meaIgnore && !allowIgnore) ? meaAbort : answer;
}

void ModbusLink::ModbusSend(const QByteArray& request)
{
    if (lcModbus().isDebugEnabled())
        modbusTrace(traceBytesLine(QStringLiteral(">>> "), request));
}

void ModbusLink::ModbusReceive(const QByteArray& response)
{
    if (lcModbus().isDebugEnabled())
        modbusTrace(traceBytesLine(QStringLiteral("<<< "), response));
}

// Overwrites the last failure after every request, a success included, so lastFailure() always
// describes the most recent request. m_answered is only ever set here; OpenClient clears it.
void ModbusLink::remember(const TVexModbus_RequestSettings& rs, bool succeeded)
{
    m_lastFailure.error = rs.ResponseError;
    m_lastFailure.invalidResponse = rs.InvalidResponse;
    // An exception code is an answer of the starter too; a gateway's own exceptions, silence
    // and frames that fail their checks are not.
    switch (rs.ResponseError) {
    // A success whose InvalidResponse is non-empty got a frame that passed its checks but did not
    // fit the request, so it does not count as an answer.
    case vmeNone:
        // A request cancelled before it went out fails with no error of its own.
        if (succeeded && rs.InvalidResponse.isEmpty())
            m_answered = true;
        break;
    case vmeExceptionCode_Fatal:
    case vmeIllegalDataAddress_Fatal:
    case vmeIllegalDataValue_Fatal:
    case vmeIllegalFunction_Fatal:
    case vmeSlaveDeviceFailure_Fatal:
    case vmeMemoryParityError_Transient:
    case vmeNegativeAcknowledge_Transient:
    case vmeSlaveDeviceBusy_Transient:
        m_answered = true;
        break;
    default:
        break;
    }
}

TVexModbus_CheckResponseError ModbusLink::HandleRequest(std::uint8_t deviceAddress, std::uint8_t functionCode,
                                                        const QByteArray& request, int dataLength, QByteArray& data,
                                                        TVexModbus_Options options, const CancelFlag* cancel)
{
    // HandleRequest gives no errorWasIgnored output; the caller sees only the result code and
    // lastFailure().
    auto rs = requestSettings(options, cancel);
    const TVexModbus_CheckResponseError r = m_vbmModbus.HandleRequest(deviceAddress, functionCode, request, dataLength, data, &rs);
    remember(rs, r == vmeNone);
    return r;
}

bool ModbusLink::ReadHoldingRegister(std::uint8_t deviceAddress, std::uint16_t firstRegister, std::uint16_t& value,
                                     bool& errorWasIgnored, TVexModbus_Options options, const CancelFlag* cancel)
{
    auto rs = requestSettings(options, cancel);
    const bool ok = m_vbmModbus.ReadHoldingRegister(deviceAddress, firstRegister, value, &rs);
    remember(rs, ok);
    errorWasIgnored = rs.ErrorWasIgnored;
    return ok;
}

bool ModbusLink::ReadHoldingRegister(std::uint8_t deviceAddress, std::uint16_t firstRegister, std::uint16_t& value,
                                     TVexModbus_Options options, const CancelFlag* cancel)
{
    bool ignored = false;
    return ReadHoldingRegister(deviceAddress, firstRegister, value, ignored, options, cancel);
}

bool ModbusLink::ReadHoldingRegisters(std::uint8_t deviceAddress, std::uint16_t firstRegister,
                                      std::vector<std::uint16_t>& values, bool& errorWasIgnored,
                                      TVexModbus_Options options, const CancelFlag* cancel)
{
    auto rs = requestSettings(options, cancel);
    // Reset first, so a successful block read reports false.
    errorWasIgnored = false;
    const bool ok = m_vbmModbus.ReadHoldingRegisters(deviceAddress, firstRegister, values, &rs);
    remember(rs, ok);
    if (ok)
        return true;
    errorWasIgnored = rs.ErrorWasIgnored;
    // The fallback runs only when the caller passed vmoAllowIgnoreError and the block error was in
    // fact ignored. Any other failure returns false at once.
    if (!options.contains(vmoAllowIgnoreError) || !errorWasIgnored)
        return false;
    // The starter refused the block: take what it gives register by register. A register it
    // refuses keeps its value.
    const TVexModbus_Options single = options.without(vmoAllowIgnoreError).with(vmoAutoIgnoreError);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // v starts as the old value and is copied back only on success, so a failed read never
        // changes values[i].
        std::uint16_t v = values[i];
        bool ignored = false;
        // firstRegister + i is cast to 16 bits, so an address past 65535 wraps to 0.
        if (ReadHoldingRegister(deviceAddress, static_cast<std::uint16_t>(firstRegister + i), v, ignored, single, cancel))
            values[i] = v;
        else if (!ignored)
            return false;
    }
    return true;
}

bool ModbusLink::ReadHoldingRegisters(std::uint8_t deviceAddress, std::uint16_t firstRegister,
                                      std::vector<std::uint16_t>& values, TVexModbus_Options options,
                                      const CancelFlag* cancel)
{
    bool ignored = false;
    return ReadHoldingRegisters(deviceAddress, firstRegister, values, ignored, options, cancel);
}

bool ModbusLink::WriteMultipleRegisters(std::uint8_t deviceAddress, std::uint16_t firstRegister,
                                        const std::vector<std::uint16_t>& values, bool& errorWasIgnored,
                                        TVexModbus_Options options, const CancelFlag* cancel)
{
    auto rs = requestSettings(options, cancel);
    errorWasIgnored = false;
    const bool ok = m_vbmModbus.WriteMultipleRegisters(deviceAddress, firstRegister, values, &rs);
    remember(rs, ok);
    if (ok)
        return true;
    errorWasIgnored = rs.ErrorWasIgnored;
    if (!options.contains(vmoAllowIgnoreError) || !errorWasIgnored)
        return false;
    // As in ReadHoldingRegisters, but an ignored single write is simply skipped. A failure that
    // was not ignored stops the loop, and the registers before it stay written.
    const TVexModbus_Options single = options.without(vmoAllowIgnoreError).with(vmoAutoIgnoreError);
    for (std::size_t i = 0; i < values.size(); ++i) {
        bool ignored = false;
        if (!WriteSingleRegister(deviceAddress, static_cast<std::uint16_t>(firstRegister + i), values[i], ignored,
                                 single, cancel)
            && !ignored)
            return false;
    }
    return true;
}

bool ModbusLink::WriteMultipleRegisters(std::uint8_t deviceAddress, std::uint16_t firstRegister,
                                        const std::vector<std::uint16_t>& values, TVexModbus_Options options,
                                        const CancelFlag* cancel)
{
    bool ignored = false;
    return WriteMultipleRegisters(deviceAddress, firstRegister, values, ignored, options, cancel);
}

bool ModbusLink::WriteSingleRegister(std::uint8_t deviceAddress, std::uint16_t registerAddress, std::uint16_t value,
                                     bool& errorWasIgnored, TVexModbus_Options options, const CancelFlag* cancel)
{
    auto rs = requestSettings(options, cancel);
    // Uses the client's single-word overload of WriteMultipleRegisters.
    const bool ok = m_vbmModbus.WriteMultipleRegisters(deviceAddress, registerAddress, value, &rs);
    remember(rs, ok);
    errorWasIgnored = rs.ErrorWasIgnored;
    return ok;
}

bool ModbusLink::WriteSingleRegister(std::uint8_t deviceAddress, std::uint16_t registerAddress, std::uint16_t value,
                                     TVexModbus_Options options, const CancelFlag* cancel)
{
    bool ignored = false;
    return WriteSingleRegister(deviceAddress, registerAddress, value, ignored, options, cancel);
}

bool ModbusLink::ReadDependencyValue(std::uint8_t deviceAddress, TDependencyIndex role, fixed_t& value,
                                     const CancelFlag* cancel, TVexModbus_Options options)
{
    // Signal path: the row of the role, or false with no request sent when there is no table or no
    // row.
    if (isSignalRole(role)) {
        if (!m_signals)
            return false;
        const int row = m_signals->roleRow(role);
        const PRM_REC* r = m_signals->row(row);
        if (!r)
            return false;
        const int span = std::clamp(m_signals->registerSpan(row), 1, kMaxDependencyRegisters);
        // The words start at zero and are all handed to StoreRegisters, so every row that shares
        // one of these registers is updated from the same block.
        std::vector<std::uint16_t> words(static_cast<std::size_t>(span), 0);
        if (!ReadHoldingRegisters(deviceAddress, r->PRMADDR, words, options, cancel))
            return false;
        // Every row on these registers gets its word (rows may share a register).
        m_signals->StoreRegisters(r->PRMADDR, words);
        value = m_signals->SignalValue(row, false);
        return true;
    }
    if (isParameterRole(role)) {
        if (!m_parameters)
            return false;
        const int row = m_parameters->roleRow(role);
        const PRM_REC* r = m_parameters->row(row);
        if (!r)
            return false;
        const int span = std::clamp(m_parameters->registerSpan(row), 1, kMaxDependencyRegisters);
        // A register the block fallback has to skip keeps what was read before.
        std::vector<std::uint16_t> words(static_cast<std::size_t>(span));
        // Parameter path: rows row..row+span-1 are taken as consecutive registers from PRMADDR.
        // With a span of 2 at 200, rows row and row+1 are seeded from and receive registers 200
        // and 201.
        for (int k = 0; k < span; ++k)
            words[static_cast<std::size_t>(k)] = m_parameters->ToRegister(row + k, ReadColumn);
        if (!ReadHoldingRegisters(deviceAddress, r->PRMADDR, words, options, cancel))
            return false;
        for (int k = 0; k < span; ++k)
            m_parameters->FromRegister(row + k, ReadColumn, words[static_cast<std::size_t>(k)]);
        // The value returned is that of the first row only; continuation rows are only stored.
        value = m_parameters->GetValue(row, ReadColumn);
        return true;
    }
    // A role that is neither a signal role nor a parameter role returns false without sending
    // anything.
    return false;
}

bool ModbusLink::StarterCommand(std::uint8_t deviceAddress, std::uint16_t command,
                                const std::vector<std::uint16_t>& arguments)
{
    // Command requests run with empty options and no cancel flag, but their outcome is still
    // recorded by remember().
    auto rs = requestSettings({}, nullptr);
    const bool ok = m_vbmModbus.StarterCommand(deviceAddress, command, arguments, &rs);
    remember(rs, ok);
    return ok;
}

bool ModbusLink::StarterByteCommand(std::uint8_t deviceAddress, std::uint8_t command, const QByteArray& data)
{
    auto rs = requestSettings({}, nullptr);
    const bool ok = m_vbmModbus.StarterByteCommand(deviceAddress, command, data, &rs);
    remember(rs, ok);
    return ok;
}

} // namespace zrv
