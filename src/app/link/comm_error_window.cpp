/*
 * Runs the modal window in which the user answers a communication error of the link with Retry,
 * Abort or Ignore, and gives each main window one such window as its error handler.
 * communicationError puts the text in the window, enables Ignore only when the caller allows it
 * and presets the answer to meaAbort. It then runs exec. RetryClick and IgnoreClick store their
 * answer in m_answer before accepting, while Abort, Escape and the close button reject, which
 * always yields meaAbort. A call made while the window is already up gets a temporary window of
 * its own, and a BusyScope is held for as long as the user takes to decide.
 */
#include "comm_error_window.h"
#include "ui_helpers.h"

#include "busy_counter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace zrv {

namespace {
// Puts the hint in both the tooltip and the status bar, and sets a minimum width of 90 so that
// short captions such as "&Abort" still give buttons of one size.
QPushButton* makeButton(const QString& caption, const QString& hint, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setMinimumWidth(90);
    return b;
}
} // namespace

TErrForm::TErrForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TErrForm"));
    setWindowTitle(QStringLiteral("Error Detected"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* icon = new QLabel(this);
    // The icon size comes from the style's message box metric, so it matches the standard message
    // boxes at the current style and scaling.
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(messageIcon(MsgKind::Error).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    m_heading = new QLabel(QStringLiteral("Communication Error"), this);
    m_heading->setObjectName(QStringLiteral("ErrorHeading"));
    QFont f = m_heading->font();
    f.setBold(true);
    // The heading is a quarter larger than the label's default font: a 9 pt font becomes 11.25 pt.
    f.setPointSizeF(f.pointSizeF() * 1.25);
    m_heading->setFont(f);

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("ErrorText"));
    m_text->setWordWrap(true);
    // Plain text, so an error text that contains "<" or "&" is shown as it stands and is not read
    // as rich text.
    m_text->setTextFormat(Qt::PlainText);
    // Selectable, so the user can copy the error text.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setMinimumWidth(340);

    m_retry = makeButton(QStringLiteral("&Retry"), QStringLiteral("Send command again"), this);
    m_abort = makeButton(QStringLiteral("&Abort"), QStringLiteral("Abort transmission"), this);
    m_ignore = makeButton(QStringLiteral("&Ignore"), QStringLiteral("Ignore error and continue"), this);
    // Enter retries.
    m_retry->setDefault(true);
    connect(m_retry, &QPushButton::clicked, this, &TErrForm::RetryClick);
    connect(m_ignore, &QPushButton::clicked, this, &TErrForm::IgnoreClick);
    // Abort, Escape and the close button all end in reject().
    connect(m_abort, &QPushButton::clicked, this, &QDialog::reject);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(m_heading);
    texts->addWidget(m_text, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addLayout(texts, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_retry);
    buttons->addWidget(m_abort);
    buttons->addWidget(m_ignore);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 16, 16, 12);
    v->addLayout(top, 1);
    v->addSpacing(16);
    v->addLayout(buttons);
    setMinimumWidth(460);
}

void TErrForm::RetryClick()
{
    // The answer is stored before accept(), because communicationError reads m_answer only after
    // exec() returns Accepted.
    m_answer = meaRetry;
    accept();
}

void TErrForm::IgnoreClick()
{
    // Reached only when the Ignore button is enabled, that is, when the caller passed allowIgnore.
    m_answer = meaIgnore;
    accept();
}

TVexModbus_ErrorEventAction TErrForm::communicationError(const QString& text, bool allowIgnore)
{
    // A request started while this window waits (a view polling during the wait) may fail too;
    // it gets a window of its own instead of taking this one over.
    if (isVisible()) {
        // The temporary window has the same parent and runs its own exec(). It is destroyed when
        // its answer is returned, and the window already shown keeps its own text and answer.
        TErrForm nested(parentWidget());
        return nested.communicationError(text, allowIgnore);
    }
    // The link check must not read while the user decides.
    const BusyScope busy;
    // The BusyScope above lives until the function returns, so it covers the whole wait in exec().
    m_text->setText(text);
    m_ignore->setEnabled(allowIgnore);
    // Preset to abort, so a Retry or Ignore from an earlier call never carries over.
    m_answer = meaAbort;
    // Resizes the window to fit the new text, which can be longer or shorter than the one before.
    adjustSize();
    m_retry->setFocus();
    // Rejected here means Abort, Escape or the close button.
    if (exec() != QDialog::Accepted)
        return meaAbort;
    return m_answer;
}

CommErrorHandler* commErrorHandlerOf(QWidget& window)
{
    // Only direct children are searched, so a TErrForm that belongs to some nested widget is not
    // taken. The window made here is parented to the main window, so later calls find and reuse
    // it, and it is deleted together with the main window.
    auto* w = window.findChild<TErrForm*>(QString(), Qt::FindDirectChildrenOnly);
    if (!w)
        w = new TErrForm(&window);
    return w;
}

} // namespace zrv
