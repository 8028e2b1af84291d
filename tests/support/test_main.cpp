// One main for every test executable: a QCoreApplication exists, so timers, sockets and
// QCoreApplication::applicationDirPath() work as in the program.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Every program is built into one folder; tests that start zrv-sim or zrv-cli look there.
    if (qEnvironmentVariableIsEmpty("ZRV_BIN_DIR"))
        qputenv("ZRV_BIN_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
