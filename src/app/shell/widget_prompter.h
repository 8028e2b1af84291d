#pragma once
// The Prompter of the desktop program: message boxes and file dialogs.
#include "prompter.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace zrv {

class WidgetPrompter : public Prompter {
public:
    explicit WidgetPrompter(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    MsgButton message(MsgKind kind, const QString& text, MsgButtons buttons, MsgButton defaultButton = mbNone) override;
    QString openFileName(const FileDialogRequest& request) override;
    QString saveFileName(const FileDialogRequest& request) override;

    // The pieces of a message box, apart so that they can be checked without showing one.
    static QMessageBox::Icon iconFor(MsgKind kind);
    static QMessageBox::StandardButtons standardButtons(MsgButtons buttons);
    static MsgButton fromStandardButton(QMessageBox::StandardButton b);
    // Messages use "\r" for a line break; "\r\n" counts as one.
    static QString displayText(const QString& text);

private:
    QPointer<QWidget> m_parent;
};

} // namespace zrv
