#pragma once
// A Prompter for tests: answers from a script and records every text it was shown.
#include "prompter.h"

#include <QString>
#include <deque>
#include <vector>

namespace zrv::test {

struct RecordedMessage {
    MsgKind kind;
    QString text;
    MsgButtons buttons;
    MsgButton defaultButton = mbNone; // the button Enter presses
};

class ScriptedPrompter : public Prompter {
public:
    // Answers are used in order; when the script runs out the first offered button of
    // Ok, Yes, Retry is chosen and unexpected() turns true.
    void answer(MsgButton b) { m_answers.push_back(b); }
    void answerOpen(const QString& path) { m_open.push_back(path); }
    void answerSave(const QString& path) { m_save.push_back(path); }

    MsgButton message(MsgKind kind, const QString& text, MsgButtons buttons, MsgButton defaultButton) override;
    QString openFileName(const FileDialogRequest& request) override;
    QString saveFileName(const FileDialogRequest& request) override;

    std::vector<RecordedMessage> messages;
    std::vector<FileDialogRequest> dialogs;
    QStringList texts() const;
    bool unexpected() const { return m_unexpected; }
    bool scriptUsed() const { return m_answers.empty() && m_open.empty() && m_save.empty(); }

private:
    std::deque<MsgButton> m_answers;
    std::deque<QString> m_open, m_save;
    bool m_unexpected = false;
};

} // namespace zrv::test
