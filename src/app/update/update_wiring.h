#pragma once
// The automatic update in the main window: "Check for updates", the "Update Available" panel,
// the check after the first show, and the program settings' "Check for updates" box and "Use
// Proxy Server" link.
//
// UpdateWiring::install(window) after ShellWiring::install; the window owns the result.
#include "update_client.h"

#include <QObject>
#include <memory>

namespace zrv {

class TMainForm;
class TUpdateAvailableDialog;

// A verified package goes to the desktop (xdg-open through QDesktopServices): the package
// installer for a .deb, the file manager for a folder. Nothing is run by the program itself.
class DesktopPackageInstaller : public update::PackageInstaller {
public:
    bool openPackage(const QString& path) override;
    bool showFolder(const QString& folder) override;
};

class UpdateWiring : public QObject {
    Q_OBJECT
public:
    // The first-start key of this program version's notice.
    static inline const QString kStartKey = QStringLiteral("ZRV1");

    // settingsFile empty: the user's settings file. secrets/installer null: the system keyring and
    // the desktop.
    static UpdateWiring* install(TMainForm& window, const QString& settingsFile = QString(),
                                 update::SecretStore* secrets = nullptr, update::PackageInstaller* installer = nullptr,
                                 const QList<QByteArray>& keys = {});
    static UpdateWiring* of(TMainForm& window);

    TUpdateAvailableDialog* dialog() const { return m_dialog; }
    // Initialises the window once (the settings, the update folder's address).
    void ensureInitialized();
    // The start-up check; the window runs it a moment after its first show.
    void startupCheck();

private:
    UpdateWiring(TMainForm& window, const QString& settingsFile, update::SecretStore* secrets,
                 update::PackageInstaller* installer, const QList<QByteArray>& keys);

    TMainForm& m_window;
    QString m_settingsFile;
    std::unique_ptr<update::SecretStore> m_ownSecrets;
    std::unique_ptr<update::PackageInstaller> m_ownInstaller;
    TUpdateAvailableDialog* m_dialog = nullptr;
};

} // namespace zrv
