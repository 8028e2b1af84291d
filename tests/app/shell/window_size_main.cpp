// The window-size tests run on a screen named by ZRV_TEST_SCREEN ("1366x768@1.5"): the offscreen
// platform is given a screen of that size (its configuration file) and Qt the scale, before the
// application starts. One variable, because ctest entries made by test discovery keep only the
// first entry of an environment list.
#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    const QString screen = qEnvironmentVariable("ZRV_TEST_SCREEN");
    if (!screen.isEmpty()) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)@([0-9.]+)$")).match(screen);
        if (!m.hasMatch() || !dir.isValid()) {
            std::fprintf(stderr, "ZRV_TEST_SCREEN must read WIDTHxHEIGHT@SCALE, not \"%s\"\n", qPrintable(screen));
            return 2;
        }
        const QString file = dir.filePath(QStringLiteral("screen.json"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        f.write(QStringLiteral("{\"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                               "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n")
                    .arg(m.captured(1), m.captured(2))
                    .toUtf8());
        f.close();
        qputenv("QT_QPA_PLATFORM", (QStringLiteral("offscreen:configfile=") + file).toLocal8Bit());
        qputenv("QT_SCALE_FACTOR", m.captured(3).toLatin1());
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
