#pragma once
// "Project Information" (TUserInformation): project name, user name and up to 20 information
// lines, editable or read-only; and "Backup Parameters" (TBackupView), the offer of a backup
// after going online.
#include "project_information.h"
#include "project_state.h"
#include "prompter.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zrv {

// Why the fields cannot be stored as they are, or empty. The parameter file keeps 80
// characters of an information line, and a line that reads as one of its section names would
// end the information when the file is read back.
QString ProjectInformationProblem(const ProjectInformation& info);

class TUserInformation : public QDialog {
    Q_OBJECT
public:
    explicit TUserInformation(Prompter& prompter, QWidget* parent = nullptr);

    // Shows the project's information. Editable: "&Accept" stores the fields (the first 20
    // lines), "&Cancel" keeps the project as it was; read-only: only "&Close", which stores
    // them unchanged. True when accepted (read-only: closed with "&Close").
    bool execute(ProjectState& state, bool readOnly);

    bool isReadOnly() const { return m_readOnly; }
    QLineEdit* projectNameField() const { return m_projectName; }
    QLineEdit* userNameField() const { return m_userName; }
    QPlainTextEdit* informationMemo() const { return m_memo; }
    QLabel* lineCounter() const { return m_counter; }
    QPushButton* acceptButton() const { return m_accept; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* closeButton() const { return m_close; }

    // The fields as they stand.
    ProjectInformation fields() const;

private:
    void AcceptClick();
    void updateCounter();

    Prompter& m_prompter;
    bool m_readOnly = false;
    QLineEdit* m_projectName = nullptr;
    QLineEdit* m_userName = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QLabel* m_counter = nullptr;
    QPushButton* m_accept = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_close = nullptr;
};

// "Report Information" (TUserInformation2): free text the monitor and trend reports print under
// "Information". Editable: "&Accept" keeps the text, "&Cancel" marks the dialog cancelled and
// keeps the old one; read-only: only "&Close".
class TUserInformation2 : public QDialog {
    Q_OBJECT
public:
    explicit TUserInformation2(QWidget* parent = nullptr);

    // Shows lines; true unless cancelled, *lines then holds the memo's lines.
    bool execute(QStringList* lines, bool readOnly);
    bool cancelled() const { return m_cancelled; }

    QPlainTextEdit* informationMemo() const { return m_memo; }
    QPushButton* acceptButton() const { return m_accept; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* closeButton() const { return m_close; }

private:
    bool m_cancelled = false;
    QPlainTextEdit* m_memo = nullptr;
    QPushButton* m_accept = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_close = nullptr;
};

class TBackupView : public QDialog {
    Q_OBJECT
public:
    explicit TBackupView(QWidget* parent = nullptr);

    // Offers the backup once (a window of its own each time); true when "&Yes" was chosen.
    static bool offerBackup(QWidget* parent);

    QPushButton* yesButton() const { return m_yes; }
    QPushButton* noButton() const { return m_no; }

private:
    QPushButton* m_yes = nullptr;
    QPushButton* m_no = nullptr;
};

} // namespace zrv
