#pragma once
// The rows of the forms that edit parameters (the page editor and the start-up wizard): a value
// box or a pick list beside its title and units. A value box takes its keys by the catalogue's
// entry rules, one key at a time (the form's logic answers with KeyLock); a pick list is not
// picked by typing. The forms lay the rows out their own way and keep their own rules for when
// a box counts as left.
#include "page_editor.h"

#include <QChar>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;

namespace zrv {


// A value box named name, tagged with its row or field (property tag = value), its keys going
// through filter, its edits told to edited unless the form is filling it (syncing).
QLineEdit* NewValueBox(QWidget* parent, const QString& name, const char* tag, int value, QObject* filter,
                       const bool& syncing, std::function<void(const QString&)> edited);
// A pick list named name, tagged like a value box, a new choice told to picked unless syncing.
QComboBox* NewPickList(QWidget* parent, const QString& name, const char* tag, int value, QObject* filter,
                       const bool& syncing, std::function<void(int)> picked);

// Fills list with items unless it holds them already (refilling would close an open drop-down
// and lose the user's place); signals blocked.
void FillPickList(QComboBox* list, const std::vector<PickListItem>& items);

// What the entry rules answer to a key (the logic's KeyLock): the key to type (null: dropped),
// a text that replaces the box's first, and whether Enter ran the range check.
struct EntryRuleAnswer {
    QChar key;
    std::optional<QString> box;
    bool enter = false;
};

// A key press a pick list must not take: typing does not pick items, the arrows and the
// drop-down do.
bool TypingWouldPick(const QKeyEvent& event);

// A window of field rows over a logic that decides how it closes: Escape and the title bar's
// close ask the logic (cancelRequested), which closes the window through its own callback with
// closing set; every close ends with formClosed (the logic's FormClose).
class FieldForm : public QDialog {
public:
    using QDialog::QDialog;

protected:
    void reject() override
    {
        if (m_closing)
            QDialog::reject();
        else
            cancelRequested();
    }
    void done(int r) override
    {
        QDialog::done(r);
        formClosed();
    }
    virtual void cancelRequested() = 0;
    virtual void formClosed() = 0;
    // A key pressed in a value box: through the entry rules (rules: the logic's KeyLock for the
    // box's text and the key); true when the press is taken.
    bool valueBoxKey(QLineEdit* box, const QKeyEvent& event, const std::function<EntryRuleAnswer(QChar)>& rules,
                     const std::function<void(const QString&)>& edited);

    bool m_syncing = false; // the form fills its boxes: their edits are not the user's
    bool m_closing = false; // the logic is closing the window
};

} // namespace zrv
