#include "vex_modbus.h"

#include "modbus_trace.h"
#include "serial_transport.h"
#include "tcp_transport.h"

#include <algorithm>
#include <utility>

namespace zrv {

struct TVexModbus::RequestContext {
    TVexModbus_Settings settings; // as the request started
    TVexModbus_RequestSettings* rs = nullptr;
    TVexModbus_Options options;
    QByteArray adu;
    std::uint8_t functionCode = 0;
    int dataLength = 0;
    std::uint8_t address = 0;
    ExpectedAnswer expected; // the normal answer of this request
    bool invertCheck = false;
    bool trace = false; // Debugging of the client or of the request
    bool lateAware = false; // answers name no request: late ones are told apart by their node and form
    mutable std::uint16_t syncToken = 0;
    mutable int syncsSent = 0;
    const CancelFlag* cancel() const { return rs->Cancel; }
};

namespace {
// After the first character of an answer has come, the rest may stand up to 1.5 characters apart
// (the RTU rule) and a USB adapter or a pty holds bytes back a little.
constexpr double kLineGapFactor = 2.5;
constexpr int kLineMarginMs = 20;
// A line with no new byte for this long (at least 3.5 characters) has ended its frame.
constexpr int kQuietMinMs = TVexModbus::kQuietAfterFrameMs;
// No byte at all for this long (or ten time-outs) after a request went unanswered: its answer is
// not coming.
constexpr qint64 kSilenceSettlesMs = 5000;

bool answersNameNoRequest(TVexModbus_Medium m) { return m == vmmModbusRtu || m == vmmModbusAscii || m == vmmTcpIp; }

// Results that are the node's own answer to a request (an exception code), as opposed to a frame
// that did not arrive or did not pass its checks. A gateway's exceptions say nothing of the node.
bool isNodeException(TVexModbus_CheckResponseError e)
{
    switch (e) {
    case vmeIllegalFunction_Fatal:
    case vmeIllegalDataAddress_Fatal:
    case vmeIllegalDataValue_Fatal:
    case vmeSlaveDeviceFailure_Fatal:
    case vmeSlaveDeviceBusy_Transient:
    case vmeNegativeAcknowledge_Transient:
    case vmeMemoryParityError_Transient:
    case vmeExceptionCode_Fatal: return true;
    default: return false;
    }
}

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
    m_late.fill({});
    m_lateTransactions.clear();
    m_recentTransactions.clear();
    m_lastByteAt = 0;
    m_lastFrameAt = 0;
    m_settleMs = 0;
    m_quietCreditMs = 0;
    m_lastAnswer = {};
    m_strOpenError.clear();
    m_strOpenWarning.clear();
    m_strOpenAdvice.clear();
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
        m_strOpenAdvice = t->adviceString();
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

bool TVexModbus::AnswersOutstanding() const
{
    return !m_lateTransactions.empty()
        || std::any_of(m_late.begin(), m_late.end(), [](const LateAnswers& l) { return l.any(); });
}

int TVexModbus::lineMs(int bytes) const
{
    const TVexModbus_Settings& s = m_vmsSettings;
    if (!isSerialMedium(s.Medium) || bytes <= 0)
        return 0;
    const int bits = 1 + (s.Medium == vmmModbusAscii ? 7 : 8) + (s.SerialParity == mspNone ? 0 : 1)
        + (s.SerialStopBits == msbOne ? 1 : 2);
    const std::int64_t baud = std::max<std::uint32_t>(s.SerialBaud, 50);
    return static_cast<int>((static_cast<std::int64_t>(bytes) * bits * 1000 + baud - 1) / baud);
}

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
    rc.rs->InvalidResponse.clear();

    TVexModbus_CheckResponseError result = vmeNone;
    {
        BusyGuard busy(m_intBusy);
        rc.settings = m_vmsSettings;
        if (rc.rs->ResponseTimeout > 0)
            rc.settings.Timeout.Response = static_cast<std::uint16_t>(std::min(rc.rs->ResponseTimeout, 65535));
        if (rc.rs->BetweenCommands >= 0)
            rc.settings.Delay.BetweenCommands = static_cast<std::uint16_t>(std::min(rc.rs->BetweenCommands, 65535));
        if (rc.rs->TransientError >= 0)
            rc.settings.Delay.TransientError = static_cast<std::uint16_t>(std::min(rc.rs->TransientError, 65535));
        rc.functionCode = rc.rs->FunctionCode > 0 ? rc.rs->FunctionCode : functionCode;
        rc.dataLength = dataLength;
        rc.options = m_vmsSettings.Options | rc.rs->Options;
        rc.invertCheck = rc.options.contains(vmoInvertErrorCheck);
        rc.trace = m_vmsSettings.Debugging || rc.rs->Debugging;
        rc.address = deviceAddress;
        rc.expected = {deviceAddress, rc.functionCode, dataLength, {}};
        rc.lateAware = answersNameNoRequest(rc.settings.Medium) && deviceAddress != 0;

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

        if (rc.settings.Medium == vmmModbusTcp) {
            // Its answer may come again (a gateway that repeats): known by the transaction.
            m_recentTransactions.push_back(tid);
            while (m_recentTransactions.size() > kRecentTransactions)
                m_recentTransactions.pop_front();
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

// ---- late answers --------------------------------------------------------------------------------
// RTU and ASCII answers (also RTU frames over TCP) carry no transaction: an answer that comes after
// its request timed out could pass for the answer of the next request. So every request that went
// unanswered is remembered per node. While waiting, a frame that answers such a request (by node,
// function and length, check word right) is put aside; answers of the request itself are its own.
// Before another request goes to a node whose answers may still come, a diagnostics echo with a
// token of its own is sent: the node answers in order, so once the echo is back nothing earlier of
// that node can follow.

std::vector<ExpectedAnswer> TVexModbus::lateCandidates(const ExpectedAnswer& current, const QByteArray& currentAdu,
                                                       std::vector<std::pair<int, bool>>& owners) const
{
    std::vector<ExpectedAnswer> out;
    owners.clear();
    for (int a = 1; a < static_cast<int>(m_late.size()); ++a) {
        const LateAnswers& l = m_late[static_cast<std::size_t>(a)];
        if (l.pending > 0 && !(a == current.address && l.request == currentAdu)) {
            out.push_back({static_cast<std::uint8_t>(a), l.functionCode, l.dataLength, {}});
            owners.emplace_back(a, false);
        }
        if (l.syncs > 0) {
            out.push_back({static_cast<std::uint8_t>(a), mfcDiagnostics, 4, {}});
            owners.emplace_back(a, true);
        }
    }
    return out;
}

void TVexModbus::takeLateAnswer(QByteArray& buf, const FrameMatchResult& m,
                                const std::vector<std::pair<int, bool>>& owners)
{
    const auto [node, sync] = owners[static_cast<std::size_t>(m.candidate)];
    if (m_evtReceive)
        m_evtReceive(buf.first(m.length));
    lateAnswerArrived(node, sync);
    if (!sync && m_evtLateAnswer)
        m_evtLateAnswer(node);
    buf.remove(0, m.length);
}

void TVexModbus::lateAnswerArrived(int node, bool sync)
{
    LateAnswers& l = m_late[static_cast<std::size_t>(node)];
    if (sync) {
        l.syncs = std::max(0, l.syncs - 1);
    } else if (--l.pending <= 0) {
        l.pending = 0;
        l.request.clear();
    }
}

void TVexModbus::noteUnanswered(const RequestContext& rc)
{
    LateAnswers& l = m_late[rc.address];
    if (l.request != rc.adu) {
        l.request = rc.adu;
        l.functionCode = rc.functionCode;
        l.dataLength = rc.dataLength;
        l.pending = 0;
    }
    ++l.pending;
    l.unansweredAt = clock().nowMs();
}

int TVexModbus::lateTransactionFrame(const QByteArray& buf, const QByteArray& adu) const
{
    if (buf.size() < 2 || adu.size() < 2)
        return buf.isEmpty() ? 0 : -1;
    if (buf.first(2) == adu.first(2))
        return 0;
    const auto tid = static_cast<std::uint16_t>((static_cast<std::uint8_t>(buf[0]) << 8) | static_cast<std::uint8_t>(buf[1]));
    if (!isLateTransaction(tid) && !isRecentTransaction(tid))
        return 0;
    if (buf.size() < 6)
        return -1;
    const int length = (static_cast<std::uint8_t>(buf[4]) << 8) | static_cast<std::uint8_t>(buf[5]);
    if (length < 2 || length > 254)
        return 0;
    return buf.size() >= 6 + length ? 6 + length : -1;
}

bool TVexModbus::needsSync(const RequestContext& rc)
{
    LateAnswers& l = m_late[rc.address];
    if (l.pending == 0 || l.request == rc.adu)
        return false;
    // A line that has stayed silent this long since carries no late answer of it any more: a
    // starter that does not answer the echo request at all cannot stay shut out for good.
    const qint64 horizon = std::max<qint64>(kSilenceSettlesMs, 10LL * rc.settings.Timeout.Response);
    if (clock().nowMs() - std::max(l.unansweredAt, m_lastByteAt) >= horizon) {
        l.request.clear();
        l.pending = 0;
        return false;
    }
    return true;
}

QByteArray TVexModbus::readSome(qint64 maxBytes)
{
    // One read never takes more than the serial receive buffer holds, whatever is waiting.
    return m_transport->read(std::clamp<qint64>(maxBytes, 0, kSerialReceiveBufferSize));
}

bool TVexModbus::collectLine(QByteArray& got, qint64& firstAt, qint64 until, int quietMs, const CancelFlag* cancel)
{
    Transport& t = *m_transport;
    WaitClock& c = clock();
    qint64 last = c.nowMs();
    qint64 lastPump = last;
    for (;;) {
        const qint64 now = c.nowMs();
        const qint64 end = quietMs > 0 ? std::min(until, last + quietMs) : until;
        if (now >= end)
            return true;
        if (cancelled(cancel))
            return false;
        const qint64 waiting = t.bytesWaiting();
        if (waiting > 0) {
            const QByteArray in = readSome(waiting);
            if (!in.isEmpty()) {
                last = m_lastByteAt = c.nowMs();
                if (firstAt == 0)
                    firstAt = last;
                got += in.first(std::min<qsizetype>(in.size(), std::max<qsizetype>(0, kStrayKeep - got.size())));
            }
            continue;
        }
        const qint64 slice = std::max<qint64>(1, std::min(end - now, kPumpIntervalMs - (now - lastPump)));
        if (t.waitForBytes(1, static_cast<int>(slice)) == Transport::WaitResult::Failed)
            return true;
        if (c.nowMs() - lastPump >= kPumpIntervalMs) {
            pump();
            lastPump = c.nowMs();
        }
    }
}

void TVexModbus::learnSettle(qint64 gapMs, const RequestContext& rc)
{
    // Only what comes within the time a node has to answer is taken for a repeated answer; bytes
    // after a long silence are noise and teach nothing.
    if (gapMs < 0 || gapMs > rc.settings.Timeout.Response)
        return;
    const int settle = static_cast<int>(gapMs + std::max<qint64>(kQuietMinMs, gapMs / 2));
    if (settle > m_settleMs) {
        m_settleMs = settle;
        modbusTrace(QStringLiteral("--- Answers come again %1 ms after their frame: the line settles %2 ms before "
                                   "each request")
                        .arg(gapMs)
                        .arg(settle),
                    rc.trace);
    }
}

void TVexModbus::putAsideStray(const RequestContext& rc, QByteArray got, qint64 firstAt, qint64 previousFrameAt)
{
    const TVexModbus_Medium medium = rc.settings.Medium;
    modbusTrace(QStringLiteral("--- %1 bytes arrived between requests: put aside").arg(got.size()), rc.trace);
    // Copies of the last answer (or of one shaped as this request's) tell how long the line keeps
    // bringing answers after their frame.
    std::vector<ExpectedAnswer> repeats{rc.expected};
    if (m_lastAnswer.address != 0)
        repeats.push_back(m_lastAnswer);
    for (ExpectedAnswer& e : repeats)
        e.data.clear();
    bool learnt = false;
    std::vector<std::pair<int, bool>> owners;
    while (!got.isEmpty()) {
        const auto late = lateCandidates({}, {}, owners);
        FrameMatchResult m = late.empty() ? FrameMatchResult{} : matchAnswerFrame(medium, rc.invertCheck, got, late);
        if (m.match == FrameMatch::Matched) {
            takeLateAnswer(got, m, owners);
            continue;
        }
        const bool lateBegun = m.match == FrameMatch::Incomplete;
        m = matchAnswerFrame(medium, rc.invertCheck, got, repeats);
        if (m.match == FrameMatch::Matched) {
            modbusTrace(QStringLiteral("--- A repeated answer of node %1 put aside").arg(repeats[static_cast<std::size_t>(m.candidate)].address),
                        rc.trace);
            if (m_evtReceive)
                m_evtReceive(got.first(m.length));
            if (!learnt && previousFrameAt > 0)
                learnSettle(firstAt - previousFrameAt, rc);
            learnt = true;
            got.remove(0, m.length);
        } else if (m.match == FrameMatch::NoMatch && !lateBegun) {
            got.remove(0, 1);
        } else {
            break; // the line went quiet inside a frame: what is left is of no use
        }
    }
}

bool TVexModbus::prepareLine(const RequestContext& rc)
{
    Transport& t = *m_transport;
    WaitClock& c = clock();
    const TVexModbus_Medium medium = rc.settings.Medium;
    const bool serial = isSerialMedium(medium);
    if (answersNameNoRequest(medium)) {
        QByteArray got;
        qint64 firstAt = 0;
        // A line that has brought answers again after their frame (a converter that repeats them)
        // gets that time before the next request, so that the copy cannot pass for its answer.
        if (m_settleMs > 0 && m_lastFrameAt > 0 && c.nowMs() < m_lastFrameAt + m_settleMs
            && !collectLine(got, firstAt, m_lastFrameAt + m_settleMs, 0, rc.cancel()))
            return false;
        // Bytes on the line now (a late answer, a repeated one, noise): let them end rather than
        // cut a frame in two, so that the next answer starts on a frame, and sort them out.
        t.waitForBytes(t.bytesWaiting() + 1, 0);
        if (t.bytesWaiting() > 0) {
            if (firstAt == 0)
                firstAt = c.nowMs();
            const int quiet = std::max(kQuietMinMs, lineMs(4));
            const qint64 limit = c.nowMs() + rc.settings.Timeout.Response + lineMs(kSerialReceiveBufferSize);
            if (!collectLine(got, firstAt, limit, quiet, rc.cancel()))
                return false;
        }
        if (!got.isEmpty())
            putAsideStray(rc, got, firstAt, m_lastFrameAt);
    } else if (medium == vmmModbusTcp && t.bytesWaiting() > 0
               && (!m_lateTransactions.empty() || !m_recentTransactions.empty())) {
        // Modbus TCP: answers of earlier transactions that came between two requests name their node.
        QByteArray got = readSome(t.bytesWaiting());
        putAsideLateTransactions(got);
    }
    // Whatever is still pending from an earlier exchange is not this request's answer.
    const qint64 stale = t.bytesWaiting();
    if (stale > 0 && !serial)
        modbusTrace(QStringLiteral("--- Discarded %1 stale bytes").arg(stale), rc.trace);
    t.clearInput();
    return true;
}

bool TVexModbus::isLateTransaction(std::uint16_t tid) const
{
    return std::find(m_lateTransactions.begin(), m_lateTransactions.end(), tid) != m_lateTransactions.end();
}

bool TVexModbus::isRecentTransaction(std::uint16_t tid) const
{
    return std::find(m_recentTransactions.begin(), m_recentTransactions.end(), tid) != m_recentTransactions.end();
}

void TVexModbus::putAsideTransaction(const QByteArray& frame, bool trace)
{
    const auto tid = static_cast<std::uint16_t>((static_cast<std::uint8_t>(frame[0]) << 8) | static_cast<std::uint8_t>(frame[1]));
    if (m_evtReceive)
        m_evtReceive(frame);
    if (isLateTransaction(tid)) {
        modbusTrace(QStringLiteral("--- Late answer of transaction %1 put aside").arg(tid), trace);
        std::erase(m_lateTransactions, tid);
        if (m_evtLateAnswer && frame.size() > 6)
            m_evtLateAnswer(static_cast<std::uint8_t>(frame[6]));
    } else {
        // An answer given again (a gateway that repeats): its transaction was answered already.
        modbusTrace(QStringLiteral("--- Repeated answer of transaction %1 put aside").arg(tid), trace);
    }
}

int TVexModbus::putAsideLateTransactions(QByteArray& got)
{
    // The next identifier is no outstanding transaction's.
    QByteArray next(2, '\0');
    next[0] = static_cast<char>(m_wrdTransactionIdentifier >> 8);
    next[1] = static_cast<char>(m_wrdTransactionIdentifier & 0xFF);
    for (;;) {
        const int length = lateTransactionFrame(got, next);
        if (length <= 0)
            return length;
        putAsideTransaction(got.first(length), m_vmsSettings.Debugging);
        got.remove(0, length);
    }
}

void TVexModbus::AwaitLateAnswers(int ms, const CancelFlag* cancel)
{
    if (!m_blnOpen || !m_transport)
        return;
    Transport& t = *m_transport;
    WaitClock& c = clock();
    const TVexModbus_Medium medium = m_vmsSettings.Medium;
    const bool invert = m_vmsSettings.Options.contains(vmoInvertErrorCheck);
    const qint64 deadline = c.nowMs() + ms;
    QByteArray got;
    while (AnswersOutstanding() && !cancelled(cancel)) {
        const qint64 now = c.nowMs();
        if (now >= deadline)
            break;
        const qint64 slice = std::min<qint64>(deadline - now, kPumpIntervalMs);
        if (t.waitForBytes(t.bytesWaiting() + 1, static_cast<int>(slice)) == Transport::WaitResult::Failed)
            break;
        pump();
        const qint64 waiting = t.bytesWaiting();
        if (waiting <= 0)
            continue;
        got += readSome(waiting);
        m_lastByteAt = c.nowMs();
        for (;;) {
            if (medium == vmmModbusTcp) {
                if (putAsideLateTransactions(got) == 0)
                    got.clear(); // no answer anyone waits for
                break;
            }
            std::vector<std::pair<int, bool>> owners;
            const auto late = lateCandidates({}, {}, owners);
            if (got.isEmpty() || late.empty())
                break;
            const FrameMatchResult m = matchAnswerFrame(medium, invert, got, late);
            if (m.match == FrameMatch::Matched) {
                takeLateAnswer(got, m, owners);
            } else if (m.match == FrameMatch::NoMatch) {
                got.remove(0, 1);
            } else {
                break;
            }
        }
    }
}

TVexModbus::Exchange TVexModbus::exchange(const RequestContext& rc, const QByteArray& adu, const ExpectedAnswer& expected)
{
    Exchange x;
    Transport& t = *m_transport;
    const TVexModbus_Medium medium = rc.settings.Medium;
    const bool serial = isSerialMedium(medium);
    const CancelFlag* cancel = rc.cancel();

    // A connection the peer has closed (a gateway's idle time-out, a restarted starter) is made
    // again before sending rather than failing the attempt.
    if (!serial && !t.isConnected()) {
        modbusTrace(QStringLiteral("--- Connection lost: connecting again"), rc.trace);
        if (!t.reconnect())
            return x;
    }
    if (!prepareLine(rc)) {
        x.cancelled = true;
        return x;
    }
    if (!t.write(adu)) {
        if (!serial)
            t.reconnect(); // a failure here is found again by the next send
        return x;
    }
    x.sent = true;
    if (m_evtSend)
        m_evtSend(adu);

    // Receive: until the answer is complete or its time has passed. The time-out is the node's
    // time to answer, counted to the first byte of the answer; on a serial line the answer then
    // takes its time on the wire.
    WaitClock& c = clock();
    const int awaited = awaitedResponseBytes(medium, expected.dataLength);
    const int echo = (serial && rc.settings.SerialEcho) ? static_cast<int>(adu.size()) : 0;
    const int timeout = rc.settings.Timeout.Response;
    const int lineAllowance = static_cast<int>(lineMs(awaited) * kLineGapFactor) + kLineMarginMs;
    std::vector<std::pair<int, bool>> owners;
    std::vector<ExpectedAnswer> late = rc.lateAware ? lateCandidates(expected, adu, owners) : std::vector<ExpectedAnswer>{};
    int longestLate = 0;
    for (const ExpectedAnswer& l : late)
        longestLate = std::max(longestLate, awaitedResponseBytes(medium, l.dataLength) + 1);
    const bool lateTransactions = medium == vmmModbusTcp && (!m_lateTransactions.empty() || !m_recentTransactions.empty());
    if (lateTransactions)
        longestLate = 260; // the longest Modbus TCP frame
    // Serial: the receive buffer; TCP: the longest frame that can come, so a peer that sends more
    // leaves the surplus in the socket, where it is found below.
    const qsizetype cap = serial ? kSerialReceiveBufferSize : std::max(awaited, longestLate) + 2;
    qint64 deadline = c.nowMs() + timeout;
    qint64 lastPump = c.nowMs();
    bool answerBegun = false;
    int echoLeft = echo;
    QByteArray buf; // after the echo and the late answers
    qsizetype needed = awaited;
    for (;;) {
        const qint64 waiting = t.bytesWaiting();
        if (waiting > 0 && buf.size() < cap) {
            QByteArray in = readSome(std::min<qint64>(waiting, cap - buf.size() + echoLeft));
            if (!in.isEmpty())
                m_lastByteAt = c.nowMs();
            const qsizetype e = std::min<qsizetype>(echoLeft, in.size());
            x.echoBytes += static_cast<int>(e);
            echoLeft -= static_cast<int>(e);
            buf += in.mid(e);
        }
        if (!answerBegun && !buf.isEmpty()) {
            answerBegun = true;
            x.firstByteAt = c.nowMs();
            if (serial)
                deadline = std::max(deadline, c.nowMs() + lineAllowance);
        }
        // Answers to earlier requests that come first are put aside; ours follows them.
        bool lateIncomplete = false;
        while (!late.empty() && !buf.isEmpty()
               && matchAnswerFrame(medium, rc.invertCheck, buf, {expected}).match != FrameMatch::Matched) {
            const FrameMatchResult m = matchAnswerFrame(medium, rc.invertCheck, buf, late);
            if (m.match == FrameMatch::Incomplete)
                lateIncomplete = true;
            if (m.match != FrameMatch::Matched)
                break;
            modbusTrace(QStringLiteral("--- Late answer from node %1 put aside")
                            .arg(owners[static_cast<std::size_t>(m.candidate)].first),
                        rc.trace);
            takeLateAnswer(buf, m, owners);
            late = lateCandidates(expected, adu, owners);
            answerBegun = !buf.isEmpty();
            deadline = c.nowMs() + (answerBegun && serial ? lineAllowance : timeout);
        }
        while (lateTransactions && !buf.isEmpty()) {
            const int length = lateTransactionFrame(buf, adu);
            if (length < 0)
                lateIncomplete = true;
            if (length <= 0)
                break;
            putAsideTransaction(buf.first(length), rc.trace);
            buf.remove(0, length);
            answerBegun = !buf.isEmpty();
            deadline = c.nowMs() + timeout;
        }
        needed = buf.isEmpty() ? awaited : completeResponseLength(medium, expected.functionCode, buf, awaited);
        if (!lateIncomplete && (buf.size() >= needed || buf.size() >= cap))
            break;
        qint64 now = c.nowMs();
        if (now >= deadline)
            break;
        if (cancelled(cancel)) {
            x.cancelled = true;
            return x;
        }
        const qint64 slice = std::max<qint64>(1, std::min(deadline - now, kPumpIntervalMs - (now - lastPump)));
        if (t.waitForBytes(t.bytesWaiting() + 1, static_cast<int>(slice)) == Transport::WaitResult::Failed) {
            x.failed = true;
            QByteArray in = readSome(cap - buf.size() + echoLeft);
            const qsizetype e = std::min<qsizetype>(echoLeft, in.size());
            x.echoBytes += static_cast<int>(e);
            buf += in.mid(e);
            needed = buf.isEmpty() ? awaited : completeResponseLength(medium, expected.functionCode, buf, awaited);
            break;
        }
        now = c.nowMs();
        if (now - lastPump >= kPumpIntervalMs) {
            pump();
            lastPump = c.nowMs();
        }
    }
    x.complete = buf.size() >= needed;
    if (!answersNameNoRequest(medium)) {
        // Modbus TCP: the transaction tells whose answer it is; anything after it is not part of it.
        x.surplus = buf.size() > needed || (x.complete && t.bytesWaiting() > 0);
        if (buf.size() > needed)
            buf.truncate(needed);
        x.frame = buf;
        return x;
    }
    QByteArray tail = buf.mid(needed);
    buf.truncate(needed);
    x.frame = buf;
    if (!x.complete || x.failed)
        return x;
    // An RTU frame ends with silence on the line. Bytes that follow at once mean that the frame
    // may not be this request's answer at all: a copy of an earlier answer that came just ahead of
    // it, say. Let them end and judge.
    const qint64 frameAt = c.nowMs();
    const qint64 previousFrameAt = m_lastFrameAt;
    const ExpectedAnswer previousAnswer = m_lastAnswer;
    m_lastFrameAt = frameAt;
    m_lastAnswer = {expected.address, expected.functionCode, expected.dataLength, {}};
    qint64 tailAt = tail.isEmpty() ? 0 : frameAt;
    const int quiet = std::max(kQuietMinMs, lineMs(4));
    if (!collectLine(tail, tailAt, frameAt + timeout + lineMs(kSerialReceiveBufferSize), quiet, cancel)) {
        x.cancelled = true;
        return x;
    }
    if (tail.isEmpty()) {
        // That silence belongs to the pause before the next request as much as to this frame.
        m_quietCreditMs = static_cast<int>(std::min<qint64>(c.nowMs() - frameAt, quiet));
        return x;
    }
    bool copies = !buf.isEmpty() && tail.size() % buf.size() == 0;
    for (qsizetype i = 0; copies && i < tail.size(); i += buf.size())
        copies = tail.mid(i, buf.size()) == buf;
    if (copies) {
        // The same answer again (a converter that repeats at once): whichever copy is ours, the
        // data is the same.
        x.repeated = true;
        learnSettle(tailAt - frameAt, rc);
        return x;
    }
    x.outOfStep = true;
    x.surplusBytes = static_cast<int>(tail.size());
    // The frame taken may itself be the copy of the answer before: it came that long after it.
    if (previousFrameAt > 0 && previousAnswer.address != 0
        && matchAnswerFrame(medium, rc.invertCheck, buf, {previousAnswer}).match == FrameMatch::Matched)
        learnSettle(x.firstByteAt - previousFrameAt, rc);
    return x;
}

TVexModbus_CheckResponseError TVexModbus::judge(const RequestContext& rc, const QByteArray& adu, const Exchange& x,
                                                int dataLength, QByteArray* data)
{
    const TVexModbus_Medium medium = rc.settings.Medium;
    if (x.outOfStep) {
        // A frame followed by another that is not its copy: one of them answers something else.
        // Neither is taken; the next attempt starts on a settled line (over TCP on a new
        // connection, which carries nothing of this one).
        modbusTrace(QStringLiteral("--- Out of step: %1 more bytes followed the answer; not taken, asking again")
                        .arg(x.surplusBytes),
                    rc.trace);
        if (m_evtReceive)
            m_evtReceive(x.frame);
        if (!isSerialMedium(medium))
            m_transport->reconnect();
        return vmeReceiveResponse_Transient;
    }
    if (isSerialMedium(medium)) {
        if (x.frame.isEmpty() && x.echoBytes == 0)
            return vmeReceiveResponse_Transient;
    } else {
        if (x.failed && !x.complete) {
            // The connection broke while we waited: nothing usable was received.
            return vmeReceiveResponse_Transient;
        }
        if (x.surplus) {
            // The peer sent more than one response: the stream is out of step. Start afresh.
            modbusTrace(QStringLiteral("--- Response longer than expected: reconnecting"), rc.trace);
            m_transport->reconnect();
        }
        // RTU frames over TCP have no header to fail on: a missing answer is a missing answer.
        // (An empty Modbus TCP answer fails the transaction identifier check, which is transient.)
        if (x.frame.isEmpty() && medium == vmmTcpIp)
            return vmeReceiveResponse_Transient;
    }
    if (m_evtReceive)
        m_evtReceive(x.frame);
    return checkResponse(medium, rc.invertCheck, adu, x.frame, dataLength, data);
}

TVexModbus::AttemptResult TVexModbus::syncAttempt(const RequestContext& rc)
{
    AttemptResult out;
    if (rc.syncsSent == 0)
        rc.syncToken = ++m_wrdSyncToken;
    const ModbusPdu pdu = diagnosticsReturnQueryDataPdu(rc.syncToken);
    const AduBuildResult built =
        buildRequestAdu(rc.settings.Medium, rc.invertCheck, 0, rc.address, pdu.functionCode, pdu.request);
    if (built.error != vmeNone || built.adu.isEmpty()) {
        out.result = built.error != vmeNone ? built.error : vmeSendRequest_Fatal;
        return out;
    }
    modbusTrace(QStringLiteral("--- Answers of node %1 may still come: asking for an echo first").arg(rc.address), rc.trace);
    const Exchange x = exchange(rc, built.adu, {rc.address, pdu.functionCode, pdu.dataLength, pdu.request});
    LateAnswers& l = m_late[rc.address];
    if (x.cancelled && !x.sent) {
        out.cancelled = true;
        return out;
    }
    ++rc.syncsSent;
    if (!x.sent) {
        out.result = vmeSendRequest_Fatal;
        return out;
    }
    if (x.cancelled || !x.complete)
        ++l.syncs; // its answer may still come
    if (x.cancelled) {
        out.cancelled = true;
        return out;
    }
    QByteArray data;
    const TVexModbus_CheckResponseError r = judge(rc, built.adu, x, pdu.dataLength, &data);
    const bool answered = (r == vmeNone && data == pdu.request) || isNodeException(r);
    if (answered && (r == vmeNone || l.syncs == 0)) {
        // Everything this node was asked before the echo has been answered or never will be.
        l.request.clear();
        l.pending = 0;
        l.syncs = rc.syncsSent - 1;
        return out;
    }
    if (r == vmeNone || answered) {
        // The answer of an earlier echo (no token to tell by an exception): ours is still to come.
        out.result = vmeReceiveResponse_Transient;
        return out;
    }
    out.result = r;
    return out;
}

TVexModbus::AttemptResult TVexModbus::attempt(const RequestContext& rc)
{
    AttemptResult out;
    const CancelFlag* cancel = rc.cancel();
    // The line has been silent since the last frame for the time that frame's end was awaited:
    // that much of the pause has passed already.
    const int credit = std::exchange(m_quietCreditMs, 0);
    CancellableWait(std::max(0, rc.settings.Delay.BetweenCommands - credit), cancel);
    if (cancelled(cancel)) {
        out.cancelled = true;
        return out;
    }
    if (!m_blnOpen || !m_transport || rc.adu.isEmpty()) {
        out.result = vmeSendRequest_Fatal;
        return out;
    }
    if (rc.lateAware && needsSync(rc)) {
        const AttemptResult s = syncAttempt(rc);
        if (s.cancelled || s.result != vmeNone)
            return s;
        // The request has its pause before it as every request has.
        CancellableWait(rc.settings.Delay.BetweenCommands, cancel);
        if (cancelled(cancel)) {
            out.cancelled = true;
            return out;
        }
    }
    const Exchange x = exchange(rc, rc.adu, rc.expected);
    if (x.cancelled && !x.sent) {
        out.cancelled = true;
        return out;
    }
    if (!x.sent) {
        out.result = vmeSendRequest_Fatal;
        return out;
    }
    if (rc.lateAware && (x.cancelled || !x.complete))
        noteUnanswered(rc);
    if (rc.settings.Medium == vmmModbusTcp && (x.cancelled || !x.complete) && rc.adu.size() >= 2) {
        // Its answer may still come: it is known by its transaction, which the next requests do
        // not share.
        const auto tid = static_cast<std::uint16_t>((static_cast<std::uint8_t>(rc.adu[0]) << 8) | static_cast<std::uint8_t>(rc.adu[1]));
        if (std::find(m_lateTransactions.begin(), m_lateTransactions.end(), tid) == m_lateTransactions.end())
            m_lateTransactions.push_back(tid);
        while (m_lateTransactions.size() > 64)
            m_lateTransactions.pop_front();
    }
    if (x.cancelled) {
        out.cancelled = true;
        return out;
    }
    out.result = judge(rc, rc.adu, x, rc.dataLength, &out.data);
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

// The answer passed the checks but does not fit the request: no error event, the caller says why.
void TVexModbus::invalidResponse(TVexModbus_RequestSettings* rs, const QString& why)
{
    rs->InvalidResponse = why;
    modbusTrace(QStringLiteral("+++ Invalid response: ") + why, m_vmsSettings.Debugging || rs->Debugging);
}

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
    TVexModbus_RequestSettings local;
    if (!rs)
        rs = &local;
    QByteArray data;
    if (HandleRequest(deviceAddress, pdu->functionCode, pdu->request, pdu->dataLength, data, rs) != vmeNone)
        return false;
    if (data.isEmpty()) // cancelled
        return false;
    if (takeHoldingRegisters(data, count, values))
        return true;
    invalidResponse(rs, holdingRegistersProblem(data, count));
    return false;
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
    TVexModbus_RequestSettings local;
    if (!rs)
        rs = &local;
    QByteArray data;
    if (HandleRequest(deviceAddress, pdu->functionCode, pdu->request, pdu->dataLength, data, rs) != vmeNone)
        return false;
    if (data.isEmpty()) // cancelled
        return false;
    if (writeMultipleRegistersAccepted(*pdu, data))
        return true;
    invalidResponse(rs, writeMultipleRegistersProblem(*pdu, data));
    return false;
}

bool TVexModbus::sendEchoed(const ModbusPdu& pdu, std::uint8_t deviceAddress, TVexModbus_RequestSettings* rs)
{
    TVexModbus_RequestSettings local;
    if (!rs)
        rs = &local;
    QByteArray data;
    if (HandleRequest(deviceAddress, pdu.functionCode, pdu.request, pdu.dataLength, data, rs) != vmeNone)
        return false;
    if (data.isEmpty()) // cancelled
        return false;
    if (echoAccepted(pdu, data))
        return true;
    invalidResponse(rs, echoProblem(pdu, data));
    return false;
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
