#pragma once
// The trend recorder in the main window: the "Trend Recorder" command opens TTrender modally over
// the program's link, with the RTD titles refreshed first; trend files opened in the main window
// are played back in it.
#include <QObject>

namespace zrv {

class TMainForm;
class TTrender;

class TrendWiring : public QObject {
    Q_OBJECT
public:
    // After LinkWiring::install; settingsFile empty: the shell's settings file.
    static TrendWiring* install(TMainForm& window, const QString& settingsFile = QString());
    static TrendWiring* of(TMainForm& window);

    // The recorder, created on first use.
    TTrender& recorder();
    void TrendRecorderClick();
    // A trend file handed over by the main window: the recorder opens and plays it back. True
    // when it was loaded.
    bool openTrendFile(const QString& path);

private:
    TrendWiring(TMainForm& window, const QString& settingsFile);
    TMainForm& m_window;
    QString m_settingsFile;
    TTrender* m_recorder = nullptr;
};

} // namespace zrv
