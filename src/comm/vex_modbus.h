#pragma once
// TVexModbus: the program's Modbus client. Opens a serial port or a TCP connection and runs every
// request through one cycle: pause, send, receive, check, automatic retries of transient errors,
// an error event that lets the user retry, abort or ignore, and a cancel flag. Runs on the caller's
// thread; every wait lets the user interface process its events, so requests may nest.
#include "modbus_frame.h"
#include "modbus_types.h"
#include "transport.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <deque>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zrv {

class TVexModbus {
public:
    // Action starts as meaAbort; Description is the result's text; AllowIgnore tells whether
    // vmoAllowIgnoreError is in force.
    using TVexModbus_ErrorEvent = std::function<void(TVexModbus_CheckResponseError error, const QString& description,
                                                     bool allowIgnore, TVexModbus_ErrorEventAction& action)>;
    using TVexModbus_ReceiveEvent = std::function<void(const QByteArray& response)>;
    using TVexModbus_SendEvent = std::function<void(const QByteArray& request)>;

    // How often a wait lets the user interface process its events.
    static constexpr int kPumpIntervalMs = 50;
    // The silence that ends an RTU frame, at least (a pty or a USB adapter holds bytes back a
    // little; at low baud rates 3.5 characters take longer).
    static constexpr int kQuietAfterFrameMs = 20;

    TVexModbus();
    ~TVexModbus();
    TVexModbus(const TVexModbus&) = delete;
    TVexModbus& operator=(const TVexModbus&) = delete;

    // ---- seams (the program keeps the defaults) ---------------------------------------------
    // Makes the port for Open; the default gives a SerialTransport or a TcpTransport by medium.
    void setTransportFactory(TransportFactory factory);
    static std::unique_ptr<Transport> createDefaultTransport(const TVexModbus_Settings& settings);
    void setEventPump(EventPump pump);
    void setWaitClock(WaitClock* clock); // nullptr: the system clock

    // ---- events (each may be unassigned) ----------------------------------------------------
    void setErrorEvent(TVexModbus_ErrorEvent e) { m_evtError = std::move(e); }
    void setReceiveEvent(TVexModbus_ReceiveEvent e) { m_evtReceive = std::move(e); }
    void setSendEvent(TVexModbus_SendEvent e) { m_evtSend = std::move(e); }
    // Called with the node of every answer that came after its request had timed out (and was put
    // aside): the node is there, only slow.
    void setLateAnswerEvent(std::function<void(int node)> e) { m_evtLateAnswer = std::move(e); }

    // ---- port -------------------------------------------------------------------------------
    // Closes, copies the settings and opens the port. A vmmRadio client never opens. Refused
    // (false) while a request is running: its port must stay as it is until it ends.
    bool Open(const TVexModbus_Settings& settings);
    // False only when a TCP disconnect failed. While a request runs the close is deferred until
    // the last running request ends.
    bool Close();
    bool IsOpen() const { return m_blnOpen; }
    // The port or connection is really there (not unplugged, not dropped by the peer).
    bool IsConnected() const;
    bool IsBusy() const { return m_intBusy.load() > 0; }
    bool ClosePending() const { return m_blnClosePending; }
    // Why the last Open failed, and what it warned about (RS-485 mode not available...).
    QString LastOpenError() const { return m_strOpenError; }
    QString LastOpenWarning() const { return m_strOpenWarning; }
    // What the user can do about the last failed Open (the serial device's group...), or empty.
    QString LastOpenAdvice() const { return m_strOpenAdvice; }
    const TVexModbus_Settings& Settings() const { return m_vmsSettings; }
    // The identifier the next Modbus TCP request will carry.
    std::uint16_t TransactionIdentifier() const { return m_wrdTransactionIdentifier; }

    // ---- requests ---------------------------------------------------------------------------
    // The request cycle. On vmeNone, data holds the dataLength bytes after the function code (it
    // is empty when the request was cancelled). requestSettings may be null.
    TVexModbus_CheckResponseError HandleRequest(std::uint8_t deviceAddress, std::uint8_t functionCode,
                                                const QByteArray& request, int dataLength, QByteArray& data,
                                                TVexModbus_RequestSettings* requestSettings = nullptr);

    bool ReadHoldingRegister(std::uint8_t deviceAddress, std::uint16_t registerAddress, std::uint16_t& value,
                             TVexModbus_RequestSettings* requestSettings = nullptr);
    // values.size() is the count (1..125); the values change only on success.
    bool ReadHoldingRegisters(std::uint8_t deviceAddress, std::uint16_t firstRegister, std::vector<std::uint16_t>& values,
                              TVexModbus_RequestSettings* requestSettings = nullptr);
    bool WriteMultipleRegisters(std::uint8_t deviceAddress, std::uint16_t registerAddress, std::uint16_t value,
                                TVexModbus_RequestSettings* requestSettings = nullptr);
    // 1..123 values.
    bool WriteMultipleRegisters(std::uint8_t deviceAddress, std::uint16_t firstRegister,
                                const std::vector<std::uint16_t>& values,
                                TVexModbus_RequestSettings* requestSettings = nullptr);
    bool WriteSingleRegister(std::uint8_t deviceAddress, std::uint16_t registerAddress, std::uint16_t value,
                             TVexModbus_RequestSettings* requestSettings = nullptr);
    bool WriteSingleCoil(std::uint8_t deviceAddress, std::uint16_t coilAddress, bool value,
                         TVexModbus_RequestSettings* requestSettings = nullptr);
    bool MaskWriteRegister(std::uint8_t deviceAddress, std::uint16_t registerAddress, std::uint16_t andMask,
                           std::uint16_t orMask, TVexModbus_RequestSettings* requestSettings = nullptr);
    // Serial media only: on a TCP medium it returns false without sending.
    bool Diagnostics_ReturnQueryData(std::uint8_t deviceAddress, std::uint16_t data,
                                     TVexModbus_RequestSettings* requestSettings = nullptr);
    // The starter's command requests; true when the starter echoes the request data.
    bool StarterCommand(std::uint8_t deviceAddress, std::uint16_t command, const std::vector<std::uint16_t>& arguments,
                        TVexModbus_RequestSettings* requestSettings = nullptr);
    bool StarterByteCommand(std::uint8_t deviceAddress, std::uint8_t command, const QByteArray& data,
                            TVexModbus_RequestSettings* requestSettings = nullptr);

    // The cancellable wait of the request cycle: sleeps, lets the user interface process its
    // events every kPumpIntervalMs, ends early when the flag is set; always sleeps at least once
    // and processes events once more at the end.
    void CancellableWait(int ms, const CancelFlag* cancel);

    // Nodes whose answers may still arrive after their requests timed out (RTU, ASCII and RTU over
    // TCP, whose answers do not name their request).
    bool AnswersOutstanding() const;
    // Listens up to ms for answers of requests that timed out, putting them aside as a request
    // would (the late-answer event names their nodes); ends early when none is outstanding.
    void AwaitLateAnswers(int ms, const CancelFlag* cancel);

private:
    struct AttemptResult {
        TVexModbus_CheckResponseError result = vmeNone;
        QByteArray data;
        bool cancelled = false;
    };
    struct RequestContext;
    // What one send and receive brought.
    struct Exchange {
        bool sent = false;
        bool cancelled = false;
        bool failed = false;   // the connection broke while waiting
        bool complete = false; // a whole frame (sound or not) arrived
        bool surplus = false;  // bytes after it (Modbus TCP)
        bool repeated = false; // RTU: the frame came again right after it
        bool outOfStep = false; // RTU: other bytes followed the frame: it may answer something else
        int surplusBytes = 0;
        int echoBytes = 0;     // of the line's echo of the request
        qint64 firstByteAt = 0; // when the first byte after the echo came
        QByteArray frame;      // echo and late answers removed
    };
    // Per node: answers that may still arrive. `request` went unanswered `pending` times; `syncs`
    // is the number of sync requests not yet answered.
    struct LateAnswers {
        QByteArray request;
        std::uint8_t functionCode = 0;
        int dataLength = 0;
        int pending = 0;
        int syncs = 0;
        qint64 unansweredAt = 0; // when it last went unanswered
        bool any() const { return pending > 0 || syncs > 0; }
    };

    AttemptResult attempt(const RequestContext& rc);
    AttemptResult syncAttempt(const RequestContext& rc);
    Exchange exchange(const RequestContext& rc, const QByteArray& adu, const ExpectedAnswer& expected);
    // Settles and empties the line before a send; false when the request was cancelled meanwhile.
    bool prepareLine(const RequestContext& rc);
    // One read of at most the serial receive buffer.
    QByteArray readSome(qint64 maxBytes);
    // Reads what the line brings until `until`, or (quietMs > 0) until it has been quiet that
    // long; keeps the first kStrayKeep bytes in got and notes when the first came. False when
    // cancelled.
    bool collectLine(QByteArray& got, qint64& firstAt, qint64 until, int quietMs, const CancelFlag* cancel);
    // Bytes that came between two requests: late answers are counted off, repeated ones teach
    // the line's settling time, the rest is noise.
    void putAsideStray(const RequestContext& rc, QByteArray got, qint64 firstAt, qint64 previousFrameAt);
    // An answer came again gapMs after its frame: later requests wait that long (and a margin).
    void learnSettle(qint64 gapMs, const RequestContext& rc);
    TVexModbus_CheckResponseError judge(const RequestContext& rc, const QByteArray& adu, const Exchange& x,
                                        int dataLength, QByteArray* data);
    std::vector<ExpectedAnswer> lateCandidates(const ExpectedAnswer& current, const QByteArray& currentAdu,
                                               std::vector<std::pair<int, bool>>& owners) const;
    void lateAnswerArrived(int node, bool sync);
    // A late answer matched at the start of buf (m against the candidates of owners): traced,
    // counted off for its node and removed from buf.
    void takeLateAnswer(QByteArray& buf, const FrameMatchResult& m, const std::vector<std::pair<int, bool>>& owners);
    // A whole Modbus TCP answer of an earlier transaction at the start of buf: its length, 0 when
    // there is none, -1 when one has begun.
    int lateTransactionFrame(const QByteArray& buf, const QByteArray& adu) const;
    void noteUnanswered(const RequestContext& rc);
    bool isLateTransaction(std::uint16_t tid) const;
    bool isRecentTransaction(std::uint16_t tid) const;
    // A whole Modbus TCP answer of an earlier transaction, taken off the line.
    void putAsideTransaction(const QByteArray& frame, bool trace);
    // Takes whole answers of earlier Modbus TCP transactions off the front of got. Then: -1 one has
    // begun, 0 what is left (if anything) is none.
    int putAsideLateTransactions(QByteArray& got);
    bool needsSync(const RequestContext& rc);
    int lineMs(int bytes) const;
    void invalidResponse(TVexModbus_RequestSettings* rs, const QString& why);
    bool decide(const RequestContext& rc, TVexModbus_CheckResponseError result, int& counter);
    TVexModbus_ErrorEventAction ask(const RequestContext& rc, TVexModbus_CheckResponseError result);
    bool sendEchoed(const ModbusPdu& pdu, std::uint8_t deviceAddress, TVexModbus_RequestSettings* rs);
    WaitClock& clock() const { return m_clock ? *m_clock : systemWaitClock(); }
    void pump();

    bool m_blnClosePending = false;
    bool m_blnOpen = false;
    TVexModbus_Settings m_vmsSettings;
    TVexModbus_ErrorEvent m_evtError;
    TVexModbus_ReceiveEvent m_evtReceive;
    TVexModbus_SendEvent m_evtSend;
    std::function<void(int node)> m_evtLateAnswer;
    std::atomic<int> m_intBusy{0};
    std::unique_ptr<Transport> m_transport; // the serial port or the TCP connection; null when closed
    std::uint16_t m_wrdTransactionIdentifier = 0;

    TransportFactory m_factory;
    EventPump m_pump;
    WaitClock* m_clock = nullptr;
    QString m_strOpenError;
    QString m_strOpenWarning;
    QString m_strOpenAdvice;
    std::array<LateAnswers, 256> m_late{};
    // Modbus TCP requests that went unanswered: their answers are known by the transaction.
    std::deque<std::uint16_t> m_lateTransactions;
    // Modbus TCP requests answered lately: a gateway may send their answers again.
    static constexpr std::size_t kRecentTransactions = 16;
    std::deque<std::uint16_t> m_recentTransactions;
    qint64 m_lastByteAt = 0; // when the port last brought a byte
    // RTU: when the last whole frame came, the shape of the answer it was taken for, and how long
    // the line keeps bringing answers again after their frame (0 until it has done so).
    static constexpr qsizetype kStrayKeep = 4 * kSerialReceiveBufferSize;
    qint64 m_lastFrameAt = 0;
    ExpectedAnswer m_lastAnswer;
    int m_settleMs = 0;
    // The silence kept after the last frame (to see that it ended), counted into the next pause.
    int m_quietCreditMs = 0;
    std::uint16_t m_wrdSyncToken = 0;
};

} // namespace zrv
