#pragma once
// The request layer of the link: the one Modbus client of the program and the calls every other
// part makes through it. Each call clears a request settings record, puts the caller's options
// and cancel flag into it and runs the client; block transfers fall back to register-by-register
// transfer after an ignored block error; ReadDependencyValue reads one value by its role. The
// client's error event is answered here: texts adapted to the starter, the "Ignore parameter
// communication errors" setting, and otherwise the error window (CommErrorHandler).
#include "modbus_types.h"
#include "vex_modbus.h"

#include "fixed.h"
#include "roles.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace zrv {

class ParameterTable;
class SignalTable;

// The error window: caption "Error Detected", heading "Communication Error", the text, and the
// buttons "&Retry" ("Send command again"), "&Abort" ("Abort transmission", also Escape) and
// "&Ignore" ("Ignore error and continue", enabled only when allowIgnore). Closing the window
// answers meaAbort.
class CommErrorHandler {
public:
    virtual ~CommErrorHandler() = default;
    virtual TVexModbus_ErrorEventAction communicationError(const QString& text, bool allowIgnore) = 0;
};

class ModbusLink {
public:
    explicit ModbusLink(ParameterTable* parameters = nullptr, SignalTable* signalTable = nullptr);
    ~ModbusLink();
    ModbusLink(const ModbusLink&) = delete;
    ModbusLink& operator=(const ModbusLink&) = delete;

    // The catalogue ReadDependencyValue reads into.
    void setCatalogue(ParameterTable* parameters, SignalTable* signalTable);
    void setErrorHandler(CommErrorHandler* handler) { m_errorHandler = handler; }
    CommErrorHandler* errorHandler() const { return m_errorHandler; }
    // The program setting "Ignore parameter communication errors".
    void setIgnoreParameterErrors(bool on) { m_ignoreParameterErrors = on; }
    bool ignoreParameterErrors() const { return m_ignoreParameterErrors; }

    // Timing that replaces the link's settings for the requests that follow (the quick scan's
    // short attempts). Zero or negative fields keep the settings.
    struct RequestTiming {
        int attempts = 0;        // above 0: attempts before an error
        int responseTimeout = 0; // above 0: ms
        int pause = -1;          // 0 and above: ms before each send
        int retryPause = -1;     // 0 and above: ms after a failed attempt
    };
    void setRequestTiming(const RequestTiming& timing) { m_timing = timing; }
    void clearRequestTiming() { m_timing = RequestTiming(); }

    TVexModbus& client() { return m_vbmModbus; }
    const TVexModbus& client() const { return m_vbmModbus; }
    bool OpenClient(const TVexModbus_Settings& settings)
    {
        m_answered = false;
        return m_vbmModbus.Open(settings);
    }
    bool CloseClient() { return m_vbmModbus.Close(); }
    // The port or connection is really there.
    bool IsConnected() const { return m_vbmModbus.IsConnected(); }

    // ---- the request layer ------------------------------------------------------------------
    TVexModbus_CheckResponseError HandleRequest(std::uint8_t deviceAddress, std::uint8_t functionCode,
                                                const QByteArray& request, int dataLength, QByteArray& data,
                                                TVexModbus_Options options = {}, const CancelFlag* cancel = nullptr);

    bool ReadHoldingRegister(std::uint8_t deviceAddress, std::uint16_t firstRegister, std::uint16_t& value,
                             bool& errorWasIgnored, TVexModbus_Options options = {}, const CancelFlag* cancel = nullptr);
    bool ReadHoldingRegister(std::uint8_t deviceAddress, std::uint16_t firstRegister, std::uint16_t& value,
                             TVexModbus_Options options = {}, const CancelFlag* cancel = nullptr);
    // Block read (values.size() registers, 1..125). After an ignored block error with
    // vmoAllowIgnoreError given, the registers are read one by one: one that fails and is
    // ignored keeps its value in values; one that fails otherwise ends the read with false.
    bool ReadHoldingRegisters(std::uint8_t deviceAddress, std::uint16_t firstRegister,
                              std::vector<std::uint16_t>& values, bool& errorWasIgnored,
                              TVexModbus_Options options = {}, const CancelFlag* cancel = nullptr);
    bool ReadHoldingRegisters(std::uint8_t deviceAddress, std::uint16_t firstRegister,
                              std::vector<std::uint16_t>& values, TVexModbus_Options options = {},
                              const CancelFlag* cancel = nullptr);
    // Block write (1..123 values), with the same fallback: a register that fails and is ignored
    // is skipped.
    bool WriteMultipleRegisters(std::uint8_t deviceAddress, std::uint16_t firstRegister,
                                const std::vector<std::uint16_t>& values, bool& errorWasIgnored,
                                TVexModbus_Options options = {}, const CancelFlag* cancel = nullptr);
    bool WriteMultipleRegisters(std::uint8_t deviceAddress, std::uint16_t firstRegister,
                                const std::vector<std::uint16_t>& values, TVexModbus_Options options = {},
                                const CancelFlag* cancel = nullptr);
    // One register, written with function 16 and a count of 1 (never function 6).
    bool WriteSingleRegister(std::uint8_t deviceAddress, std::uint16_t registerAddress, std::uint16_t value,
                             bool& errorWasIgnored, TVexModbus_Options options = {}, const CancelFlag* cancel = nullptr);
    bool WriteSingleRegister(std::uint8_t deviceAddress, std::uint16_t registerAddress, std::uint16_t value,
                             TVexModbus_Options options = {}, const CancelFlag* cancel = nullptr);

    // Reads the value of a role: signal roles (1..93) into the signal table, parameter roles
    // (94..196) into the parameter's ReadColumn. The row and its continuation rows are read as
    // one block. False for any other role, a role without a row, or a failed read.
    bool ReadDependencyValue(std::uint8_t deviceAddress, TDependencyIndex role, fixed_t& value,
                             const CancelFlag* cancel = nullptr, TVexModbus_Options options = {});

    // The starter's command requests, with no options and no cancel flag. True only when the
    // starter echoes the request data. Refused command numbers return false without sending.
    bool StarterCommand(std::uint8_t deviceAddress, std::uint16_t command, const std::vector<std::uint16_t>& arguments);
    bool StarterByteCommand(std::uint8_t deviceAddress, std::uint8_t command, const QByteArray& data);

    // Why the last call of the request layer failed (for a caller that names the cause): the
    // result of its last attempt, and when the answer passed its checks but did not fit the
    // request (no error event is raised then), why.
    struct RequestFailure {
        TVexModbus_CheckResponseError error = vmeNone;
        QString invalidResponse;
    };
    const RequestFailure& lastFailure() const { return m_lastFailure; }
    // A starter has answered a request since the client was last opened (a valid response or
    // an exception it sent). An open port with nobody behind it never sets this.
    bool answeredSinceOpen() const { return m_answered; }

    // ---- the client's events ----------------------------------------------------------------
    // The error event: the text (ErrorText), then the ignore setting, then the error window.
    TVexModbus_ErrorEventAction ModbusError(TVexModbus_CheckResponseError error, const QString& description,
                                            bool allowIgnore);
    // The description shown for a result: four texts speak of the starter instead of the device.
    static QString ErrorText(TVexModbus_CheckResponseError error, const QString& description);
    // Trace lines ">>> " and "<<< " of every request and response (category zrv.modbus, debug).
    static void ModbusSend(const QByteArray& request);
    static void ModbusReceive(const QByteArray& response);

private:
    TVexModbus_RequestSettings requestSettings(TVexModbus_Options options, const CancelFlag* cancel) const;
    // Notes the outcome of a request for lastFailure().
    void remember(const TVexModbus_RequestSettings& rs, bool succeeded);

    TVexModbus m_vbmModbus;
    RequestFailure m_lastFailure;
    bool m_answered = false;
    ParameterTable* m_parameters = nullptr;
    SignalTable* m_signals = nullptr;
    CommErrorHandler* m_errorHandler = nullptr;
    bool m_ignoreParameterErrors = false;
    RequestTiming m_timing;
};

} // namespace zrv
