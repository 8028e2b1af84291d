/*
 * Builds a modal window with three selectable, word-wrapped value labels under bold captions and
 * two buttons, "Modify Setting" and OK, both of which accept. setTexts fills the labels, shows
 * "Modify Setting" only when the texts allow it, clears the recorded choice and resizes. showTexts
 * calls setTexts, runs the dialog and returns whether "Modify Setting" closed it. Closing by
 * Escape or the window frame leaves the choice false, because setTexts cleared it.
 */
#include "config_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zrv {

ConfigDialog::ConfigDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TDlg1"));
    setWindowTitle(QStringLiteral("Configuration"));
    // The rules select labels by object name, so the value helper's style argument picks the look.
    // The accessible name carries the field's name.
    setStyleSheet(QStringLiteral(
        "#ConfigCaption { color: #1f4e79; font-weight: bold; }"
        "#ConfigValue { color: #1b2631; }"
        "#ConfigProgrammedFor { color: #1b2631; font-weight: bold; background: #eef4fa;"
        " border: 1px solid #c9d9ea; border-radius: 3px; padding: 4px 8px; }"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 16, 18, 14);
    outer->setSpacing(12);

    auto* form = new QFormLayout();
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setHorizontalSpacing(14);
    form->setVerticalSpacing(10);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    auto caption = [this](const char* text) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setObjectName(QStringLiteral("ConfigCaption"));
        return l;
    };
    auto value = [this](const char* name, const char* style) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(style));
        l->setAccessibleName(QString::fromLatin1(name));
        l->setWordWrap(true);
        // Values can be selected with the mouse for copying, but not edited.
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setMinimumWidth(300);
        return l;
    };
    m_terminal = value("Terminal", "ConfigValue");
    m_description = value("Description", "ConfigValue");
    m_programmedFor = value("Programmed for", "ConfigProgrammedFor");
    form->addRow(caption("Terminal: "), m_terminal);
    form->addRow(caption("Description:"), m_description);
    form->addRow(caption("Programmed for: "), m_programmedFor);
    outer->addLayout(form);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_modify = new QPushButton(QStringLiteral("Modify Setting"), this);
    m_modify->setObjectName(QStringLiteral("PRGBUTTON"));
    m_modify->setToolTip(QStringLiteral("Open the parameter in the page editor"));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKCLOSE"));
    // OK is the default button, so Enter closes the window without choosing Modify.
    m_ok->setDefault(true);
    m_modify->setMinimumWidth(120);
    m_ok->setMinimumWidth(90);
    buttons->addWidget(m_modify);
    buttons->addWidget(m_ok);
    outer->addLayout(buttons);

    // Both buttons accept the dialog; only this flag tells the caller which one was pressed.
    connect(m_modify, &QPushButton::clicked, this, [this] {
        m_modifyChosen = true;
        accept();
    });
    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_modifyChosen = false;
        accept();
    });
    setMinimumWidth(480);
}

void ConfigDialog::setTexts(const ConfigWindowTexts& texts)
{
    m_terminal->setText(texts.terminal);
    m_description->setText(texts.description);
    m_programmedFor->setText(texts.programmedFor);
    m_modify->setVisible(texts.modifyAllowed);
    // Cleared on each fill so that a choice from the previous showing does not carry over.
    m_modifyChosen = false;
    // Resizes to the new texts, since the word-wrapped labels may need more or fewer lines.
    adjustSize();
}

bool ConfigDialog::showTexts(const ConfigWindowTexts& texts)
{
    setTexts(texts);
    exec();
    return m_modifyChosen;
}

} // namespace zrv
