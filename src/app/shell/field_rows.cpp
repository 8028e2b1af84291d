#include "field_rows.h"

#include "value_presentation.h"

#include <QKeyEvent>
#include <QSignalBlocker>

namespace zrv {

namespace {

// The key a value box hands to its entry rules: Enter and Backspace as the rules' own codes, a
// printable character typed without Ctrl, Alt or Meta; null for the keys the box keeps (cursor
// keys, Delete, shortcuts).
QChar EntryRuleKey(const QKeyEvent& k)
{
    if (k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter)
        return QChar(kEnterKey);
    if (k.key() == Qt::Key_Backspace)
        return QChar(kBackspaceKey);
    if (!k.text().isEmpty() && k.text()[0].isPrint()
        && !(k.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return k.text()[0];
    return {};
}

// Applies the rules' answer to the key pressed in box; true when the key press is taken.
bool ApplyEntryRules(QLineEdit* box, QChar key, const EntryRuleAnswer& answer, bool& syncing,
                     const std::function<void(const QString&)>& edited)
{
    if (answer.enter)
        return true; // the check ran; the form shows its result
    if (answer.box) {
        syncing = true;
        box->setText(*answer.box);
        syncing = false;
        edited(box->text());
    }
    if (answer.key.isNull())
        return true;
    if (answer.key == key)
        return false; // typed as it is
    box->insert(QString(answer.key));
    edited(box->text());
    return true;
}

} // namespace

QLineEdit* NewValueBox(QWidget* parent, const QString& name, const char* tag, int value, QObject* filter,
                       const bool& syncing, std::function<void(const QString&)> edited)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setProperty(tag, value);
    e->installEventFilter(filter);
    QObject::connect(e, &QLineEdit::textEdited, filter, [&syncing, edited = std::move(edited)](const QString& text) {
        if (!syncing)
            edited(text);
    });
    return e;
}

QComboBox* NewPickList(QWidget* parent, const QString& name, const char* tag, int value, QObject* filter,
                       const bool& syncing, std::function<void(int)> picked)
{
    auto* b = new QComboBox(parent);
    b->setObjectName(name);
    b->setProperty(tag, value);
    b->installEventFilter(filter);
    QObject::connect(b, &QComboBox::currentIndexChanged, filter, [&syncing, picked = std::move(picked)](int index) {
        if (!syncing)
            picked(index);
    });
    return b;
}

void FillPickList(QComboBox* list, const std::vector<PickListItem>& items)
{
    const QSignalBlocker block(list);
    bool same = list->count() == static_cast<int>(items.size());
    for (int k = 0; same && k < list->count(); ++k)
        same = list->itemText(k) == items[static_cast<std::size_t>(k)].text
            && list->itemData(k).toInt() == items[static_cast<std::size_t>(k)].value;
    if (same)
        return;
    list->clear();
    for (const PickListItem& item : items)
        list->addItem(item.text, item.value);
}

bool FieldForm::valueBoxKey(QLineEdit* box, const QKeyEvent& event,
                            const std::function<EntryRuleAnswer(QChar)>& rules,
                            const std::function<void(const QString&)>& edited)
{
    const QChar key = EntryRuleKey(event);
    if (key.isNull())
        return false; // cursor keys, Delete, shortcuts: the box's own
    return ApplyEntryRules(box, key, rules(key), m_syncing, edited);
}

bool TypingWouldPick(const QKeyEvent& k)
{
    return !k.text().isEmpty() && k.text()[0].isPrint() && k.key() != Qt::Key_Space;
}

} // namespace zrv
