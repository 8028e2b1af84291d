/*
 * Runs the automatic update dialog: a stack of pages driven by an UpdateClient that checks a
 * release manifest, downloads the chosen files and verifies them. Each check goes through
 * startCheck, which holds one checkFinished connection at a time. When that connection fires, it
 * records the newest release and the available flag, then calls the caller's continuation. The
 * interactive path moves from the check page through available, what's new, files and download to
 * finish. There, RestartNowClick verifies again and hands on a single .deb or shows the folder.
 * Proxy and notification choices are stored through m_settings, and failures end the run through
 * runError and endRun.
 */
#include "update_dialog.h"
#include "window_geometry.h"

#include "busy_counter.h"
#include "project.h"
#include "work_folder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QSignalBlocker>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace zrv {

using namespace update;

namespace {
// Bold page heading at 1.25 times the label's font size, so 10 pt becomes 12.5 pt.
QLabel* title(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    l->setFont(f);
    return l;
}

QLabel* para(const QString& text, QWidget* parent, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// The object name is what button() looks up later, for example "CheckNow" or "FilesNext".
QPushButton* makeButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setMinimumWidth(110);
    return b;
}

QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    // The leading stretch right-aligns the buttons in the order given.
    row->addStretch(1);
    for (QPushButton* b : buttons)
        row->addWidget(b);
    return row;
}

// The package installer takes a Debian package; anything else is installed from its folder.
bool isDebianPackage(const QString& path)
{
    // The match ignores case, so "update.DEB" also counts as a package.
    return path.endsWith(QStringLiteral(".deb"), Qt::CaseInsensitive);
}
} // namespace

// ---------------------------------------------------------------------------------------------
TUpdateAvailableDialog::TUpdateAvailableDialog(Prompter& prompter, SecretStore& secrets, PackageInstaller& installer,
                                               const QList<QByteArray>& keys, const QString& settingsFile,
                                               QWidget* parent)
    : QDialog(parent), m_prompter(prompter), m_settings(secrets, settingsFile), m_installer(installer),
      m_client(new UpdateClient(kProgramVersion, keys, this))
{
    setObjectName(QStringLiteral("TUpdateAvailableDialog"));
    setWindowTitle(QStringLiteral("Automatic Update"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_pages = new QStackedWidget(this);
    // Pages are added in index order, so each page's stack index equals the enum value that
    // showPage takes. UnusedPage yields an empty widget that keeps this numbering.
    for (int i = 0; i < PageCount; ++i)
        m_pages->addWidget(buildPage(i));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(18, 16, 18, 14);
    v->addWidget(m_pages);
    fitOnScreen(this, QSize(600, 400));

    // Given to the client only for interactive checks (see startCheck). A cancelled prompt yields
    // an empty password.
    m_askPassword = [this] {
        bool ok = false;
        const QString pw = QInputDialog::getText(
            this, QStringLiteral("Proxy Password"),
            QStringLiteral("Password of the proxy user \"%1\":").arg(m_proxy.user), QLineEdit::Password, QString(), &ok);
        return ok ? pw : QString();
    };

    // Each new file resets the bar to 0..100 and shows its place as "index of count".
    connect(m_client, &UpdateClient::fileStarted, this, [this](int index, int count, const QString& name) {
        m_activeFile->setText(QStringLiteral("Downloading ") + QFileInfo(name).fileName());
        m_numberOfFiles->setText(QStringLiteral("%1 of %2").arg(index).arg(count));
        m_progress->setRange(0, 100);
        m_progress->setValue(0);
    });
    connect(m_client, &UpdateClient::fileProgress, this, [this](qint64 received, qint64 total) {
        // The bar counts per mille so that files above 2 GB fit an int.
        m_progress->setRange(0, 1000);
        // For example, 3 GB received of 4 GB gives 750. A total of zero or less shows the bar
        // full.
        m_progress->setValue(total > 0 ? static_cast<int>(received * 1000 / total) : 1000);
    });
    connect(m_client, &UpdateClient::downloadFinished, this, &TUpdateAvailableDialog::downloadFinished);
}

TUpdateAvailableDialog::~TUpdateAvailableDialog() = default;

// Each page's member widgets are created only in its own case. Since the constructor builds every
// page, all of them exist once it returns.
QWidget* TUpdateAvailableDialog::buildPage(int index)
{
    auto* w = new QWidget(m_pages);
    w->setObjectName(QStringLiteral("Page%1").arg(index));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    switch (index) {
    case NoticePage: {
        v->addWidget(title(QStringLiteral("Automatic Update Notification"), w));
        v->addWidget(para(QStringLiteral("This software has a built-in automatic update function that can automatically "
                                         "notify you when a new update becomes available for download."), w));
        v->addSpacing(6);
        m_notifyYes = new QRadioButton(
            QStringLiteral("Yes, I would like to enable the automatic update notification (recommended)."), w);
        m_notifyNo = new QRadioButton(QStringLiteral("No, I would like to check for updates manually (See info below)."), w);
        m_notifyYes->setObjectName(QStringLiteral("NotifyYes"));
        m_notifyNo->setObjectName(QStringLiteral("NotifyNo"));
        auto* group = new QButtonGroup(w);
        group->addButton(m_notifyYes);
        group->addButton(m_notifyNo);
        // Yes mirrors its state into both startup check boxes. Choosing No unchecks Yes, so the
        // same handler clears them.
        connect(m_notifyYes, &QRadioButton::toggled, this, [this](bool on) { setStartupBoxes(on); });
        v->addWidget(m_notifyYes);
        v->addWidget(m_notifyNo);
        v->addSpacing(8);
        v->addWidget(para(QStringLiteral("How to check for automatic updates manually:"), w, true));
        v->addWidget(para(QStringLiteral("Select \"Check for updates\" located under the help menu in the main window."), w));
        v->addSpacing(6);
        v->addWidget(para(QStringLiteral("Important Note:"), w, true));
        v->addWidget(para(QStringLiteral("In order for the automatic update notification to work properly you must grant "
                                         "this software access to the internet when using any type of firewall or "
                                         "internet security software."), w));
        v->addStretch(1);
        auto* close = makeButton(QStringLiteral("&Close"), QStringLiteral("NoticeClose"), w);
        auto* proxy = makeButton(QStringLiteral("&Proxy Settings"), QStringLiteral("NoticeProxy"), w);
        connect(close, &QPushButton::clicked, this, &TUpdateAvailableDialog::CloseNoticeClick);
        connect(proxy, &QPushButton::clicked, this, &TUpdateAvailableDialog::ProxySettingsClick);
        v->addLayout(buttonRow({proxy, close}));
        break;
    }
    case CheckPage: {
        v->addWidget(title(QStringLiteral("Would you like to check for updates now?"), w));
        v->addSpacing(10);
        m_status = para(updtext::MightBeAvailable, w);
        m_status->setObjectName(QStringLiteral("Status"));
        v->addWidget(m_status);
        v->addSpacing(10);
        m_startupCheck = new QCheckBox(QStringLiteral("Check for updates on startup of this program (recommended)."), w);
        m_startupCheck->setObjectName(QStringLiteral("StartupCheck1"));
        // Connected to clicked rather than toggled, so setStartupBoxes' setChecked calls do not
        // loop back into AUU_CheckForUpdateFlag.
        connect(m_startupCheck, &QCheckBox::clicked, this, [this](bool on) { AUU_CheckForUpdateFlag(on); });
        v->addWidget(m_startupCheck);
        v->addSpacing(10);
        v->addWidget(para(QStringLiteral("Without internet: copy a release folder (the update manifest, its signature and "
                                         "its files) to this computer, for example from a USB stick, and choose "
                                         "\"Install from file...\". It is checked the same way as a download."), w));
        v->addStretch(1);
        auto* check = makeButton(QStringLiteral("&Check Now"), QStringLiteral("CheckNow"), w);
        auto* fromFile = makeButton(QStringLiteral("&Install from file..."), QStringLiteral("InstallFromFile"), w);
        auto* cancel = makeButton(QStringLiteral("&Cancel"), QStringLiteral("CheckCancel"), w);
        auto* proxy = makeButton(QStringLiteral("&Proxy Settings"), QStringLiteral("CheckProxy"), w);
        check->setDefault(true);
        connect(check, &QPushButton::clicked, this, &TUpdateAvailableDialog::CheckNowClick);
        connect(fromFile, &QPushButton::clicked, this, &TUpdateAvailableDialog::InstallFromFileClick);
        connect(cancel, &QPushButton::clicked, this, &TUpdateAvailableDialog::reject);
        connect(proxy, &QPushButton::clicked, this, &TUpdateAvailableDialog::ProxySettingsClick);
        // The resulting row order is Proxy, Install from file, stretch, Check Now, Cancel.
        auto* row = buttonRow({check, cancel});
        row->insertWidget(0, proxy);
        row->insertWidget(1, fromFile);
        v->addLayout(row);
        break;
    }
    case AvailablePage: {
        v->addWidget(title(QStringLiteral("Updates are available!"), w));
        m_releaseLabel = para(QString(), w);
        m_releaseLabel->setObjectName(QStringLiteral("Release"));
        v->addWidget(m_releaseLabel);
        v->addSpacing(8);
        v->addWidget(para(QStringLiteral("Click 'Update Now' button to start the update process"), w));
        v->addSpacing(8);
        v->addWidget(para(QStringLiteral("The update process will display the following steps:"), w));
        const char* steps[] = {"What's new in this update", "License Agreement", "Files available for update",
                               "Download files", "Finalize Update"};
        for (int i = 0; i < 5; ++i) {
            auto* l = para(QStringLiteral("    %1   %2").arg(i + 1).arg(QString::fromLatin1(steps[i])), w);
            v->addWidget(l);
        }
        v->addStretch(1);
        auto* now = makeButton(QStringLiteral("&Update Now"), QStringLiteral("UpdateNow"), w);
        auto* cancel = makeButton(QStringLiteral("&Cancel"), QStringLiteral("AvailableCancel"), w);
        now->setDefault(true);
        connect(now, &QPushButton::clicked, this, &TUpdateAvailableDialog::UpdateNowClick);
        connect(cancel, &QPushButton::clicked, this, &TUpdateAvailableDialog::reject);
        v->addLayout(buttonRow({now, cancel}));
        break;
    }
    case WhatsNewPage: {
        v->addWidget(title(QStringLiteral("What's new in this update"), w));
        m_whatsNew = new QTextBrowser(w);
        m_whatsNew->setObjectName(QStringLiteral("WhatsNew"));
        v->addWidget(m_whatsNew, 1);
        auto* next = makeButton(QStringLiteral("&Next"), QStringLiteral("WhatsNewNext"), w);
        auto* cancel = makeButton(QStringLiteral("&Cancel"), QStringLiteral("WhatsNewCancel"), w);
        connect(next, &QPushButton::clicked, this, [this] { showPage(FilesPage); });
        connect(cancel, &QPushButton::clicked, this, &TUpdateAvailableDialog::reject);
        v->addLayout(buttonRow({next, cancel}));
        break;
    }
    case UnusedPage:
        break;
    case FilesPage: {
        v->addWidget(title(QStringLiteral("Files available for update"), w));
        v->addWidget(para(QStringLiteral("Select files to update then press Next to start update process"), w));
        m_files = new QListWidget(w);
        m_files->setObjectName(QStringLiteral("Files"));
        connect(m_files, &QListWidget::itemChanged, this, &TUpdateAvailableDialog::filesSelectionChanged);
        v->addWidget(m_files, 1);
        m_fileCount = para(QString(), w);
        m_fileCount->setObjectName(QStringLiteral("FileCount"));
        v->addWidget(m_fileCount);
        auto* next = makeButton(QStringLiteral("&Next"), QStringLiteral("FilesNext"), w);
        auto* cancel = makeButton(QStringLiteral("&Cancel"), QStringLiteral("FilesCancel"), w);
        connect(next, &QPushButton::clicked, this, &TUpdateAvailableDialog::FilesNextClick);
        // Cancelling file selection marks the run aborted, stops the client and closes the dialog
        // through endRun.
        connect(cancel, &QPushButton::clicked, this, [this] {
            m_boolAbortAutoUpdate = true;
            m_client->cancel();
            endRun();
        });
        v->addLayout(buttonRow({next, cancel}));
        break;
    }
    case DownloadPage: {
        v->addWidget(title(QStringLiteral("Downloading files from update server..."), w));
        v->addSpacing(10);
        auto* form = new QFormLayout;
        m_activeFile = new QLabel(w);
        m_activeFile->setObjectName(QStringLiteral("ActiveFile"));
        m_numberOfFiles = new QLabel(w);
        m_numberOfFiles->setObjectName(QStringLiteral("NumberOfFiles"));
        form->addRow(QStringLiteral("Active file: "), m_activeFile);
        form->addRow(QStringLiteral("Number of files: "), m_numberOfFiles);
        v->addLayout(form);
        m_progress = new QProgressBar(w);
        m_progress->setObjectName(QStringLiteral("Progress"));
        v->addWidget(m_progress);
        v->addSpacing(8);
        v->addWidget(para(QStringLiteral("The automatic update will abort if the connection is lost for more than 20 sec."), w));
        v->addStretch(1);
        auto* abort = makeButton(QStringLiteral("&Abort Update"), QStringLiteral("AbortUpdate"), w);
        connect(abort, &QPushButton::clicked, this, &TUpdateAvailableDialog::AbortUpdateClick);
        v->addLayout(buttonRow({abort}));
        break;
    }
    case FinishPage: {
        v->addWidget(title(QStringLiteral("Download completed."), w));
        v->addSpacing(8);
        v->addWidget(para(QStringLiteral("Click the 'Restart Now' button to install the update and restart your program."), w));
        v->addSpacing(8);
        m_finishNote = para(QString(), w);
        m_finishNote->setObjectName(QStringLiteral("FinishNote"));
        m_finishNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(m_finishNote);
        v->addStretch(1);
        auto* restart = makeButton(QStringLiteral("&Restart Now"), QStringLiteral("RestartNow"), w);
        auto* cancel = makeButton(QStringLiteral("&Cancel"), QStringLiteral("FinishCancel"), w);
        restart->setDefault(true);
        connect(restart, &QPushButton::clicked, this, &TUpdateAvailableDialog::RestartNowClick);
        connect(cancel, &QPushButton::clicked, this, &TUpdateAvailableDialog::reject);
        v->addLayout(buttonRow({restart, cancel}));
        break;
    }
    case ProxyPage: {
        v->addWidget(title(QStringLiteral("Proxy Settings"), w));
        v->addSpacing(6);
        m_useProxy = new QCheckBox(QStringLiteral("Use Proxy Server"), w);
        m_useProxy->setObjectName(QStringLiteral("UseProxy"));
        v->addWidget(m_useProxy);
        auto* form = new QFormLayout;
        m_proxyAddress = new QLineEdit(w);
        m_proxyAddress->setObjectName(QStringLiteral("ProxyAddress"));
        m_proxyPort = new QLineEdit(QString::number(kDefaultProxyPort), w);
        m_proxyPort->setObjectName(QStringLiteral("ProxyPort"));
        // The validator limits typing; AcceptProxyClick checks the range again.
        m_proxyPort->setValidator(new QIntValidator(1, 65535, m_proxyPort));
        m_proxyPort->setMaximumWidth(90);
        m_proxyUser = new QLineEdit(w);
        m_proxyUser->setObjectName(QStringLiteral("ProxyUser"));
        m_proxyPassword = new QLineEdit(w);
        m_proxyPassword->setObjectName(QStringLiteral("ProxyPassword"));
        m_proxyPassword->setEchoMode(QLineEdit::Password);
        form->addRow(QStringLiteral("Address:"), m_proxyAddress);
        form->addRow(QStringLiteral("Port:"), m_proxyPort);
        form->addRow(QStringLiteral("User name:"), m_proxyUser);
        form->addRow(QStringLiteral("Password:"), m_proxyPassword);
        v->addLayout(form);
        m_keyringNote = para(QString(), w);
        m_keyringNote->setObjectName(QStringLiteral("KeyringNote"));
        v->addWidget(m_keyringNote);
        v->addSpacing(8);
        m_startupProxy = new QCheckBox(QStringLiteral("Check for updates on startup of this program (recommended)."), w);
        m_startupProxy->setObjectName(QStringLiteral("StartupCheck8"));
        connect(m_startupProxy, &QCheckBox::clicked, this, [this](bool on) { AUU_CheckForUpdateFlag(on); });
        v->addWidget(m_startupProxy);
        v->addStretch(1);
        auto* accept = makeButton(QStringLiteral("&Accept"), QStringLiteral("ProxyAccept"), w);
        auto* cancel = makeButton(QStringLiteral("&Cancel"), QStringLiteral("ProxyCancel"), w);
        connect(accept, &QPushButton::clicked, this, &TUpdateAvailableDialog::AcceptProxyClick);
        connect(cancel, &QPushButton::clicked, this, &TUpdateAvailableDialog::CancelProxyClick);
        v->addLayout(buttonRow({accept, cancel}));
        break;
    }
    default:
        break;
    }
    return w;
}

QPushButton* TUpdateAvailableDialog::button(const QString& objectName) const
{
    // Looks the button up by object name; gives null when no such button exists.
    return findChild<QPushButton*>(objectName);
}

int TUpdateAvailableDialog::currentPage() const { return m_pages->currentIndex(); }
QWidget* TUpdateAvailableDialog::page(int index) const { return m_pages->widget(index); }

void TUpdateAvailableDialog::showPage(int index)
{
    m_pages->setCurrentIndex(index);
}

// ---------------------------------------------------------------------------------------------
void TUpdateAvailableDialog::initializeAU(const QString& rgpUpdate, const QString& programName,
                                          const QString& startKey, const QString& updateFolderUrl)
{
    // All four values are required. If any is empty the dialog stays uninitialized, and every
    // check entry point then reports NotInitialized. Only the server user name is set here; the
    // password is fetched in startCheck.
    if (rgpUpdate.isEmpty() || programName.isEmpty() || startKey.isEmpty() || updateFolderUrl.isEmpty()) {
        m_AuInitialized = false;
        return;
    }
    m_AuInitialized = true;
    m_rgp = rgpUpdate;
    m_AU_strProgramName = programName;
    m_AU_StartKey = startKey;
    m_updateFolder = updateFolderUrl;
    m_client->setServerCredentials(m_settings.serverUser(), QString());
    m_intProxyReturnPage = 0;
    loadProxySettings(false);
    loadNotificationSetting();
}

void TUpdateAvailableDialog::loadNotificationSetting()
{
    AUU_CheckForUpdateFlag(m_settings.notificationEnabled());
    // A start key differing from the stored one counts as a first start, so a new start key brings
    // the notice page back once.
    m_AuFirstTimeStart = m_settings.firstTimeStartId() != m_AU_StartKey;
}

void TUpdateAvailableDialog::AUU_CheckForUpdateFlag(bool on)
{
    m_boolAutoUpdateNotificationEnabled = on;
    (on ? m_notifyYes : m_notifyNo)->setChecked(true);
    setStartupBoxes(on);
    m_settings.setNotificationEnabled(on);
}

void TUpdateAvailableDialog::setStartupBoxes(bool on)
{
    m_startupCheck->setChecked(on);
    m_startupProxy->setChecked(on);
}

// Stores the radio choice and the start key as seen, so the notice page does not appear again
// until the key changes.
void TUpdateAvailableDialog::CloseNoticeClick()
{
    const bool on = m_notifyYes->isChecked();
    m_boolAutoUpdateNotificationEnabled = on;
    m_settings.setNotificationEnabled(on);
    m_settings.setFirstTimeStartId(m_AU_StartKey);
    m_AuFirstTimeStart = false;
    accept();
}

void TUpdateAvailableDialog::loadProxySettings(bool forPage)
{
    // loadProxy fills m_keyringAvailable. The values go into the fields and the keyring note, and
    // passOnProxy hands them to the client at once.
    m_proxy = m_settings.loadProxy(forPage, &m_keyringAvailable);
    m_useProxy->setChecked(m_proxy.use);
    m_proxyAddress->setText(m_proxy.address);
    m_proxyPort->setText(QString::number(m_proxy.port));
    m_proxyUser->setText(m_proxy.user);
    m_proxyPassword->setText(m_proxy.password);
    m_keyringNote->setText(
        m_keyringAvailable
            ? QStringLiteral("The password is kept in the system keyring, not in the settings file.")
            : QStringLiteral("No system keyring answers: the password is not stored. It is asked for when the proxy "
                             "needs it."));
    passOnProxy();
}

void TUpdateAvailableDialog::passOnProxy()
{
    m_client->setProxy(m_proxy);
}

void TUpdateAvailableDialog::ProxySettingsClick()
{
    m_intProxyReturnPage = currentPage();
    loadProxySettings(true);
    showPage(ProxyPage);
}

void TUpdateAvailableDialog::AcceptProxyClick()
{
    ProxySettings p;
    p.use = m_useProxy->isChecked();
    p.address = m_proxyAddress->text().trimmed();
    bool ok = false;
    // A non-number or an out-of-range port falls back to kDefaultProxyPort.
    p.port = m_proxyPort->text().toInt(&ok);
    if (!ok || p.port < 1 || p.port > 65535)
        p.port = kDefaultProxyPort;
    p.user = m_proxyUser->text();
    p.password = m_proxyPassword->text();
    // Using a proxy with no address keeps the page open with a warning, and nothing is stored.
    if (p.use && p.address.isEmpty()) {
        m_prompter.warning(QStringLiteral("Please enter the address of the proxy server."));
        return;
    }
    // The proxy is used even when the password could not be stored: m_proxy keeps it for this
    // session.
    const bool stored = m_settings.saveProxy(p);
    m_proxy = p;
    passOnProxy();
    if (!stored)
        m_prompter.information(QStringLiteral("No system keyring answers, so the proxy password is not stored. It is "
                                              "kept until the program ends and asked for again after that."));
    CancelProxyClick();
}

void TUpdateAvailableDialog::CancelProxyClick()
{
    // A return page of -1 means the dialog was opened just for the proxy settings
    // (ShowProxySettingDialog), so leaving the page closes the dialog.
    if (m_intProxyReturnPage < 0) {
        accept();
        return;
    }
    showPage(m_intProxyReturnPage);
}

// ---------------------------------------------------------------------------------------------
void TUpdateAvailableDialog::setUpdateAvailable(bool on)
{
    // The signal is emitted only on an actual change.
    if (m_boolUpdateAvailable == on)
        return;
    m_boolUpdateAvailable = on;
    Q_EMIT updateAvailableChanged(on);
}

// A silent check gets no password asker, so it never opens a prompt. Dialogs stay suppressed until
// the check finishes, and done receives the client's result code.
void TUpdateAvailableDialog::startCheck(const QUrl& source, bool silent, std::function<void(int)> done)
{
    m_boolSuppressDialogs = true;
    m_boolSuppressError = silent;
    m_boolAbortAutoUpdate = false;
    m_client->setSource(source);
    m_client->setPasswordAsker(silent ? std::function<QString()>() : m_askPassword);
    // A server that wants a login has its user name in the settings and its password in the
    // keyring; the keyring is asked only then.
    const QString serverUser = m_settings.serverUser();
    m_client->setServerCredentials(serverUser, serverUser.isEmpty() ? QString() : m_settings.serverPassword());
    m_client->setNewestSeen(m_settings.newestRelease());
    // A check started while another runs replaces it.
    disconnect(m_checkConnection);
    m_checkConnection = connect(m_client, &UpdateClient::checkFinished, this, [this, done](int code) {
        // Disconnected at once, so a later checkFinished from another run cannot call this done
        // again.
        disconnect(m_checkConnection);
        // Remembered, so that an older release replayed later is not offered again.
        m_settings.raiseNewestRelease(m_client->newestSeen());
        m_boolSuppressDialogs = false;
        m_boolSuppressError = false;
        setUpdateAvailable(m_client->updateAvailable());
        if (done)
            done(code);
    });
    m_client->check();
}

void TUpdateAvailableDialog::CheckForUpdateAuto(bool force, std::function<void(bool)> done)
{
    if (!m_AuInitialized) {
        m_prompter.error(updtext::NotInitialized);
        if (done)
            done(false);
        return;
    }
    // ShowUpdateDialog runs the dialog modally, so a first start's notice is answered before the
    // notification flag below is read.
    if (m_AuFirstTimeStart)
        ShowUpdateDialog(QString());
    // With the notification off nothing at all goes to the server: the user chose to check by
    // hand.
    Q_UNUSED(force);
    if (!m_boolAutoUpdateNotificationEnabled) {
        if (done)
            done(false);
        return;
    }
    loadProxySettings(false);
    // A silent check. done receives true only if the notification is still on and an update was
    // found.
    startCheck(QUrl(m_updateFolder), true, [this, done](int) {
        const bool available = m_boolAutoUpdateNotificationEnabled && m_client->updateAvailable();
        if (done)
            done(available);
    });
}

void TUpdateAvailableDialog::CheckForUpdate(bool showInfo, std::function<void(bool)> done)
{
    if (!m_AuInitialized) {
        m_prompter.error(updtext::NotInitialized);
        if (done)
            done(false);
        return;
    }
    loadProxySettings(false);
    m_status->setText(updtext::Checking);
    // An error code goes to runError. A found update sets the status. Otherwise, unless the run
    // was aborted, the status is reset and, with showInfo, a "no update" message is shown. done
    // receives the availability in every case.
    startCheck(QUrl(m_updateFolder), false, [this, showInfo, done](int code) {
        if (code != kNoUpdateError) {
            runError(code);
        } else if (m_client->updateAvailable()) {
            m_status->setText(updtext::UpdateAvailable);
        } else if (!m_boolAbortAutoUpdate) {
            m_status->setText(updtext::MightBeAvailable);
            if (showInfo)
                m_prompter.information(updtext::NoUpdate);
        }
        if (done)
            done(m_client->updateAvailable());
    });
}

void TUpdateAvailableDialog::CheckNowClick()
{
    if (!m_AuInitialized) {
        m_prompter.error(updtext::NotInitialized);
        return;
    }
    // Both buttons stay disabled while the check runs. The done callback, reject or closeEvent
    // enables them again.
    button(QStringLiteral("CheckNow"))->setEnabled(false);
    button(QStringLiteral("InstallFromFile"))->setEnabled(false);
    CheckForUpdate(true, [this](bool available) {
        resetCheckButtons();
        if (available)
            afterInteractiveCheck(kNoUpdateError, false);
    });
}

void TUpdateAvailableDialog::InstallFromFileClick()
{
    FileDialogRequest r;
    r.caption = QStringLiteral("Install from file");
    r.filter = QStringLiteral("Update manifest (") + kManifestFileName + u')';
    const QString path = m_prompter.openFileName(r);
    if (path.isEmpty())
        return;
    // Checked before anything opens it: a FIFO would block the window for good.
    if (!IsRegularFile(path)) {
        m_prompter.error(updtext::NotARegularFile.arg(QDir::toNativeSeparators(path), kManifestFileName));
        return;
    }
    // The manifest's folder, as a file URL ending in '/', becomes the source, so the check reads
    // the manifest and its files from beside it.
    const QString folder = QFileInfo(path).absolutePath();
    m_status->setText(updtext::Checking);
    startCheck(QUrl::fromLocalFile(folder + u'/'), false, [this](int code) {
        if (code != kNoUpdateError) {
            runError(code);
            return;
        }
        if (m_client->updateAvailable()) {
            afterInteractiveCheck(code, true);
        } else {
            m_status->setText(updtext::MightBeAvailable);
            m_prompter.information(updtext::NoUpdate);
        }
    });
}

void TUpdateAvailableDialog::afterInteractiveCheck(int, bool fromFile)
{
    const UpdateManifest& m = m_client->manifest();
    m_status->setText(updtext::UpdateAvailable);
    // Shows the offered version, its date in the locale's short format and the running version,
    // plus the source folder when the update came from a file.
    m_releaseLabel->setText(QStringLiteral("Version %1 of %2 (you have %3)%4")
                                .arg(m.version, QLocale().toString(m.date, QLocale::ShortFormat), kProgramVersion,
                                     fromFile ? QStringLiteral(", from ") + QDir::toNativeSeparators(m_client->source().toLocalFile())
                                              : QString()));
    showPage(AvailablePage);
}

void TUpdateAvailableDialog::ShowUpdateDialog(const QString& caption)
{
    // Page choice in order: the notice on a first start, the available page when a known update is
    // still offered, otherwise the check page.
    if (m_AuFirstTimeStart)
        showPage(NoticePage);
    else if (m_boolUpdateAvailable && m_client->updateAvailable()) {
        afterInteractiveCheck(kNoUpdateError, m_client->source().isLocalFile());
    } else
        showPage(CheckPage);
    m_status->setText(m_boolUpdateAvailable ? updtext::UpdateAvailable : updtext::MightBeAvailable);
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Check for Update") : caption + QStringLiteral(" - Check for Update"));
    setStartupBoxes(m_boolAutoUpdateNotificationEnabled);
    // Resets the -1 that ShowProxySettingDialog may have left, so the proxy page later returns to
    // a page instead of closing the dialog.
    m_intProxyReturnPage = 0;
    const BusyScope busy;
    exec();
}

void TUpdateAvailableDialog::ShowProxySettingDialog()
{
    loadProxySettings(true);
    setStartupBoxes(m_boolAutoUpdateNotificationEnabled);
    // -1 makes Accept or Cancel on the proxy page close the dialog (see CancelProxyClick).
    m_intProxyReturnPage = -1;
    setWindowTitle(QStringLiteral("Automatic Update"));
    showPage(ProxyPage);
    const BusyScope busy;
    exec();
}

// ---------------------------------------------------------------------------------------------
void TUpdateAvailableDialog::UpdateNowClick()
{
    if (!m_client->updateAvailable())
        return;
    m_boolAbortAutoUpdate = false;
    const UpdateManifest& m = m_client->manifest();
    m_whatsNew->setPlainText(m.whatsNew);
    {
        // Blocked so itemChanged does not recount for each added item; filesSelectionChanged runs
        // once afterwards.
        const QSignalBlocker block(m_files);
        m_files->clear();
        for (const UpdateFile& f : m.files) {
            auto* item = new QListWidgetItem(
                QStringLiteral("%1    (%2)").arg(f.name, QLocale().formattedDataSize(f.size)), m_files);
            // The plain file name is kept in UserRole because the shown text also carries the
            // size. Every file starts checked.
            item->setData(Qt::UserRole, f.name);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
    }
    filesSelectionChanged();
    showPage(WhatsNewPage);
}

void TUpdateAvailableDialog::filesSelectionChanged()
{
    int checked = 0;
    for (int i = 0; i < m_files->count(); ++i)
        if (m_files->item(i)->checkState() == Qt::Checked)
            ++checked;
    m_fileCount->setText(QStringLiteral("%1 of %2 files selected").arg(checked).arg(m_files->count()));
    // Next is enabled only while at least one file is checked.
    button(QStringLiteral("FilesNext"))->setEnabled(checked > 0);
}

void TUpdateAvailableDialog::FilesNextClick()
{
    QStringList selected;
    for (int i = 0; i < m_files->count(); ++i)
        if (m_files->item(i)->checkState() == Qt::Checked)
            selected << m_files->item(i)->data(Qt::UserRole).toString();
    if (selected.isEmpty())
        return;
    // The pair names a selected file and the file it needs; the selection is refused until both
    // are chosen or the first is dropped.
    if (const auto missing = missingRequirement(m_client->manifest(), selected)) {
        m_prompter.warning(QStringLiteral("\"%1\" cannot be installed without \"%2\": the installation would not be "
                                          "consistent.\r\rSelect both files, or leave out \"%1\".")
                               .arg(missing->first, missing->second));
        return;
    }
    qint64 needed = 0, available = 0;
    // A shortfall stops before any download starts and reports the needed and available space.
    if (m_client->freeSpaceShortfall(selected, &needed, &available)) {
        m_prompter.warning(updtext::NoSpace.arg(QDir::toNativeSeparators(m_client->downloadFolder()),
                                                QLocale().formattedDataSize(needed),
                                                QLocale().formattedDataSize(available)));
        return;
    }
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_activeFile->clear();
    m_numberOfFiles->clear();
    showPage(DownloadPage);
    // The available page's Cancel stays disabled during the download. downloadFinished or endRun
    // enables it again.
    button(QStringLiteral("AvailableCancel"))->setEnabled(false);
    m_client->download(selected);
}

void TUpdateAvailableDialog::downloadFinished(int code)
{
    button(QStringLiteral("AvailableCancel"))->setEnabled(true);
    if (code != kNoUpdateError) {
        runError(code);
        return;
    }
    const QStringList files = m_client->downloadedFiles();
    const QString folder = QDir::toNativeSeparators(m_client->downloadFolder());
    QStringList packages;
    for (const QString& f : files)
        if (isDebianPackage(f))
            packages << f;
    // The note depends on exactly one .deb being among the downloaded files, the same rule
    // RestartNowClick applies.
    m_finishNote->setText(
        packages.size() == 1
            ? QStringLiteral("Every file matched the signed release. \"Restart Now\" opens the package \"%1\" in the "
                             "system's package installer; the files are in \"%2\".")
                  .arg(QFileInfo(packages.first()).fileName(), folder)
            : QStringLiteral("Every file matched the signed release. \"Restart Now\" shows the folder \"%1\" that "
                             "holds them, to install from there.")
                  .arg(folder));
    showPage(FinishPage);
}

void TUpdateAvailableDialog::RestartNowClick()
{
    // Hashed again just before anything is handed on: a file changed (or swapped for a link)
    // since the download goes nowhere.
    for (const QString& f : m_client->downloadedFiles()) {
        QString why;
        // Any file failing verification stops the whole hand-over with an error, and the dialog
        // closes.
        if (!m_client->verifyDownloaded(f, &why)) {
            m_prompter.error(updtext::NoLongerVerified.arg(why));
            accept();
            return;
        }
    }
    QStringList packages;
    for (const QString& f : m_client->downloadedFiles())
        if (isDebianPackage(f))
            packages << f;
    const QString folder = m_client->downloadFolder();
    // A single package that the installer opens is handed over. Zero or several packages, or an
    // openPackage failure, show the folder instead.
    if (packages.size() == 1 && m_installer.openPackage(packages.first())) {
        m_prompter.information(
            QStringLiteral("The verified package \"%1\" has been handed to the system's package installer.\r\rFinish the "
                           "installation there, then start %2 again.")
                .arg(QDir::toNativeSeparators(packages.first()), m_AU_strProgramName));
    } else {
        m_installer.showFolder(folder);
        m_prompter.information(QStringLiteral("The verified update files are in \"%1\".\r\rInstall them from there, then "
                                              "start %2 again.")
                                   .arg(QDir::toNativeSeparators(folder), m_AU_strProgramName));
    }
    accept();
}

void TUpdateAvailableDialog::AbortUpdateClick()
{
    // The confirmation defaults to Cancel; anything but Yes keeps the download running.
    if (m_prompter.message(MsgKind::Confirmation, updtext::AbortQuestion, mbYes | mbCancel, mbCancel) != mbYes)
        return;
    m_boolAbortAutoUpdate = true;
    // Suppresses the error report that the cancelled client may produce.
    m_boolSuppressError = true;
    m_client->cancel();
    endRun();
}

void TUpdateAvailableDialog::runError(int code)
{
    // Silent and aborted runs report nothing, and codes without text are ignored. Setting the
    // abort flag means only the first error of a run is shown.
    if (m_boolSuppressError)
        return;
    const QString text = updateErrorText(code);
    if (text.isEmpty() || m_boolAbortAutoUpdate)
        return;
    m_boolAbortAutoUpdate = true;
    m_client->cancel();
    m_prompter.error(updtext::AbortedPrefix + text + QStringLiteral("\r\r") + updtext::AbortedAdvice);
    endRun();
}

void TUpdateAvailableDialog::endRun()
{
    button(QStringLiteral("AvailableCancel"))->setEnabled(true);
    // Clears the suppression set by AbortUpdateClick. The dialog is rejected only if it is
    // showing.
    m_boolSuppressError = false;
    if (isVisible())
        reject();
}

void TUpdateAvailableDialog::resetCheckButtons()
{
    button(QStringLiteral("CheckNow"))->setEnabled(true);
    button(QStringLiteral("InstallFromFile"))->setEnabled(true);
}

void TUpdateAvailableDialog::reject()
{
    m_client->cancel();
    // Drops a running check's continuation, so its done callback is not called after the dialog
    // closes.
    disconnect(m_checkConnection);
    resetCheckButtons();
    QDialog::reject();
}

void TUpdateAvailableDialog::closeEvent(QCloseEvent* e)
{
    // Closing the window does the same cleanup as reject.
    m_client->cancel();
    disconnect(m_checkConnection);
    resetCheckButtons();
    QDialog::closeEvent(e);
}

} // namespace zrv
