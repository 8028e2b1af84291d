#pragma once
// Small widget helpers shared by the dialogs.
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

} // namespace zrv
