/*
 * Translates the program's message kinds and button flags to QMessageBox and back, and opens Qt
 * file dialogs for a FileDialogRequest. message builds the box from iconFor, standardButtons and
 * displayText, and sets a default button only when it is among the offered buttons. It maps the
 * result back through fromStandardButton. Both flag conversions share one table, and both file
 * dialogs return an empty string when the user cancels.
 */
#include "widget_prompter.h"

#include "ui_helpers.h"

#include "project.h"

#include <QFileDialog>
#include <QFileInfo>

namespace zrv {

namespace {
struct ButtonPair {
    MsgButton mine;
    QMessageBox::StandardButton qt;
};
// A flag missing from this table is dropped on the way to Qt. A Qt button missing from it comes
// back as mbNone.
constexpr ButtonPair kButtons[] = {
    {mbOk, QMessageBox::Ok},         {mbCancel, QMessageBox::Cancel}, {mbYes, QMessageBox::Yes},
    {mbNo, QMessageBox::No},         {mbAbort, QMessageBox::Abort},   {mbRetry, QMessageBox::Retry},
    {mbIgnore, QMessageBox::Ignore},
};
} // namespace

QMessageBox::Icon WidgetPrompter::iconFor(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Error:
        return QMessageBox::Critical;
    case MsgKind::Warning:
        return QMessageBox::Warning;
    case MsgKind::Information:
        return QMessageBox::Information;
    case MsgKind::Confirmation:
        return QMessageBox::Question;
    }
    // Reached only for a MsgKind value outside the four handled cases.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons WidgetPrompter::standardButtons(MsgButtons buttons)
{
    QMessageBox::StandardButtons out;
    for (const ButtonPair& p : kButtons)
        if (buttons & p.mine)
            out |= p.qt;
    // With no recognised flag (for example buttons = mbNone) the box still gets OK, so it can
    // always be closed.
    if (out == QMessageBox::NoButton)
        out = QMessageBox::Ok;
    return out;
}

MsgButton WidgetPrompter::fromStandardButton(QMessageBox::StandardButton b)
{
    for (const ButtonPair& p : kButtons)
        if (p.qt == b)
            return p.mine;
    return mbNone;
}

QString WidgetPrompter::displayText(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

MsgButton WidgetPrompter::message(MsgKind kind, const QString& text, MsgButtons buttons, MsgButton defaultButton)
{
    QMessageBox box(iconFor(kind), kProgramTitle, displayText(text), standardButtons(buttons), m_parent);
    // The program's own icon replaces the standard one. It is drawn at 40 x 40 logical pixels
    // times the box's device pixel ratio, so it stays sharp at high scaling.
    box.setIconPixmap(messageIcon(kind).pixmap(QSize(40, 40), box.devicePixelRatio()));
    // Plain text, so a "<" in a message is never taken as markup.
    box.setTextFormat(Qt::PlainText);
    // A default that is not among the offered buttons is ignored and QMessageBox picks its own.
    if (defaultButton != mbNone && (buttons & defaultButton)) {
        for (const ButtonPair& p : kButtons)
            if (p.mine == defaultButton)
                box.setDefaultButton(p.qt);
    }
    const int r = box.exec();
    // Closing the box with the title-bar button gives its escape button, or nothing.
    return fromStandardButton(static_cast<QMessageBox::StandardButton>(r));
}

QString WidgetPrompter::openFileName(const FileDialogRequest& request)
{
    QString start = request.folder;
    // Folder and name are joined into one start path: folder "C:/P" with name "a.zrv" gives
    // "C:/P/a.zrv". A name without a folder is used alone.
    if (!request.fileName.isEmpty())
        start = request.folder.isEmpty() ? request.fileName : request.folder + u'/' + request.fileName;
    return QFileDialog::getOpenFileName(m_parent, request.caption, start, request.filter);
}

QString WidgetPrompter::saveFileName(const FileDialogRequest& request)
{
    QFileDialog dlg(m_parent, request.caption, request.folder, request.filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // The caller fixes the extension first and then asks before replacing a file, so the dialog
    // itself must not ask about a name that is about to change.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!request.defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dlg.selectFile(QFileInfo(request.fileName).fileName());
    // Cancel, or an accept with no selection, gives an empty string.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

} // namespace zrv
