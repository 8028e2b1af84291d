// The broker's login and certificate: TLS with a CA and a server certificate made by openssl here,
// a CA that did not sign the broker's certificate, and a wrong password.
#include "gateway_test_support.h"
#include "sim_process.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zrv::gwtest;

namespace {

// Runs in dir so relative file names land there. Succeeds only on a normal exit with code 0 within
// 30 s.
bool openssl(const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A CA, a broker certificate it signed for 127.0.0.1, and a second CA that signed nothing.
bool makeCertificates(const QString& dir)
{
    // A new P-256 key each time; -nodes leaves the key unencrypted, so mosquitto reads it without
    // a passphrase.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    writeFile(dir + QStringLiteral("/san.ext"), "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    // Four openssl runs chained by &&, stopping at the first failure. The self-signed CA signs the
    // server's request with the SAN extension, and the second CA is made alone; -CAcreateserial
    // writes the serial file beside ca.pem.
    return openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                       + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"), QStringLiteral("ca.pem"),
                                     QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=zrv test CA")},
                   dir)
        && openssl(QStringList{QStringLiteral("req")} + ec
                       + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                     QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost")},
                   dir)
        && openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"), QStringLiteral("-CA"),
                    QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                    QStringLiteral("-out"), QStringLiteral("server.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                    QStringLiteral("-extfile"), QStringLiteral("san.ext")},
                   dir)
        && openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                       + QStringList{QStringLiteral("-keyout"), QStringLiteral("other.key"), QStringLiteral("-out"),
                                     QStringLiteral("other.pem"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                     QStringLiteral("/CN=another CA")},
                   dir);
}

TEST(GatewayBrokerLogin, TlsVerifiesTheBrokerAgainstTheCa)
{
    QTemporaryDir certs;
    ASSERT_TRUE(makeCertificates(certs.path()));
    // A port for the TLS listener, separate from the broker's plain one.
    const quint16 tlsPort = freePort();
    Broker broker;
    QString why;
    // A TLS listener for the gateway; the plain one of the test broker for the subscriber.
    ASSERT_TRUE(broker.start({QStringLiteral("listener %1 127.0.0.1").arg(tlsPort),
                              QStringLiteral("cafile %1/ca.pem").arg(certs.path()),
                              QStringLiteral("certfile %1/server.pem").arg(certs.path()),
                              QStringLiteral("keyfile %1/server.key").arg(certs.path())},
                             &why))
        << why.toStdString();
    Recorder recorder;
    // The recorder uses the plain listener.
    ASSERT_TRUE(recorder.start(broker.port(), QStringLiteral("rec-tls"), QStringLiteral("zrv/#"), &why)) << why.toStdString();
    zrv::simtest::SimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"), QStringLiteral("3"),
                           QStringLiteral("--motor"), QStringLiteral("running")}));
    QTemporaryDir state;
    // The gateway runs from command-line options, with no configuration file, against the TLS
    // listener.
    const QStringList common{QStringLiteral("--link"), QStringLiteral("tcp://127.0.0.1:%1").arg(sim.port(QStringLiteral("tcp"))),
                             QStringLiteral("--nodes"), QStringLiteral("3"), QStringLiteral("--delay"), QStringLiteral("2"),
                             QStringLiteral("--broker"), QStringLiteral("mqtts://127.0.0.1:%1").arg(tlsPort),
                             QStringLiteral("--site"), QStringLiteral("plant1"), QStringLiteral("--state-dir"), state.path()};

    // Signed by another CA: the gateway names the reason and does not start.
    const RunResult wrong = runGateway(common + QStringList{QStringLiteral("--ca-file"), certs.path() + QStringLiteral("/other.pem")});
    // With the wrong CA, the gateway exits with 1 and stderr carries OpenSSL's "certificate verify
    // failed".
    EXPECT_EQ(wrong.code, 1) << wrong.err.toStdString();
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("certificate verify failed"))) << wrong.err.toStdString();

    GatewayProcess gw;
    ASSERT_TRUE(gw.start(common + QStringList{QStringLiteral("--ca-file"), certs.path() + QStringLiteral("/ca.pem")}));
    // With the right CA, readings arrive as zrv/plant1/line1-3/readings.
    EXPECT_TRUE(recorder.waitForTopic(QStringLiteral("zrv/plant1/line1-3/readings"))) << gw.stderrText().toStdString();
    EXPECT_EQ(gw.terminate(), 0);
}

TEST(GatewayBrokerLogin, WrongPasswordIsRefusedWithTheBrokersReason)
{
    QTemporaryDir dir;
    const QString passwords = dir.filePath(QStringLiteral("passwords"));
    QProcess passwd;
    // -c creates the file and -b takes the password from the command line, for user gw.
    passwd.start(QStringLiteral("mosquitto_passwd"), {QStringLiteral("-b"), QStringLiteral("-c"), passwords, QStringLiteral("gw"),
                                                      QStringLiteral("right-one")});
    ASSERT_TRUE(passwd.waitForFinished(10000) && passwd.exitCode() == 0);
    Broker broker;
    QString why;
    // anonymous false: the broker accepts only users in the password file.
    ASSERT_TRUE(broker.start({QStringLiteral("password_file %1").arg(passwords)}, &why, false)) << why.toStdString();
    // The link points at port 1. This test checks only the broker login, by waiting for
    // "connected" rather than for readings.
    const QStringList common{QStringLiteral("--link"), QStringLiteral("tcp://127.0.0.1:1"), QStringLiteral("--nodes"), QStringLiteral("3"),
                             QStringLiteral("--broker"), QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.port()),
                             QStringLiteral("--user"), QStringLiteral("gw"), QStringLiteral("--state-dir"), dir.filePath(QStringLiteral("state"))};

    // The password is read from a file that ends in a newline.
    const RunResult wrong = runGateway(common + QStringList{QStringLiteral("--password-file"),
                                                            writeFile(dir.filePath(QStringLiteral("wrong.pw")), "wrong-one\n")});
    EXPECT_EQ(wrong.code, 1) << wrong.err.toStdString();
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("refused the connection"))) << wrong.err.toStdString();
    // The refusal message must not echo the password.
    EXPECT_FALSE(wrong.err.contains(QStringLiteral("wrong-one"))) << "the password is never logged";

    GatewayProcess gw;
    ASSERT_TRUE(gw.start(common + QStringList{QStringLiteral("--password-file"),
                                              writeFile(dir.filePath(QStringLiteral("right.pw")), "right-one\n")}));
    EXPECT_TRUE(gw.waitForStderr(QStringLiteral("connected"))) << gw.stderrText().toStdString();
    EXPECT_EQ(gw.terminate(), 0);
    // The password must not appear in stderr even after a full run.
    EXPECT_FALSE(gw.stderrText().contains(QStringLiteral("right-one")));
}

} // namespace
