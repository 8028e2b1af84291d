#pragma once
// Small widget helpers shared by the dialogs.
#include "prompter.h"

#include <QFileInfo>
#include <QIcon>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QString>

namespace zrv {

// Says in the main window's status line what a command did ("Saved Pump.pdf"); a window of its
// own with a status bar says it there. Nothing when neither is there.
inline void showStatusMessage(QWidget* from, const QString& text)
{
    for (QWidget* w = from ? from->window() : nullptr; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (auto* main = qobject_cast<QMainWindow*>(w)) {
            main->statusBar()->showMessage(text, 15000);
            return;
        }
    }
}

// "Saved Pump.pdf", "Saved 3 files (Pump_1.png ...)".
inline QString savedFilesText(const QStringList& files)
{
    if (files.isEmpty())
        return {};
    if (files.size() == 1)
        return QStringLiteral("Saved ") + QFileInfo(files.constFirst()).fileName();
    return QStringLiteral("Saved %1 files (%2 ...)").arg(files.size()).arg(QFileInfo(files.constFirst()).fileName());
}

// A push button whose hint shows as tooltip and in the status bar. Enter in these dialogs belongs
// to the fields, so the button is never the automatic default.
inline QPushButton* hintedButton(const QString& caption, const QString& hint, QWidget* parent, int minimumWidth = 0)
{
    auto* b = new QPushButton(caption, parent);
    if (!hint.isEmpty()) {
        b->setToolTip(hint);
        b->setStatusTip(hint);
    }
    b->setAutoDefault(false);
    if (minimumWidth > 0)
        b->setMinimumWidth(minimumWidth);
    return b;
}

// The program's own flat icons for the kinds of message, in place of the platform's, so that a
// message looks like the rest of the program (and a help button never shows a red lifebuoy).
inline QIcon messageIcon(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Error:
        return QIcon(QStringLiteral(":/icons/msg_error.svg"));
    case MsgKind::Warning:
        return QIcon(QStringLiteral(":/icons/msg_warning.svg"));
    case MsgKind::Information:
        return QIcon(QStringLiteral(":/icons/msg_info.svg"));
    case MsgKind::Confirmation:
        break;
    }
    return QIcon(QStringLiteral(":/icons/msg_question.svg"));
}

} // namespace zrv
