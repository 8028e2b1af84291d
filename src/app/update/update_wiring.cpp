/*
 * Ties the automatic update into the main window by creating one update dialog per window and
 * routing the window's update commands, its start-up check hook and the program settings' update
 * controls to it. The dialog stays uninitialized until one of these paths first needs it;
 * ensureInitialized then reads the update server address from the settings file. A secret store or
 * package installer that is not supplied is created here and owned by this object. The dialog's
 * update-available signal and the start-up check both report to the window's update panel.
 */
#include "update_wiring.h"

#include "main_window.h"
#include "program_setup_window.h"
#include "project.h"
#include "release_keys.h"
#include "shell_wiring.h"
#include "update_dialog.h"

#include <QDesktopServices>
#include <QUrl>

namespace zrv {

// Hands the local file path to the desktop as a file URL; the result is whether the desktop
// accepted it.
bool DesktopPackageInstaller::openPackage(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Opens the folder the same way, so the desktop's file manager shows it.
bool DesktopPackageInstaller::showFolder(const QString& folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// Installing twice on one window returns the first instance, so there is never more than one
// dialog or set of command bindings per window.
UpdateWiring* UpdateWiring::install(TMainForm& window, const QString& settingsFile, update::SecretStore* secrets,
                                    update::PackageInstaller* installer, const QList<QByteArray>& keys)
{
    if (UpdateWiring* existing = of(window))
        return existing;
    return new UpdateWiring(window, settingsFile, secrets, installer, keys);
}

UpdateWiring* UpdateWiring::of(TMainForm& window)
{
    // Only direct children are searched; the constructor makes the window this object's parent, so
    // that is where it is found.
    return window.findChild<UpdateWiring*>(QString(), Qt::FindDirectChildrenOnly);
}

UpdateWiring::UpdateWiring(TMainForm& window, const QString& settingsFile, update::SecretStore* secrets,
                           update::PackageInstaller* installer, const QList<QByteArray>& keys)
    : QObject(&window), m_window(window), m_settingsFile(settingsFile)
{
    setObjectName(QStringLiteral("UpdateWiring"));
    // With no secret store supplied, one is created and owned here; the dialog receives a
    // reference, so it stays valid for this object's lifetime.
    if (!secrets) {
        m_ownSecrets = std::make_unique<update::KeychainSecretStore>();
        secrets = m_ownSecrets.get();
    }
    if (!installer) {
        m_ownInstaller = std::make_unique<DesktopPackageInstaller>();
        installer = m_ownInstaller.get();
    }
    m_dialog = new TUpdateAvailableDialog(window.prompter(), *secrets, *installer,
                                          keys.isEmpty() ? update::kReleasePublicKeys : keys, settingsFile, &window);
    connect(m_dialog, &TUpdateAvailableDialog::updateAvailableChanged, &window, &TMainForm::setUpdateAvailable);

    // Both update commands share this handler, so whichever is used first initializes the dialog.
    const auto show = [this] {
        ensureInitialized();
        m_dialog->ShowUpdateDialog(kProgramTitle);
    };
    window.setCommand(Cmd::CheckForUpdates, show);
    window.setCommand(Cmd::UpdateSoftware, show);
    window.hooks().startUpdateCheck = [this] { startupCheck(); };

    // The settings hooks are set only when ShellWiring is already installed and has program
    // properties; installing before ShellWiring leaves those controls unwired.
    if (ShellWiring* shell = ShellWiring::of(window)) {
        if (TPSetup* setup = shell->programProperties()) {
            TPSetup::UpdateHooks hooks;
            hooks.checkForUpdateFlag = [this] {
                ensureInitialized();
                return m_dialog->checkForUpdateFlag();
            };
            hooks.setCheckForUpdateFlag = [this](bool on) {
                ensureInitialized();
                m_dialog->AUU_CheckForUpdateFlag(on);
            };
            hooks.showProxySettings = [this] {
                ensureInitialized();
                m_dialog->ShowProxySettingDialog();
            };
            setup->setUpdateHooks(std::move(hooks));
        }
    }
}

void UpdateWiring::ensureInitialized()
{
    // Runs at most once: once the dialog reports it is initialized, later calls return at once.
    if (m_dialog->initialized())
        return;
    // The update folder is a setting with one built-in default; no credentials are built in.
    TReg reg(kSetupKeyPath, m_settingsFile.isEmpty() ? TReg::defaultFileName() : m_settingsFile);
    QString url = reg.ReadString(update::kServerSection, update::kServerUrl).trimmed();
    // A blank or whitespace-only setting falls back to the default update server.
    if (url.isEmpty())
        url = update::kDefaultUpdateServer;
    m_dialog->initializeAU(kSetupKeyPath, kProgramTitle, kStartKey, url);
}

void UpdateWiring::startupCheck()
{
    ensureInitialized();
    // The callback passes the check's result to the window, which shows or hides its update panel.
    m_dialog->CheckForUpdateAuto(true, [this](bool available) { m_window.setUpdateAvailable(available); });
}

} // namespace zrv
