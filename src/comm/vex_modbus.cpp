#include "vex_modbus.h"

#include "modbus_trace.h"
#include "serial_transport.h"
#include "tcp_transport.h"

#include <algorithm>

namespace zrv {

struct TVexModbus::RequestContext {
    TVexModbus_Settings settings; // as the request started
    TVexModbus_RequestSettings* rs = nullptr;
    TVexModbus_Options options;
    QByteArray adu;
    std::uint8_t functionCode = 0;
    int dataLength = 0;
    bool invertCheck = false;
    bool trace = false; // Debugging of the client or of the request
    const CancelFlag* cancel() const { return rs->Cancel; }
};

namespace {
// Lowers the busy count however the request leaves.
class BusyGuard {
public:
    explicit BusyGuard(std::atomic<int>& n) : m_n(n) { m_n.fetch_add(1); }
    ~BusyGuard() { m_n.fetch_sub(1); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    std::atomic<int>& m_n;
};
} // namespace

TVexModbus::TVexModbus() : m_factory(&TVexModbus::createDefaultTransport), m_pump(defaultEventPump()) {}

TVexModbus::~TVexModbus()
{
    m_intBusy = 0;
    Close();
}

void TVexModbus::setTransportFactory(TransportFactory factory)
{
    m_factory = factory ? std::move(factory) : TransportFactory(&TVexModbus::createDefaultTransport);
}

std::unique_ptr<Transport> TVexModbus::createDefaultTransport(const TVexModbus_Settings& settings)
{
    if (isSerialMedium(settings.Medium))
        return std::make_unique<SerialTransport>(settings);
    if (isTcpMedium(settings.Medium))
        return std::make_unique<TcpTransport>(settings);
    return nullptr;
}

void TVexModbus::setEventPump(EventPump pump) { m_pump = std::move(pump); }
void TVexModbus::setWaitClock(WaitClock* clock) { m_clock = clock; }

void TVexModbus::pump()
{
    if (m_pump)
        m_pump();
}

bool TVexModbus::Open(const TVexModbus_Settings& settings)
{
    if (m_intBusy.load() > 0) {
        m_strOpenError = QStringLiteral("The port cannot be opened while a request is running.");
        return false;
    }
    if (!Close())
        return false;
    m_vmsSettings = settings;
    m_strOpenError.clear();
    m_strOpenWarning.clear();
    if (settings.Medium == vmmRadio) {
        m_strOpenError = checkResponseErrorText(vmeMedium_Fatal);
        return false;
    }
    std::unique_ptr<Transport> t = m_factory(settings);
    if (!t) {
        m_strOpenError = checkResponseErrorText(vmeMedium_Fatal);
        return false;
    }
    if (!t->open()) {
        m_strOpenError = t->errorString();
        qCWarning(lcModbus).noquote() << m_strOpenError;
        return false;
    }
    m_strOpenWarning = t->warningString();
    m_transport = std::move(t);
    m_blnOpen = true;
    return true;
}

bool TVexModbus::Close()
{
    if (!m_blnOpen)
        return true;
    if (m_intBusy.load() > 0) {
        m_blnClosePending = true;
        return true;
    }
    m_blnClosePending = false;
    m_blnOpen = false;
    m_intBusy = 0;
    bool ok = true;
    if (m_transport) {
        if (isSerialMedium(m_vmsSettings.Medium))
            m_transport->clearInput();
        ok = m_transport->close();
        m_transport.reset();
    }
    return ok;
}

bool TVexModbus::IsConnected() const { return m_blnOpen && m_transport && m_transport->isConnected(); }

void TVexModbus::CancellableWait(int ms, const CancelFlag* cancel)
{
    WaitClock& c = clock();
    const qint64 start = c.nowMs();
    qint64 lastPump = start;
    do {
        const qint64 now = c.nowMs();
        const qint64 step = std::min<qint64>(ms - (now - start), kPumpIntervalMs - (now - lastPump));
        c.sleepMs(static_cast<int>(std::max<qint64>(step, 1)));
        if (c.nowMs() - lastPump >= kPumpIntervalMs) {
            pump();
            lastPump = c.nowMs();
        }
    } while (c.nowMs() - start < ms && !cancelled(cancel));
    pump();
}

TVexModbus_CheckResponseError TVexModbus::HandleRequest(std::uint8_t deviceAddress, std::uint8_t functionCode,
                                                        const QByteArray& request, int dataLength, QByteArray& data,
                                                        TVexModbus_RequestSettings* requestSettings)
{
    data.clear();
    TVexModbus_RequestSettings local;
    RequestContext rc;
    rc.rs = requestSettings ? requestSettings : &local;
    rc.rs->ErrorWasIgnored = false;
    rc.rs->ResponseError = vmeNone;

    TVexModbus_CheckResponseError result = vmeNone;
    {
        BusyGuard busy(m_intBusy);
        rc.settings = m_vmsSettings;
        rc.functionCode = rc.rs->FunctionCode > 0 ? rc.rs->FunctionCode : functionCode;
        rc.dataLength = dataLength;
        rc.options = m_vmsSettings.Options | rc.rs->Options;
        rc.invertCheck = rc.options.contains(vmoInvertErrorCheck);
        rc.trace = m_vmsSettings.Debugging || rc.rs->Debugging;

        // Every attempt of one request carries the same identifier. It is taken when the request
        // is built, so a request started while another one waits gets an identifier of its own.
        const std::uint16_t tid = m_wrdTransactionIdentifier;
        if (rc.settings.Medium == vmmModbusTcp)
            m_wrdTransactionIdentifier = static_cast<std::uint16_t>(tid + 1);
        const AduBuildResult built =
            buildRequestAdu(rc.settings.Medium, rc.invertCheck, tid, deviceAddress, rc.functionCode, request);
        rc.adu = built.adu;

        int counter = 0;
        bool first = true;
        for (;;) {
            if (first && built.error != vmeNone) {
                result = built.error;
                data.clear();
            } else {
                AttemptResult a = attempt(rc);
                result = a.result;
                data = a.result == vmeNone ? a.data : QByteArray();
            }
            first = false;
            if (!decide(rc, result, counter))
                break;
        }

        if (result != vmeNone) {
            const QString text = checkResponseErrorText(result);
            modbusTrace(rc.rs->ErrorWasIgnored ? QStringLiteral("+++ Error (Ignored): ") + text
                                               : QStringLiteral("+++ Error: ") + text,
                        rc.trace);
        }
    }
    if (m_blnClosePending)
        Close();
    return result;
}

TVexModbus::AttemptResult TVexModbus::attempt(const RequestContext& rc)
{
    AttemptResult out;
    const CancelFlag* cancel = rc.cancel();
    CancellableWait(rc.settings.Delay.BetweenCommands, cancel);
    if (cancelled(cancel)) {
        out.cancelled = true;
        return out;
    }
    const TVexModbus_Medium medium = rc.settings.Medium;
    if (!m_blnOpen || !m_transport || rc.adu.isEmpty()) {
        out.result = vmeSendRequest_Fatal;
        return out;
    }
    Transport& t = *m_transport;
    const bool serial = isSerialMedium(medium);

    // A connection the peer has closed (a gateway's idle time-out, a restarted starter) is made
    // again before sending rather than failing the attempt.
    if (!serial && !t.isConnected()) {
        modbusTrace(QStringLiteral("--- Connection lost: connecting again"), rc.trace);
        if (!t.reconnect()) {
            out.result = vmeSendRequest_Fatal;
            return out;
        }
    }
    // Send. Whatever is still pending from an earlier exchange is not this request's answer.
    const qint64 stale = t.bytesWaiting();
    if (stale > 0 && !serial)
        modbusTrace(QStringLiteral("--- Discarded %1 stale bytes").arg(stale), rc.trace);
    t.clearInput();
    if (!t.write(rc.adu)) {
        if (!serial)
            t.reconnect(); // a failure here is found again by the next send
        out.result = vmeSendRequest_Fatal;
        return out;
    }
    if (m_evtSend)
        m_evtSend(rc.adu);

    // Receive: until the response is complete or the time-out has passed.
    WaitClock& c = clock();
    const int awaited = awaitedResponseBytes(medium, rc.dataLength);
    const int echo = (serial && rc.settings.SerialEcho) ? static_cast<int>(rc.adu.size()) : 0;
    // Serial: the receive buffer; TCP: the longest frame that can answer this request, so a peer
    // that sends more leaves the surplus in the socket, where it is found below.
    const qsizetype cap = serial ? kSerialReceiveBufferSize : echo + awaited + 2;
    const qint64 deadline = c.nowMs() + rc.settings.Timeout.Response;
    qint64 lastPump = c.nowMs();
    QByteArray buf;
    qsizetype needed = echo + awaited;
    bool failed = false;
    for (;;) {
        const qint64 waiting = t.bytesWaiting();
        if (waiting > 0 && buf.size() < cap)
            buf += t.read(std::min<qint64>(waiting, cap - buf.size()));
        needed = buf.size() > echo
            ? echo + completeResponseLength(medium, rc.functionCode, buf.mid(echo), awaited)
            : echo + awaited;
        if (buf.size() >= needed || buf.size() >= cap)
            break;
        qint64 now = c.nowMs();
        if (now >= deadline)
            break;
        if (cancelled(cancel)) {
            out.cancelled = true;
            return out;
        }
        const qint64 slice = std::max<qint64>(1, std::min(deadline - now, kPumpIntervalMs - (now - lastPump)));
        if (t.waitForBytes(t.bytesWaiting() + 1, static_cast<int>(slice)) == Transport::WaitResult::Failed) {
            failed = true;
            buf += t.read(std::max<qsizetype>(0, cap - buf.size()));
            break;
        }
        now = c.nowMs();
        if (now - lastPump >= kPumpIntervalMs) {
            pump();
            lastPump = c.nowMs();
        }
    }
    const bool complete = buf.size() >= needed;
    // Anything after the frame is not part of it (line noise, a second answer).
    const bool surplus = buf.size() > needed || (complete && t.bytesWaiting() > 0);
    if (buf.size() > needed)
        buf.truncate(needed);

    if (serial) {
        if (buf.isEmpty()) {
            out.result = vmeReceiveResponse_Transient;
            return out;
        }
        buf.remove(0, std::min<qsizetype>(echo, buf.size()));
    } else {
        if (failed && !complete) {
            // The connection broke while we waited: nothing usable was received.
            out.result = vmeReceiveResponse_Transient;
            return out;
        }
        if (surplus) {
            // The peer sent more than one response: the stream is out of step. Start afresh.
            modbusTrace(QStringLiteral("--- Response longer than expected: reconnecting"), rc.trace);
            t.reconnect();
        }
        // RTU frames over TCP have no header to fail on: a missing answer is a missing answer.
        // (An empty Modbus TCP answer fails the transaction identifier check, which is transient.)
        if (buf.isEmpty() && medium == vmmTcpIp) {
            out.result = vmeReceiveResponse_Transient;
            return out;
        }
    }

    if (m_evtReceive)
        m_evtReceive(buf);
    out.result = checkResponse(medium, rc.invertCheck, rc.adu, buf, rc.dataLength, &out.data);
    return out;
}

TVexModbus_ErrorEventAction TVexModbus::ask(const RequestContext& rc, TVexModbus_CheckResponseError result)
{
    TVexModbus_ErrorEventAction action = meaAbort;
    if (rc.options.contains(vmoAutoIgnoreError))
        action = meaIgnore;
    else if (m_evtError)
        m_evtError(result, checkResponseErrorText(result), rc.options.contains(vmoAllowIgnoreError), action);
    if (action == meaIgnore)
        rc.rs->ErrorWasIgnored = true;
    return action;
}

// Returns true to run another attempt.
bool TVexModbus::decide(const RequestContext& rc, TVexModbus_CheckResponseError result, int& counter)
{
    rc.rs->ResponseError = result;
    if (result == vmeNone || m_blnClosePending)
        return false;

    bool again = true;
    bool asked = false;
    if (isFatal(result)) {
        if (ask(rc, result) != meaRetry)
            return false;
        asked = true;
        counter = 0;
    }
    const int limit = rc.rs->MaxAttempts > 0 ? rc.rs->MaxAttempts : rc.settings.MaxAttempts;
    if (limit > 0) {
        ++counter;
        modbusTrace(QStringLiteral("*** Retry attempt %1 of %2 for error: %3")
                        .arg(counter)
                        .arg(limit)
                        .arg(checkResponseErrorText(result)),
                    rc.trace);
        // A fatal error the user just chose to retry is not asked about twice.
        if (counter >= limit && !asked) {
            if (ask(rc, result) == meaRetry)
                counter = 0;
            else
                again = false;
        }
    }
    CancellableWait(rc.settings.Delay.TransientError, rc.cancel());
    if (cancelled(rc.cancel()) || m_blnClosePending)
        return false;
    return again;
}

// ---- typed operations --------------------------------------------------------------------------

bool TVexModbus::ReadHoldingRegister(std::uint8_t deviceAddress, std::uint16_t registerAddress, std::uint16_t& value,
                                     TVexModbus_RequestSettings* rs)
{
    std::vector<std::uint16_t> values{value};
    if (!ReadHoldingRegisters(deviceAddress, registerAddress, values, rs))
        return false;
    value = values.front();
    return true;
}

bool TVexModbus::ReadHoldingRegisters(std::uint8_t deviceAddress, std::uint16_t firstRegister,
                                      std::vector<std::uint16_t>& values, TVexModbus_RequestSettings* rs)
{
    if (values.empty() || values.size() > static_cast<std::size_t>(kMaxReadRegisters))
        return false;
    const int count = static_cast<int>(values.size());
    const auto pdu = readHoldingRegistersPdu(firstRegister, count);
    if (!pdu)
        return false;
    QByteArray data;
    if (HandleRequest(deviceAddress, pdu->functionCode, pdu->request, pdu->dataLength, data, rs) != vmeNone)
        return false;
    return takeHoldingRegisters(data, count, values);
}

bool TVexModbus::WriteMultipleRegisters(std::uint8_t deviceAddress, std::uint16_t registerAddress, std::uint16_t value,
                                        TVexModbus_RequestSettings* rs)
{
    return WriteMultipleRegisters(deviceAddress, registerAddress, std::vector<std::uint16_t>{value}, rs);
}

bool TVexModbus::WriteMultipleRegisters(std::uint8_t deviceAddress, std::uint16_t firstRegister,
                                        const std::vector<std::uint16_t>& values, TVexModbus_RequestSettings* rs)
{
    const auto pdu = writeMultipleRegistersPdu(firstRegister, values);
    if (!pdu)
        return false;
    QByteArray data;
    if (HandleRequest(deviceAddress, pdu->functionCode, pdu->request, pdu->dataLength, data, rs) != vmeNone)
        return false;
    return writeMultipleRegistersAccepted(*pdu, data);
}

bool TVexModbus::sendEchoed(const ModbusPdu& pdu, std::uint8_t deviceAddress, TVexModbus_RequestSettings* rs)
{
    QByteArray data;
    if (HandleRequest(deviceAddress, pdu.functionCode, pdu.request, pdu.dataLength, data, rs) != vmeNone)
        return false;
    return echoAccepted(pdu, data);
}

bool TVexModbus::WriteSingleRegister(std::uint8_t deviceAddress, std::uint16_t registerAddress, std::uint16_t value,
                                     TVexModbus_RequestSettings* rs)
{
    return sendEchoed(writeSingleRegisterPdu(registerAddress, value), deviceAddress, rs);
}

bool TVexModbus::WriteSingleCoil(std::uint8_t deviceAddress, std::uint16_t coilAddress, bool value,
                                 TVexModbus_RequestSettings* rs)
{
    return sendEchoed(writeSingleCoilPdu(coilAddress, value), deviceAddress, rs);
}

bool TVexModbus::MaskWriteRegister(std::uint8_t deviceAddress, std::uint16_t registerAddress, std::uint16_t andMask,
                                   std::uint16_t orMask, TVexModbus_RequestSettings* rs)
{
    return sendEchoed(maskWriteRegisterPdu(registerAddress, andMask, orMask), deviceAddress, rs);
}

bool TVexModbus::Diagnostics_ReturnQueryData(std::uint8_t deviceAddress, std::uint16_t data,
                                             TVexModbus_RequestSettings* rs)
{
    if (isTcpMedium(m_vmsSettings.Medium))
        return false;
    return sendEchoed(diagnosticsReturnQueryDataPdu(data), deviceAddress, rs);
}

bool TVexModbus::StarterCommand(std::uint8_t deviceAddress, std::uint16_t command,
                                const std::vector<std::uint16_t>& arguments, TVexModbus_RequestSettings* rs)
{
    const auto pdu = starterCommandPdu(command, arguments);
    return pdu && sendEchoed(*pdu, deviceAddress, rs);
}

bool TVexModbus::StarterByteCommand(std::uint8_t deviceAddress, std::uint8_t command, const QByteArray& data,
                                    TVexModbus_RequestSettings* rs)
{
    const auto pdu = starterByteCommandPdu(command, data);
    return pdu && sendEchoed(*pdu, deviceAddress, rs);
}

} // namespace zrv
