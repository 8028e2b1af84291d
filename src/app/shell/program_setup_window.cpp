/*
 * Two Qt dialogs in front of logic kept elsewhere: TPasswordDlg is a masked field with Ok and
 * Cancel over PasswordDialogLogic, and TPSetup is the tabbed "Program Properties" window over
 * ProgramSettingsForm. TPSetup makes one check box per ProgramSettingDescriptor of a page, keyed
 * in m_boxes by the setting's value name. A click goes to the form, which may refuse it, and
 * loadBoxes copies the form's state back into the boxes. The node-scan field is committed through
 * SCANNODEExit on editing end, on focus loss and on Accept, and the form decides the final text. A
 * guarded box asks its password through m_askPassword, by default a TPasswordDlg on the same
 * settings file.
 */
#include "program_setup_window.h"

#include "app_texts.h"
#include "busy_counter.h"
#include "help_viewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QShowEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zrv {

// ---------------------------------------------------------------------------------------------
TPasswordDlg::TPasswordDlg(PasswordSet set, Prompter& prompter, const QString& settingsFile, QWidget* parent)
    : QDialog(parent), m_logic(set, prompter, [] { QApplication::beep(); }, settingsFile)
{
    setObjectName(QStringLiteral("TPasswordDlg"));
    setWindowTitle(PasswordDialogLogic::caption());
    // Drops the "?" button that dialogs on Windows get in their title bar.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* label = new QLabel(PasswordDialogLogic::label(), this);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Password"));
    // Caps both typed and pasted text at kMaxPasswordLength.
    m_password->setMaxLength(kMaxPasswordLength);
    m_password->setEchoMode(QLineEdit::Password);
    // Every character shows as "*", whatever the style would use.
    m_password->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    // Sized for 20 of a wide glyph in the field's own font, so the width follows the font size.
    m_password->setMinimumWidth(m_password->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 20);
    label->setBuddy(m_password);

    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    // Enter in the field reaches the default button; Escape rejects the dialog.
    m_ok->setDefault(true);
    // Ok goes through OkClick rather than straight to accept, so the logic can refuse the text.
    connect(m_ok, &QPushButton::clicked, this, &TPasswordDlg::OkClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 14, 16, 12);
    v->addWidget(label);
    v->addWidget(m_password);
    v->addSpacing(10);
    v->addLayout(buttons);
}

void TPasswordDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Runs on every show: the logic's FormShow first, then the field is emptied and focused, so
    // text typed during an earlier showing is never offered again.
    m_logic.FormShow();
    m_password->clear();
    m_password->setFocus();
}

void TPasswordDlg::OkClick()
{
    // A wrong password keeps the dialog open with the text in the field.
    if (m_logic.OkClick(m_password->text()))
        accept();
}

bool TPasswordDlg::AskAccessPassword(PasswordSet set, Prompter& prompter, const QString& settingsFile, QWidget* parent)
{
    // The dialog lives on the stack and exec blocks until it closes. The result is read from the
    // logic rather than from exec's return code.
    TPasswordDlg dlg(set, prompter, settingsFile, parent);
    dlg.exec();
    return dlg.passwordAccepted();
}

// ---------------------------------------------------------------------------------------------
TPSetup::TPSetup(ProgramFlags& flags, Prompter& prompter, const QString& settingsFile, QWidget* parent)
    : QDialog(parent), m_prompter(prompter),
      m_settingsFile(settingsFile.isEmpty() ? TReg::defaultFileName() : settingsFile),
      m_form(flags, prompter, [this](PasswordSet set) { return m_askPassword && m_askPassword(set); }, m_settingsFile)
{
    // The form's password callback, passed in the initialiser list, reads m_askPassword only when
    // it is called, so a later setPasswordAsker still takes effect, and an empty asker refuses the
    // guarded box. m_settingsFile is declared before m_form, so the form already receives the
    // resolved default file name.
    setObjectName(QStringLiteral("TPSetup"));
    setWindowTitle(QStringLiteral("Program Properties"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Only the main window is blocked, so that the help window stays usable beside this one.
    setWindowModality(Qt::WindowModal);
    // By default the password dialog is parented to this window and reads the same settings file.
    m_askPassword = [this](PasswordSet set) {
        return TPasswordDlg::AskAccessPassword(set, m_prompter, m_settingsFile, this);
    };

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SetupTabs"));
    // Pages are numbered 1 to 4, so a page's tab index is its number minus 1.
    for (int page = 1; page <= 4; ++page)
        m_tabs->addTab(buildPage(page), ProgramSettingsPageTitle(page));
    // The keypad page keeps its settings but is not offered.
    m_tabs->setTabVisible(3, false);

    auto makeButton = [this](const QString& caption, const QString& hint, const QIcon& icon) {
        auto* b = new QPushButton(caption, this);
        b->setToolTip(hint);
        b->setStatusTip(hint);
        b->setIcon(icon);
        // No button takes Enter on focus, so Enter always reaches Accept, the one default button.
        b->setAutoDefault(false);
        return b;
    };
    // The program's own icons: the platform's help icon is a red lifebuoy that reads as an error.
    const QIcon back(QStringLiteral(":/icons/back.svg"));
    m_back = makeButton(QStringLiteral("&Page"), QStringLiteral("Go to previous page"), back);
    m_back->setObjectName(QStringLiteral("BackStepButton"));
    // The Next icon is the Back arrow rendered at 32x32 and mirrored horizontally, so one icon
    // file serves both buttons.
    const QPixmap backPixmap = back.pixmap(32, 32);
    m_next = makeButton(QStringLiteral("P&age"), QStringLiteral("Go to the next page"),
                        QIcon(backPixmap.transformed(QTransform().scale(-1, 1))));
    m_next->setObjectName(QStringLiteral("NextStepButton"));
    // Right-to-left places the icon after the caption.
    m_next->setLayoutDirection(Qt::RightToLeft); // the arrow points where the button goes
    m_help = makeButton(QStringLiteral("&Help"), QStringLiteral("Get Help!"), QIcon(QStringLiteral(":/icons/help.svg")));
    m_help->setObjectName(QStringLiteral("HelpButton"));
    m_cancel = makeButton(QStringLiteral("&Cancel"), QStringLiteral("Discard changes"), QIcon());
    m_cancel->setObjectName(QStringLiteral("CancelSetup"));
    m_accept = makeButton(QStringLiteral("Accep&t"), QStringLiteral("Accept drive setup"), QIcon());
    m_accept->setObjectName(QStringLiteral("SaveSetup"));
    m_accept->setDefault(true);
    connect(m_back, &QPushButton::clicked, this, &TPSetup::BackStepButtonClick);
    connect(m_next, &QPushButton::clicked, this, &TPSetup::NextStepButtonClick);
    connect(m_help, &QPushButton::clicked, this, &TPSetup::HelpClick);
    connect(m_cancel, &QPushButton::clicked, this, &TPSetup::CancelSetupClick);
    connect(m_accept, &QPushButton::clicked, this, &TPSetup::SaveSetupClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_help);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_accept);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(12, 12, 12, 10);
    v->addWidget(m_tabs, 1);
    v->addSpacing(6);
    v->addLayout(buttons);

    // Creation reads every setting into the program-wide flags.
    m_form.FormCreate();
    m_nodeField->setText(m_form.nodeText());
    loadBoxes();
    m_tabs->setCurrentIndex(0);
}

QWidget* TPSetup::buildPage(int page)
{
    auto* w = new QWidget(m_tabs);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(7);
    auto heading = [w](const QString& text, const QString& name) {
        auto* l = new QLabel(text, w);
        l->setObjectName(name);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    // The first page holds two subjects; each gets its heading.
    if (page == 1)
        v->addWidget(heading(QStringLiteral("ZRV Software"), QStringLiteral("SoftwareHeading")));
    // Boxes appear in the order of the descriptor list, and only the descriptors of this page are
    // kept.
    for (const ProgramSettingDescriptor& d : ProgramSettingDescriptors()) {
        if (d.page != page)
            continue;
        auto* b = new QCheckBox(d.caption, w);
        b->setObjectName(d.control);
        if (!d.hint.isEmpty()) {
            b->setToolTip(d.hint);
            b->setStatusTip(d.hint);
        }
        // The value name is copied into the slot, so each box reports its own setting to
        // boxClicked.
        const QString value = d.setting.KeyName;
        connect(b, &QCheckBox::clicked, this, [this, b, value] { boxClicked(b, value); });
        m_boxes.insert(value, b);
        v->addWidget(b);
    }
    if (page == 1) {
        v->addSpacing(10);
        v->addWidget(heading(QStringLiteral("Network"), QStringLiteral("NetworkHeading")));
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(QStringLiteral("Maximum Number of Nodes to Scan:"), w);
        m_nodeField = new QLineEdit(w);
        m_nodeField->setObjectName(QStringLiteral("SCANNODE"));
        // Digits, "-" and "." only, as typed or pasted; the range is applied on leaving.
        m_nodeField->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-.0-9]*")), m_nodeField));
        m_nodeField->setMaxLength(6);
        // Six characters at the width of "0" each, plus 16 pixels for the frame and margins.
        m_nodeField->setFixedWidth(m_nodeField->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
        m_nodeField->setAlignment(Qt::AlignRight);
        // The filter catches focus loss as a second route to SCANNODEExit besides editingFinished.
        m_nodeField->installEventFilter(this);
        connect(m_nodeField, &QLineEdit::editingFinished, this, &TPSetup::SCANNODEExit);
        label->setBuddy(m_nodeField);
        row->addWidget(label);
        row->addWidget(m_nodeField);
        row->addStretch(1);
        v->addLayout(row);
    } else if (page == 2) {
        v->addSpacing(10);
        m_checkForUpdates = new QCheckBox(QStringLiteral("Check for updates"), w);
        m_checkForUpdates->setObjectName(QStringLiteral("CheckForUpdates"));
        m_checkForUpdates->setToolTip(QStringLiteral("Check if program update is available on the update server"));
        v->addWidget(m_checkForUpdates);
        m_proxyLink = new QLabel(QStringLiteral("<a href=\"proxy\">Use Proxy Server</a>"), w);
        m_proxyLink->setObjectName(QStringLiteral("URL"));
        m_proxyLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(m_proxyLink, &QLabel::linkActivated, this, &TPSetup::URLClick);
        v->addWidget(m_proxyLink);
    }
    v->addStretch(1);
    return w;
}

QCheckBox* TPSetup::box(const QString& name) const
{
    // Either name is mapped to its descriptor first, then looked up by KeyName. The result is null
    // for an unknown name and for a setting that has no box.
    const ProgramSettingDescriptor* d = FindProgramSetting(name);
    return d ? m_boxes.value(d->setting.KeyName) : nullptr;
}

bool TPSetup::execute()
{
    // Cleared first, so an answer from an earlier showing is never reported for this one.
    m_modelSelectionRequested = false;
    return exec() == QDialog::Accepted;
}

void TPSetup::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, as when a minimised window is restored. Only
    // a show the program requests reloads the controls, so restoring the window keeps edits in
    // progress.
    if (!e->spontaneous()) {
        m_form.FormShow();
        loadBoxes();
        m_nodeField->setText(m_form.nodeText());
        m_checkForUpdates->setChecked(checkForUpdateFlag());
    }
}

void TPSetup::loadBoxes()
{
    for (auto it = m_boxes.constBegin(); it != m_boxes.constEnd(); ++it) {
        const QSignalBlocker block(it.value());
        // setChecked emits no clicked signal, so loading only mirrors the form and sends nothing
        // back to it.
        it.value()->setChecked(m_form.box(it.key()));
    }
}

void TPSetup::boxClicked(QCheckBox* b, const QString& valueName)
{
    // The form may refuse the tick (a password not given); the box then shows that.
    const bool state = m_form.setBox(valueName, b->isChecked());
    // For example, if the password for a guarded box is cancelled, setBox returns false and the
    // just-ticked box is unticked again.
    if (state != b->isChecked()) {
        const QSignalBlocker block(b);
        b->setChecked(state);
    }
}

bool TPSetup::eventFilter(QObject* watched, QEvent* event)
{
    // The event is passed on to the base class, so the field still handles its own focus loss.
    if (watched == m_nodeField && event->type() == QEvent::FocusOut)
        SCANNODEExit();
    return QDialog::eventFilter(watched, event);
}

void TPSetup::SCANNODEExit()
{
    m_form.setNodeText(m_nodeField->text());
    m_form.SCANNODEExit();
    // The text is rewritten only when the form changed it, so an unchanged field keeps its cursor
    // and undo history.
    if (m_nodeField->text() != m_form.nodeText())
        m_nodeField->setText(m_form.nodeText());
}

void TPSetup::NextStepButtonClick()
{
    // The index wraps over the shown tabs: Next from index 2 gives (2 + 1) % 3 = 0, and Back from
    // 0 gives (0 + 3 - 1) % 3 = 2.
    const int next = (m_tabs->currentIndex() + 1) % kShownPages;
    m_tabs->setCurrentIndex(next);
}

void TPSetup::BackStepButtonClick()
{
    const int previous = (m_tabs->currentIndex() + kShownPages - 1) % kShownPages;
    m_tabs->setCurrentIndex(previous);
}

void TPSetup::HelpClick() { HelpViewer::showTopic(QStringLiteral("Program_Setup")); }

void TPSetup::SaveSetupClick()
{
    // Accepting leaves the node field the way a click elsewhere does.
    SCANNODEExit();
    // The update flag is stored apart from the form, and only on Accept. Cancel leaves it
    // untouched.
    setCheckForUpdateFlag(m_checkForUpdates->isChecked());
    // The form's save returns whether the user asked to select the model afterwards.
    m_modelSelectionRequested = m_form.SaveSetupClick();
    // Reloaded, so that the boxes show what the form kept.
    loadBoxes();
    accept();
}

void TPSetup::CancelSetupClick()
{
    m_form.CancelSetupClick();
    reject();
}

void TPSetup::URLClick()
{
    // Without the update wiring, the link only reports that it is not available.
    if (!m_update.showProxySettings) {
        m_prompter.information(QStringLiteral("Use Proxy Server") + kNotAvailableSuffix);
        return;
    }
    m_update.showProxySettings();
    // The box is read again in case the proxy page changed the flag.
    m_checkForUpdates->setChecked(checkForUpdateFlag());
}

bool TPSetup::checkForUpdateFlag() const
{
    // The update's own hook wins. Otherwise the flag is read from the settings file under the
    // setup key.
    if (m_update.checkForUpdateFlag)
        return m_update.checkForUpdateFlag();
    const TReg reg(kSetupKeyPath, m_settingsFile);
    return reg.ReadBoolean(kUpdateNotificationSection, kUpdateNotificationSetting);
}

void TPSetup::setCheckForUpdateFlag(bool on)
{
    if (m_update.setCheckForUpdateFlag) {
        m_update.setCheckForUpdateFlag(on);
        return;
    }
    TReg reg(kSetupKeyPath, m_settingsFile);
    // Written straight to the settings file when no setter hook is present.
    reg.WriteBoolean(kUpdateNotificationSection, kUpdateNotificationSetting, on);
}

} // namespace zrv
