#pragma once
// The monitor panel in the main window: the "Monitor Panel" command opens TMoni modally over the
// program's link, with the RTD titles refreshed first; the heartbeat keeps off the link while a
// view polls it.
#include <QObject>

namespace zrv {

class TMainForm;
class TMoni;

class MonitorWiring : public QObject {
    Q_OBJECT
public:
    // After LinkWiring::install; settingsFile empty: the shell's settings file.
    static MonitorWiring* install(TMainForm& window, const QString& settingsFile = QString());
    static MonitorWiring* of(TMainForm& window);

    // The panel, created on first use.
    TMoni& panel();
    void MonitorPanelClick();

private:
    MonitorWiring(TMainForm& window, const QString& settingsFile);
    TMainForm& m_window;
    QString m_settingsFile;
    TMoni* m_panel = nullptr;
};

} // namespace zrv
