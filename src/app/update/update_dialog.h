#pragma once
// "Automatic Update" (TUpdateAvailableDialog): the first-start notice, the check, the pages of an
// update run, the proxy page; over the updater of src/update.
//
// An update run: check (signed manifest) -> "Updates are available!" -> what's new -> the files
// to take -> download (each file checked against the manifest) -> "Restart Now", which hands a
// verified package to the desktop's installer or shows the folder. The program never runs what
// it downloaded.
#include "prompter.h"
#include "update_client.h"
#include "update_settings.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTextBrowser;

namespace zrv {

class TUpdateAvailableDialog : public QDialog {
    Q_OBJECT
public:
    enum Page {
        NoticePage = 0, CheckPage = 1, AvailablePage = 2, WhatsNewPage = 3, UnusedPage = 4,
        FilesPage = 5, DownloadPage = 6, FinishPage = 7, ProxyPage = 8, PageCount = 9
    };
    enum PageAnswer { Waiting = 0, Next = 1, Cancel = 2 };

    // settingsFile empty: the user's settings file. keys: the trusted release keys.
    TUpdateAvailableDialog(Prompter& prompter, update::SecretStore& secrets, update::PackageInstaller& installer,
                           const QList<QByteArray>& keys, const QString& settingsFile = QString(),
                           QWidget* parent = nullptr);
    ~TUpdateAvailableDialog() override;

    // The settings key, the program's name, the first-start key and the update folder's address;
    // all must be given. Loads the notification and proxy settings.
    void initializeAU(const QString& rgpUpdate, const QString& programName, const QString& startKey,
                      const QString& updateFolderUrl);
    bool initialized() const { return m_AuInitialized; }

    // The start-up check, in the background: the first-start notice first; then, only with the
    // notification on, a silent check. done(true) when a newer release is offered.
    void CheckForUpdateAuto(bool force, std::function<void(bool)> done);
    // A check from the program; with showInfo the "no update" information is shown.
    void CheckForUpdate(bool showInfo, std::function<void(bool)> done = {});
    // Shows the window modally (notice, "Updates are available!" or the check page).
    void ShowUpdateDialog(const QString& caption);
    // Shows the proxy page modally; "&Accept" and "&Cancel" close the window.
    void ShowProxySettingDialog();
    void AUU_CheckForUpdateFlag(bool on);
    bool checkForUpdateFlag() const { return m_boolAutoUpdateNotificationEnabled; }
    bool updateAvailable() const { return m_boolUpdateAvailable; }
    bool firstTimeStart() const { return m_AuFirstTimeStart; }

    // Asked for the proxy password when the proxy wants one the keyring does not hold; the
    // default asks in a small dialog.
    void setPasswordAsker(std::function<QString()> asker) { m_askPassword = std::move(asker); }
    update::UpdateClient& client() { return *m_client; }

    int currentPage() const;
    QWidget* page(int index) const;

    // Controls, for the wiring and the tests.
    QPushButton* button(const QString& objectName) const;
    QRadioButton* notifyYes() const { return m_notifyYes; }
    QRadioButton* notifyNo() const { return m_notifyNo; }
    QCheckBox* startupBox(int page) const { return page == ProxyPage ? m_startupProxy : m_startupCheck; }
    QLabel* statusLabel() const { return m_status; }
    QTextBrowser* whatsNew() const { return m_whatsNew; }
    QListWidget* fileList() const { return m_files; }
    QLabel* fileCountLabel() const { return m_fileCount; }
    QLabel* activeFileLabel() const { return m_activeFile; }
    QProgressBar* progressBar() const { return m_progress; }
    QCheckBox* useProxyBox() const { return m_useProxy; }
    QLineEdit* proxyAddress() const { return m_proxyAddress; }
    QLineEdit* proxyPort() const { return m_proxyPort; }
    QLineEdit* proxyUser() const { return m_proxyUser; }
    QLineEdit* proxyPassword() const { return m_proxyPassword; }
    QLabel* keyringNote() const { return m_keyringNote; }

    // The buttons' handlers.
    void CloseNoticeClick();
    void ProxySettingsClick();
    void CheckNowClick();
    void InstallFromFileClick();
    void UpdateNowClick();
    void AcceptProxyClick();
    void CancelProxyClick();
    void AbortUpdateClick();
    void RestartNowClick();
    // Closing without finishing: stops whatever runs.
    void reject() override;

Q_SIGNALS:
    void updateAvailableChanged(bool available);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QWidget* buildPage(int index);
    void showPage(int index);
    void loadNotificationSetting();
    void loadProxySettings(bool forPage);
    void passOnProxy();
    void setStartupBoxes(bool on);
    void setUpdateAvailable(bool on);
    void startCheck(const QUrl& source, bool silent, std::function<void(int)> done);
    void afterInteractiveCheck(int code, bool fromFile);
    void filesSelectionChanged();
    void FilesNextClick();
    void downloadFinished(int code);
    void runError(int code);
    void endRun();
    void resetCheckButtons();

    Prompter& m_prompter;
    update::UpdateSettingsStore m_settings;
    update::PackageInstaller& m_installer;
    update::UpdateClient* m_client = nullptr;
    std::function<QString()> m_askPassword;

    bool m_AuInitialized = false;
    QString m_AU_strProgramName;
    QString m_AU_StartKey;
    QString m_rgp;
    QString m_updateFolder;
    bool m_AuFirstTimeStart = false;
    bool m_boolAutoUpdateNotificationEnabled = true;
    bool m_boolUpdateAvailable = false;
    bool m_boolSuppressDialogs = false;
    bool m_boolSuppressError = false;
    bool m_boolAbortAutoUpdate = false;
    int m_intProxyReturnPage = 0;
    update::ProxySettings m_proxy;
    bool m_keyringAvailable = true;
    QMetaObject::Connection m_checkConnection;

    QStackedWidget* m_pages = nullptr;
    QRadioButton* m_notifyYes = nullptr;
    QRadioButton* m_notifyNo = nullptr;
    QCheckBox* m_startupCheck = nullptr;
    QCheckBox* m_startupProxy = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_releaseLabel = nullptr;
    QTextBrowser* m_whatsNew = nullptr;
    QListWidget* m_files = nullptr;
    QLabel* m_fileCount = nullptr;
    QLabel* m_activeFile = nullptr;
    QLabel* m_numberOfFiles = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_finishNote = nullptr;
    QCheckBox* m_useProxy = nullptr;
    QLineEdit* m_proxyAddress = nullptr;
    QLineEdit* m_proxyPort = nullptr;
    QLineEdit* m_proxyUser = nullptr;
    QLineEdit* m_proxyPassword = nullptr;
    QLabel* m_keyringNote = nullptr;
};

// Texts of the window that the wiring and the tests share.
namespace updtext {
inline const QString NotInitialized = QStringLiteral("Automatic Update Not Initialized!");
inline const QString NoUpdate =
    QStringLiteral("No update available, you are currently using the most recent version of this software.");
inline const QString MightBeAvailable = QStringLiteral("Updates might be available for this software.");
inline const QString Checking = QStringLiteral("Checking for updates...");
inline const QString UpdateAvailable = QStringLiteral("Update Available");
inline const QString AbortedPrefix = QStringLiteral("Update aborted : ");
inline const QString AbortedAdvice = QStringLiteral("Please check your connection or retry at a later time.");
inline const QString AbortQuestion = QStringLiteral("Abort update process?");
// Texts of this program where the update component had none.
inline const QString NotARegularFile =
    QStringLiteral("\"%1\" is not a regular file.\r\rChoose the update manifest (%2) of a release folder.");
inline const QString NoSpace = QStringLiteral(
    "There is not enough free space in \"%1\" for the update: %2 are needed, %3 are free.\r\rFree some space, or "
    "leave out files you do not need.");
inline const QString NoLongerVerified = QStringLiteral(
    "The downloaded update is not installed: %1.\r\rPlease check for updates again.");
} // namespace updtext

} // namespace zrv
