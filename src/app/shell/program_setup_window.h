#pragma once
// "Program Properties" (TPSetup) over ProgramSettingsForm, and the password dialog (TPasswordDlg)
// that guards "Factory mode" and "Custom mode".
#include "access_password.h"
#include "program_settings.h"

#include <QDialog>
#include <QHash>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace zrv {

class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    TPasswordDlg(PasswordSet set, Prompter& prompter, const QString& settingsFile = QString(),
                 QWidget* parent = nullptr);

    // Shows a password dialog of the set modally; true when one of its passwords was given.
    static bool AskAccessPassword(PasswordSet set, Prompter& prompter, const QString& settingsFile, QWidget* parent);

    bool passwordAccepted() const { return m_logic.accepted(); }
    QLineEdit* passwordField() const { return m_password; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void OkClick();

    PasswordDialogLogic m_logic;
    QLineEdit* m_password = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

class TPSetup : public QDialog {
    Q_OBJECT
public:
    // The automatic update's check-for-update flag and proxy page (set by the update wiring).
    // Without them the flag is the value the update keeps in the settings (section
    // "AutomaticUpdate\UpdateNotification"), and "Use Proxy Server" says it is not available.
    struct UpdateHooks {
        std::function<bool()> checkForUpdateFlag;
        std::function<void(bool)> setCheckForUpdateFlag;
        std::function<void()> showProxySettings;
    };

    // Creating the window reads every program setting into flags. settingsFile empty: the
    // user's settings file.
    TPSetup(ProgramFlags& flags, Prompter& prompter, const QString& settingsFile = QString(), QWidget* parent = nullptr);

    void setUpdateHooks(UpdateHooks hooks) { m_update = std::move(hooks); }
    // How a guarded box asks its password; the password dialog unless replaced.
    void setPasswordAsker(ProgramSettingsForm::PasswordAsker asker) { m_askPassword = std::move(asker); }

    // Shows the window modally. True when it was closed with "&Accept".
    bool execute();
    // "&Accept" was answered Yes to the question about selecting the model after a change of
    // "Standard software".
    bool modelSelectionRequested() const { return m_modelSelectionRequested; }

    ProgramSettingsForm& form() { return m_form; }
    QTabWidget* tabs() const { return m_tabs; }
    // The box of a value name ("L1A") or control name ("L1"); null for settings without one.
    QCheckBox* box(const QString& name) const;
    QLineEdit* nodeField() const { return m_nodeField; }
    QCheckBox* checkForUpdatesBox() const { return m_checkForUpdates; }
    QLabel* proxyLink() const { return m_proxyLink; }
    QPushButton* nextPageButton() const { return m_next; }
    QPushButton* previousPageButton() const { return m_back; }
    QPushButton* helpButton() const { return m_help; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* acceptButton() const { return m_accept; }
    // Pages whose tabs are shown (the "Keypad Control" page is not).
    static constexpr int kShownPages = 3;

    void NextStepButtonClick();
    void BackStepButtonClick();
    void HelpClick();
    void SaveSetupClick();
    void CancelSetupClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPage(int page);
    void loadBoxes();
    void boxClicked(QCheckBox* b, const QString& valueName);
    void SCANNODEExit();
    void URLClick();
    bool checkForUpdateFlag() const;
    void setCheckForUpdateFlag(bool on);

    Prompter& m_prompter;
    QString m_settingsFile;
    ProgramSettingsForm::PasswordAsker m_askPassword;
    ProgramSettingsForm m_form;
    UpdateHooks m_update;
    bool m_modelSelectionRequested = false;

    QTabWidget* m_tabs = nullptr;
    QHash<QString, QCheckBox*> m_boxes; // by value name
    QLineEdit* m_nodeField = nullptr;
    QCheckBox* m_checkForUpdates = nullptr;
    QLabel* m_proxyLink = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_accept = nullptr;
};

// Where the automatic update keeps its check-for-update flag (under the setup key).
inline const QString kUpdateNotificationSection = QStringLiteral("AutomaticUpdate\\UpdateNotification");
inline const TKeyValueSettings_Boolean kUpdateNotificationSetting{true, QStringLiteral("UpdateNotification")};

} // namespace zrv
