// zrv-terva: the desktop program.
#include "errors.h"
#include "main_window.h"
#include "project.h"
#include "project_commands.h"

#include <QApplication>
#include <QMessageBox>
#include <memory>

using namespace zrv;

namespace {
// An exception that reaches the event loop ends the program after one box.
class TervaApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const CatalogueBuildError& e) {
            fatal(e.text());
        } catch (const std::exception& e) {
            fatal(exceptionBoxText(QString::fromLocal8Bit(e.what())));
        } catch (...) {
            fatal(exceptionBoxText(QStringLiteral("unknown exception")));
        }
        return false;
    }
    [[noreturn]] static void fatal(const QString& text)
    {
        QMessageBox::critical(nullptr, kProgramTitle, text);
        std::exit(1);
    }
};
} // namespace

int main(int argc, char** argv)
{
    TervaApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("zrv-terva"));
    app.setOrganizationName(QStringLiteral("QUELLARIN"));
    app.setApplicationDisplayName(kProgramTitle);
    std::unique_ptr<Project> project;
    try {
        project = std::make_unique<Project>();
        const StartupFirmware fw = chooseStartupFirmware(project->flags);
        project->state.FirmwareIndex = fw.firmwareIndex;
        project->state.FlashNumber = fw.flashNumber;
        project->state.ProjectModified = false;
        project->RebuildCatalogue(false);
    } catch (const CatalogueBuildError& e) {
        TervaApplication::fatal(e.text());
    }
    TMainForm window(*project);
    window.showMaximized();
    project->windowsReady = true;
    return app.exec();
}
