#pragma once
// Small widget helpers shared by the dialogs.
#include "prompter.h"

#include <QIcon>
#include <QPushButton>
#include <QString>

namespace zrv {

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
