#pragma once
// The Prompter of zrv-cli: messages go to the error stream; a question is answered "yes" only
// when the user said so with --yes, otherwise it is answered "no" and remembered, so that the
// command can fail with the question's text. File dialogs return the paths the command took
// from its arguments.
#include "project.h"
#include "prompter.h"

#include <QTextStream>
#include <memory>

namespace zrv::cli {

class ConsolePrompter : public Prompter {
public:
    ConsolePrompter(QTextStream& err, bool assumeYes) : m_err(err), m_assumeYes(assumeYes) {}

    MsgButton message(MsgKind kind, const QString& text, MsgButtons buttons, MsgButton defaultButton = mbNone) override;
    QString openFileName(const FileDialogRequest& request) override;
    QString saveFileName(const FileDialogRequest& request) override;

    // The answers of the next open and save dialogs (each used once).
    void setOpenFileName(const QString& path) { m_open = path; }
    void setSaveFileName(const QString& path) { m_save = path; }

    // A question was answered "no" because --yes was not given; its text.
    bool refused() const { return !m_refused.isEmpty(); }
    const QString& refusedText() const { return m_refused; }
    // Messages shown as errors.
    int errorCount() const { return m_errors; }

    // After a failed step: when a question was answered "no" for want of --yes, says which
    // ("zrv-cli: " + what + ": \"...\" was answered no (--yes answers yes)").
    void explainRefusal(const char* what) const;

    // "\r" line breaks of the program's texts as console lines.
    static QString consoleText(const QString& text);

private:
    QTextStream& m_err;
    bool m_assumeYes;
    QString m_open, m_save, m_refused;
    int m_errors = 0;
};

// A project opened from a parameter file as the program's command line opens one, custom mode as
// given; nothing after saying why (a refused question names itself).
std::unique_ptr<Project> OpenFileProject(const QString& path, bool custom, ConsolePrompter& prompter);

} // namespace zrv::cli
