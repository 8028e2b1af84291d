#pragma once
// The window shown while the program starts: title, version, and the file it was asked to open.
#include <QSplashScreen>

namespace zrv {

class SplashWindow : public QSplashScreen {
    Q_OBJECT
public:
    // startupFile: the joined command-line arguments; fileExists says whether that file is there.
    SplashWindow(const QString& startupFile, bool fileExists);
    static QPixmap paintPicture(const QString& startupFile, bool fileExists);
};

} // namespace zrv
