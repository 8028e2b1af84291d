// A serial device the user may not open: the setup window's test and zrv-cli say which group owns
// it and how to join it. The device is a real pty of a socat pair, given to the group "dialout"
// and opened without the rights to it (as "nobody" when the tests run as root, who may open
// anything; otherwise with the pty's mode cleared).
#include "link_rig.h"
#include "serial_transport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zrv;
using namespace zrv::linktest;

namespace {

constexpr uid_t kNobody = 65534;

// The pty behind the pair's link, made unopenable for the test user.
class LockedPty {
public:
    bool start(QString* why)
    {
        if (!socatAvailable()) {
            *why = QStringLiteral("socat is not installed");
            return false;
        }
        if (!m_pair.start()) {
            *why = QStringLiteral("no pty pair");
            return false;
        }
        device = QFileInfo(m_pair.programEnd()).canonicalFilePath();
        const QByteArray native = QFile::encodeName(device);
        if (::geteuid() == 0) {
            const group* dialout = ::getgrnam("dialout");
            if (!dialout) {
                *why = QStringLiteral("no group dialout on this machine");
                return false;
            }
            return ::chown(native.constData(), 0, dialout->gr_gid) == 0 && ::chmod(native.constData(), 0660) == 0;
        }
        return ::chmod(native.constData(), 0) == 0;
    }
    QString device;

private:
    PtyPair m_pair;
};

// Root's rights left for the scope (the real user id stays root, so they come back).
class AsNobody {
public:
    AsNobody() : m_root(::geteuid() == 0)
    {
        if (m_root)
            m_ok = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
    }
    ~AsNobody()
    {
        if (m_root) {
            [[maybe_unused]] const int a = ::seteuid(0);
            [[maybe_unused]] const int b = ::setegid(0);
        }
    }
    bool ok() const { return !m_root || m_ok; }

private:
    bool m_root;
    bool m_ok = false;
};

TEST(SerialAccess, TheSetupWindowsTestNamesTheDevicesGroup)
{
    LockedPty pty;
    QString why;
    if (!pty.start(&why))
        GTEST_SKIP() << qPrintable(why);
    LinkRig rig;
    rig.link.setPause([](int) {});
    rig.link.FormShow();
    rig.link.fields().page = spSerial;
    rig.link.fields().chooseSerialDevice(pty.device);
    bool tested = true;
    {
        AsNobody nobody;
        ASSERT_TRUE(nobody.ok());
        tested = rig.link.TestClick();
    }
    EXPECT_FALSE(tested);
    ASSERT_FALSE(rig.prompter.texts().isEmpty());
    const QString text = rig.prompter.texts().last();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Unable to open the selected communication port.\r\rYou have no "
                                               "permission to use ")
                                + pty.device))
        << qPrintable(text);
    if (::getuid() == 0)
        EXPECT_TRUE(text.endsWith(QStringLiteral(": it belongs to the group \"dialout\". Join that group (on Debian: "
                                                 "sudo adduser $USER dialout), then log out and log in again.")))
            << qPrintable(text);
    rig.link.FormClose();

    // A missing device is not a matter of rights: the warning stays as it was.
    rig.link.FormShow();
    rig.link.fields().page = spSerial;
    rig.link.fields().chooseSerialDevice(rig.dir.filePath(QStringLiteral("no-such-port")));
    EXPECT_FALSE(rig.link.TestClick());
    EXPECT_EQ(rig.prompter.texts().last(), QStringLiteral("Unable to open the selected communication port."));
    rig.link.FormClose();
}

TEST(SerialAccess, ZrvCliNamesTheDevicesGroup)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root, to run zrv-cli as a user without the device's group";
    LockedPty pty;
    QString why;
    if (!pty.start(&why))
        GTEST_SKIP() << qPrintable(why);
    QProcess p;
    p.setChildProcessModifier([] {
        // The child gives up root for good before zrv-cli starts.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(99);
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZRV_SETTINGS_FILE"), QStringLiteral("/nonexistent/zrv.ini"));
    env.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    p.setProcessEnvironment(env);
    p.start(binDir() + QStringLiteral("/zrv-cli"),
            {QStringLiteral("identify"), QStringLiteral("--link"), QStringLiteral("serial:") + pty.device});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << qPrintable(err);
    EXPECT_TRUE(err.contains(QStringLiteral("You have no permission to use ") + pty.device
                             + QStringLiteral(": it belongs to the group \"dialout\". Join that group (on Debian: "
                                              "sudo adduser $USER dialout), then log out and log in again.")))
        << qPrintable(err);
    EXPECT_TRUE(err.contains(QStringLiteral("Permission denied"))) << qPrintable(err);
}

// A member on record whose session is older than the membership only has to log in again; a
// device of no group anyone joins goes to the administrator.
TEST(SerialAccess, AdviceForAMemberOfOldAndForADeviceOfRoot)
{
    EXPECT_EQ(SerialPermissionAdviceText(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("dialout"), true),
              QStringLiteral("You have no permission to use /dev/ttyUSB0: it belongs to the group \"dialout\". You "
                             "are a member of \"dialout\", but this session began before you joined it: log out "
                             "and log in again."));
    EXPECT_EQ(SerialPermissionAdviceText(QStringLiteral("/dev/ttyS0"), QString(), false),
              QStringLiteral("You have no permission to use /dev/ttyS0; ask the administrator of this computer for "
                             "access to it."));
}

} // namespace
