/*
 * Builds the "Parameter Search" dialog around an editable combo box that lists the fixed keywords.
 * execute fills the box with the given text, runs the dialog modally and reports the box text only
 * when the dialog was accepted. The Search button and Enter in the box both accept, while Close
 * and any other way of closing reject.
 */
#include "search_dialog.h"

#include "ui_helpers.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zrv {

// The function-local static is built once, on the first call; every caller gets the same list, in
// the order the box shows it.
const QStringList& SearchKeywords()
{
    static const QStringList keywords{"%",     "A.",    "Acceleration", "Coast", "Control", "Current",
                                      "Deceleration", "Frequency", "Peak", "Phase", "Power",  "Ramp",
                                      "Relay", "Stall", "Time",  "Trip",  "Voltage"};
    return keywords;
}

TSearchIt::TSearchIt(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TSearchIt"));
    setWindowTitle(QStringLiteral("Parameter Search"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/search.svg")));
    auto* label = new QLabel(QStringLiteral("Search for:"), this);
    m_box = new QComboBox(this);
    m_box->setObjectName(QStringLiteral("SearchBox"));
    m_box->setEditable(true);
    // Without NoInsert, pressing Enter would add each searched text to the drop-down, and the list
    // would stop being only the keywords.
    m_box->setInsertPolicy(QComboBox::NoInsert);
    m_box->addItems(SearchKeywords());
    // Completion keeps the letter case typed (the search ignores case anyway).
    if (m_box->completer())
        m_box->completer()->setCaseSensitivity(Qt::CaseSensitive);
    m_box->setMinimumWidth(260);
    m_box->setToolTip(QStringLiteral("Enter text then press enter or search button"));
    m_box->setStatusTip(m_box->toolTip());
    label->setBuddy(m_box);

    m_search = hintedButton(QStringLiteral("&Search"), QString(), this, 90);
    m_search->setIcon(QIcon(QStringLiteral(":/icons/search.svg")));
    m_close = hintedButton(QStringLiteral("&Close"), QStringLiteral("Close window"), this, 90);
    // Enter in the box searches; the box's own line edit would otherwise swallow it.
    m_search->setDefault(true);
    connect(m_search, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Both paths end in accept, so execute cannot tell a button click from Enter.
    connect(m_box->lineEdit(), &QLineEdit::returnPressed, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_box, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_search);
    buttons->addWidget(m_close);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 16, 16, 12);
    v->setSpacing(14);
    v->addLayout(row);
    v->addLayout(buttons);
}

bool TSearchIt::execute(const QString& text, QString* result)
{
    m_box->setEditText(text);
    // With the old text selected, the first key typed replaces it instead of appending to it.
    m_box->lineEdit()->selectAll();
    m_box->setFocus();
    // Rejection by Close, Escape or the window's close button leaves *result untouched.
    if (exec() != QDialog::Accepted)
        return false;
    // A null result is allowed when only the accept/reject answer is wanted.
    if (result)
        *result = m_box->currentText();
    return true;
}

} // namespace zrv
