#pragma once
// Byte channels of the simulated starters: Modbus TCP and RTU-over-TCP connections, and serial
// devices (RTU or ASCII) with the bytes paced at the line's baud rate. Every channel takes its
// requests one at a time: a late or split answer delays the requests behind it, as on a line.
#include "sim_frames.h"
#include "sim_network.h"

#include <QHostAddress>
#include <QPointer>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <deque>

namespace zrv::sim {

enum class Framing { Mbap, Rtu, Ascii };

class FrameChannel : public QObject {
    Q_OBJECT
public:
    FrameChannel(SimNetwork& network, Medium medium, Framing framing, CheckWordOrder order, QObject* parent);

protected:
    void received(const QByteArray& bytes);
    void resetInput();
    // Writes bytes; the channel calls stepDone() once they are on their way.
    virtual void writeBytes(const QByteArray& bytes) = 0;
    virtual void closeChannel() = 0;
    virtual QString peerName() const = 0;
    void stepDone();
    SimNetwork& network() const { return m_network; }
    Medium medium() const { return m_medium; }
    int silenceMs() const { return m_silenceMs; }
    void setSilenceMs(int ms) { m_silenceMs = ms; }

private:
    struct Step {
        QByteArray bytes;
        int waitMs = 0;
        bool close = false;
    };
    void processNext();
    // Bytes that formed no request: dropped, but an echoing line still sends them back.
    void discard(const QByteArray& bytes, const QString& why);
    void answer(std::uint8_t address, const QByteArray& pdu, const QByteArray& rawRequest, const Mbap* mbap);
    QByteArray frame(const Reply& r, const Mbap* mbap) const;
    void runSteps();

    SimNetwork& m_network;
    Medium m_medium;
    Framing m_framing;
    CheckWordOrder m_order;
    QByteArray m_input;
    QTimer m_silence;
    int m_silenceMs = 50;
    bool m_busy = false;
    bool m_closing = false;
    std::deque<Step> m_steps;
    int m_requests = 0;
};

class TcpConnection : public FrameChannel {
    Q_OBJECT
public:
    TcpConnection(SimNetwork& network, Medium medium, CheckWordOrder order, QTcpSocket* socket, QObject* parent);

protected:
    void writeBytes(const QByteArray& bytes) override;
    void closeChannel() override;
    QString peerName() const override { return m_peer; }

private:
    QTcpSocket* m_socket;
    QString m_peer;
};

class TcpListener : public QObject {
    Q_OBJECT
public:
    TcpListener(SimNetwork& network, Medium medium, CheckWordOrder order, QObject* parent = nullptr);
    bool listen(const QHostAddress& address, quint16 port, QString* error);
    QString listeningText() const;

private:
    SimNetwork& m_network;
    Medium m_medium;
    CheckWordOrder m_order;
    QTcpServer m_server;
};

struct SerialSettings {
    QString device;
    qint32 baud = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    CheckWordOrder order = CheckWordOrder::Standard;
    bool ascii = false;
};

class SerialChannel : public FrameChannel {
    Q_OBJECT
public:
    SerialChannel(SimNetwork& network, const SerialSettings& settings, QObject* parent = nullptr);
    bool open(QString* error);
    QString listeningText() const;

protected:
    void writeBytes(const QByteArray& bytes) override;
    void closeChannel() override {}
    QString peerName() const override { return m_settings.device; }

private:
    void pace();
    void portError(QSerialPort::SerialPortError e);

    SerialSettings m_settings;
    QSerialPort m_port;
    QTimer m_pacer;
    QTimer m_reopen;
    QByteArray m_output;
    qint64 m_sent = 0;
    QElapsedTimer m_burst;
};

} // namespace zrv::sim
