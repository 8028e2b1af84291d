/*
 * Presents a StatusWin transfer as an application-modal progress dialog. The constructor installs
 * callbacks on the StatusWin, so the logic drives the window: it pushes changes through sync,
 * raises the window and beeps. sync mirrors the label, the percentage and the visibility. Closing,
 * Escape, Abort and activation of another non-modal program window all become StatusWin calls
 * rather than direct window actions.
 */
#include "transfer_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

namespace zrv {

TStatusWinWindow::TStatusWinWindow(StatusWin& status, QWidget* parent) : QDialog(parent), m_status(status)
{
    setObjectName(QStringLiteral("TStatusWin"));
    setWindowTitle(m_status.caption());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Modal while shown: no other command can start in the middle of a transfer. It stays above
    // the main window as its dialog; the transfer's own messages come above it.
    setWindowModality(Qt::ApplicationModal);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("Transfer_Label"));
    QFont f = m_info->font();
    f.setBold(true);
    m_info->setFont(f);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setFormat(QStringLiteral("%p %"));
    m_abort = new QPushButton(QStringLiteral("&Abort"), this);
    m_abort->setToolTip(QStringLiteral("Abort the data transfer"));
    m_abort->setAutoDefault(false);
    m_abort->setMinimumWidth(96);
    // Abort only notifies the logic; the window hides later, when the logic reports itself not
    // visible through changed.
    connect(m_abort, &QPushButton::clicked, this, [this] { m_status.AbortClick(); });

    auto* texts = new QVBoxLayout;
    texts->addWidget(m_info);
    texts->addWidget(m_bar);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_abort);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(buttons);
    setMinimumWidth(440);

    // These callbacks capture this, so the StatusWin may call them only while this window exists.
    m_status.changed = [this] { sync(); };
    m_status.bringToFront = [this] {
        raise();
        activateWindow();
    };
    m_status.beep = [] { QApplication::beep(); };
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &TStatusWinWindow::focusWindowChanged);
}

void TStatusWinWindow::sync()
{
    m_info->setText(m_status.info());
    m_bar->setValue(m_status.barPercent());
    // Visibility follows the logic alone. show and raise happen only on a hidden-to-visible
    // change, so repeated syncs do not keep re-raising the window.
    if (m_status.visible() && !isVisible()) {
        show();
        raise();
    } else if (!m_status.visible() && isVisible()) {
        hide();
    }
}

void TStatusWinWindow::focusWindowChanged(QWindow* window)
{
    // Nothing happens when focus leaves the application (null window), when no transfer is shown,
    // or when this dialog itself gains focus.
    if (!window || !m_status.visible() || !isVisible() || window == windowHandle())
        return;
    // The transfer's own messages and the error window are modal: they belong to the transfer.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window && (w->isModal() || w->windowModality() != Qt::NonModal))
            return;
    // Reached only when a non-modal window of this program gains focus while the transfer window
    // is shown.
    m_status.otherWindowActivated();
}

void TStatusWinWindow::closeEvent(QCloseEvent* e)
{
    if (!m_status.visible()) {
        e->accept();
        return;
    }
    // While a transfer is shown, the close is refused and FormClose lets the logic decide; any
    // hiding then comes through sync.
    e->ignore();
    m_status.FormClose();
}

void TStatusWinWindow::reject()
{
    // Escape never closes the dialog directly, and with no visible transfer it does nothing.
    if (m_status.visible())
        m_status.FormClose();
}

} // namespace zrv
