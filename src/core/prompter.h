#pragma once
// The one way the logic asks the user something or tells them something. Windows implement it
// with message boxes and file dialogs, tests with a scripted double, zrv-cli with the console.
#include <QString>
#include <QStringList>

namespace zrv {

enum class MsgKind { Error, Warning, Information, Confirmation };

enum MsgButton : int {
    mbNone = 0,
    mbOk = 1 << 0,
    mbCancel = 1 << 1,
    mbYes = 1 << 2,
    mbNo = 1 << 3,
    mbAbort = 1 << 4,
    mbRetry = 1 << 5,
    mbIgnore = 1 << 6,
};
using MsgButtons = int;

struct FileDialogRequest {
    QString caption;
    QString folder;     // start folder
    QString fileName;   // proposed name
    QString filter;     // "ZRV Parameter Files (*.ZRVS)"
    QString defaultSuffix;
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // Shows a modal message; texts use "\r" for line breaks. Returns the button chosen.
    virtual MsgButton message(MsgKind kind, const QString& text, MsgButtons buttons, MsgButton defaultButton = mbNone) = 0;
    // Empty when cancelled.
    virtual QString openFileName(const FileDialogRequest& request) = 0;
    virtual QString saveFileName(const FileDialogRequest& request) = 0;

    // Shorthands.
    void error(const QString& text) { message(MsgKind::Error, text, mbOk); }
    void warning(const QString& text) { message(MsgKind::Warning, text, mbOk); }
    void information(const QString& text) { message(MsgKind::Information, text, mbOk); }
};

} // namespace zrv
