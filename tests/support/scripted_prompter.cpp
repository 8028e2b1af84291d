/*
 * Records each message and file-dialog request, then answers from the queued script: message()
 * pops the next scripted button, and each file dialog pops its next path or returns an empty
 * string once its queue is empty.
 */
#include "scripted_prompter.h"

namespace zrv::test {

MsgButton ScriptedPrompter::message(MsgKind kind, const QString& text, MsgButtons buttons, MsgButton defaultButton)
{
    messages.push_back({kind, text, buttons, defaultButton});
    if (!m_answers.empty()) {
        const MsgButton b = m_answers.front();
        m_answers.pop_front();
        return b;
    }
    // A plain Ok prompt leaves nothing to decide, so only other button sets mark the run
    // unexpected.
    if (buttons != mbOk)
        m_unexpected = true;
    for (MsgButton b : {mbOk, mbYes, mbRetry})
        if (buttons & b)
            return b;
    // Reached when none of Ok, Yes or Retry was offered, for example a No/Cancel prompt.
    return mbNone;
}

QString ScriptedPrompter::openFileName(const FileDialogRequest& request)
{
    dialogs.push_back(request);
    if (m_open.empty())
        return {};
    QString p = m_open.front();
    m_open.pop_front();
    return p;
}

QString ScriptedPrompter::saveFileName(const FileDialogRequest& request)
{
    dialogs.push_back(request);
    if (m_save.empty())
        return {};
    QString p = m_save.front();
    m_save.pop_front();
    return p;
}

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const auto& m : messages)
        out << m.text;
    return out;
}

} // namespace zrv::test
