/*
 * Puts the Prompter interface on the console. message prints each text with a label to the error
 * stream and counts the errors that are not questions. It answers a question from the --yes
 * setting and keeps the first refused question, which explainRefusal names after a failed step.
 * Each file dialog returns a path set beforehand, once. OpenFileProject builds a project in the
 * given custom mode and opens a parameter file into it.
 */
#include "console_prompter.h"

#include "parameter_file_commands.h"

namespace zrv::cli {

void ConsolePrompter::explainRefusal(const char* what) const
{
    if (refused())
        m_err << "zrv-cli: " << what << ": \"" << consoleText(m_refused) << "\" was answered no (--yes answers yes)\n";
}

QString ConsolePrompter::consoleText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    return t;
}

MsgButton ConsolePrompter::message(MsgKind kind, const QString& text, MsgButtons buttons, MsgButton)
{
    static const char* const labels[] = {"error", "warning", "information", "question"};
    // A message is a question when any button besides OK is offered; OK|Cancel, for example, is a
    // question.
    const bool question = (buttons & ~(mbOk)) != 0;
    // Labels are indexed by the value of MsgKind.
    const char* label = question ? "question" : labels[static_cast<int>(kind)];
    m_err << label << ": " << consoleText(text) << "\n";
    if (kind == MsgKind::Error && !question)
        ++m_errors;
    if (!question)
        return mbOk;
    if (m_assumeYes) {
        // With --yes the first of Yes, OK or Retry that is offered is chosen.
        for (MsgButton b : {mbYes, mbOk, mbRetry})
            if (buttons & b) {
                m_err << "  (answered yes: --yes)\n";
                m_err.flush();
                return b;
            }
    }
    // Only the first refused question is kept, so explainRefusal names the earliest one.
    if (m_refused.isEmpty())
        m_refused = text;
    m_err.flush();
    // Otherwise the first of No, Cancel, Abort or Ignore that is offered, or mbNone when none is
    // offered.
    for (MsgButton b : {mbNo, mbCancel, mbAbort, mbIgnore})
        if (buttons & b)
            return b;
    return mbNone;
}

QString ConsolePrompter::openFileName(const FileDialogRequest&)
{
    QString p = m_open;
    // Cleared, so a second open dialog gets an empty path.
    m_open.clear();
    return p;
}

QString ConsolePrompter::saveFileName(const FileDialogRequest&)
{
    QString p = m_save;
    m_save.clear();
    return p;
}

std::unique_ptr<Project> OpenFileProject(const QString& path, bool custom, ConsolePrompter& prompter)
{
    ProgramFlags flags;
    flags.CustomMode = custom;
    auto project = std::make_unique<Project>(flags);
    project->applyFlags(flags);
    ParameterFileHooks hooks;
    ParameterFileCommands commands(*project, prompter, hooks);
    if (!commands.OpenParameterFile(path, OpenOrigin::CommandLine)) {
        // Names the refused question, if there was one, before returning nullptr.
        prompter.explainRefusal("not opened");
        return nullptr;
    }
    return project;
}

} // namespace zrv::cli
