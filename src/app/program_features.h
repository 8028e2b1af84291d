#pragma once
// zrv-terva's features put into its main window, in the order they depend on each other: the
// program entry and the whole-program tests compose the program through this one list.
#include <QString>

#include <functional>

namespace zrv {

class TMainForm;

struct ProgramFiles {
    QString settings; // the program's settings file; empty: the user's own
    QString eventLog; // the diagnostics event log; empty: the program's own
    std::function<QString(const QString& caption)> pickFolder; // empty: the folder dialog
};

// Installs every feature. The program entry calls it once the window is on screen (see
// TMainForm::afterFirstPaint): nothing the features add is in the first picture.
void installProgramFeatures(TMainForm& window, const ProgramFiles& files = {});

} // namespace zrv
