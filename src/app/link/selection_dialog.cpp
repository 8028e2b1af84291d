/*
 * Shows a ModelSelection's model and firmware lists in a modal dialog and forwards each row change
 * and button press to it. The selection owns the items, the shown rows and the enabled states.
 * sync copies them into the widgets, and m_syncing stops those programmatic row changes from
 * flowing back. execute calls FormShow, syncs, runs the dialog and returns accepted(). done calls
 * FormClose once per execute, guarded by m_shown.
 */
#include "selection_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui_helpers.h"

namespace zrv {

namespace {
// Every button of this dialog goes through hintedButton with the same width argument, 96.
QPushButton* button(const QString& caption, const QString& hint, QWidget* parent)
{
    return hintedButton(caption, hint, parent, 96);
}
} // namespace

TCtrlMethDialog::TCtrlMethDialog(ModelSelection& selection, QWidget* parent) : QDialog(parent), m_selection(selection)
{
    setObjectName(QStringLiteral("TCtrlMeth"));
    setWindowTitle(selmsg::Caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_models = new QListWidget(this);
    m_models->setObjectName(QStringLiteral("ModelList"));
    m_firmware = new QListWidget(this);
    m_firmware->setObjectName(QStringLiteral("FirmwareList"));
    for (QListWidget* l : {m_models, m_firmware}) {
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        l->setUniformItemSizes(true);
    }
    auto* modelLabel = new QLabel(selmsg::ModelListLabel, this);
    auto* firmwareLabel = new QLabel(selmsg::FirmwareListLabel, this);
    modelLabel->setBuddy(m_models);
    firmwareLabel->setBuddy(m_firmware);
    for (QLabel* l : {modelLabel, firmwareLabel}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }

    m_accept = button(QStringLiteral("&Accept"), QStringLiteral("Use the selected model and firmware version"), this);
    m_cancel = button(QStringLiteral("&Cancel"), QStringLiteral("Keep the previous selection"), this);
    m_scan = button(QStringLiteral("&Scan"), QStringLiteral("Identify the connected ZRV"), this);
    m_help = button(QStringLiteral("&Help"), QString(), this);
    m_accept->setDefault(true);

    // currentRowChanged also fires while sync clears, fills or selects rows; m_syncing drops
    // those, so the selection only hears the user's own choices.
    connect(m_models, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_syncing)
            m_selection.setShownModel(row);
    });
    connect(m_firmware, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_syncing)
            m_selection.setShownFirmware(row);
    });
    // The dialog closes only when CTRLOKClick returns true. Otherwise the selection may have
    // changed its items or states, so the widgets are re-synced and the dialog stays open.
    connect(m_accept, &QPushButton::clicked, this, [this] {
        if (m_selection.CTRLOKClick())
            accept();
        else
            sync();
    });
    // QDialog::reject is called directly, bypassing the override, so CANCELClick runs once and not
    // a second time through reject().
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_selection.CANCELClick();
        QDialog::reject();
    });
    // A scan can change both lists, the shown rows and the enabled states, so everything is
    // re-synced after it.
    connect(m_scan, &QPushButton::clicked, this, [this] {
        m_selection.SCANDRIVEClick();
        sync();
    });
    connect(m_help, &QPushButton::clicked, this, [this] { m_selection.HELPClick(); });

    auto* lists = new QGridLayout;
    lists->addWidget(modelLabel, 0, 0);
    lists->addWidget(firmwareLabel, 0, 1);
    lists->addWidget(m_models, 1, 0, Qt::AlignTop);
    lists->addWidget(m_firmware, 1, 1, Qt::AlignTop);
    lists->setColumnStretch(0, 1);
    lists->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_help);
    buttons->addStretch(1);
    buttons->addWidget(m_scan);
    buttons->addWidget(m_accept);
    buttons->addWidget(m_cancel);

    auto* v = new QVBoxLayout(this);
    v->addLayout(lists, 1);
    v->addLayout(buttons);
    setMinimumWidth(520);
}

// The height is n rows plus the frame above and below. For example, with rows 8, three items of 20
// px and a frame of 1, n is 3 and the height is 62. An empty list still gets one row. The width is
// the widest item plus the scroll bar plus 16, and at least 180.
void TCtrlMethDialog::fitRows(QListWidget* list, int rows)
{
    // At most `rows` items at once; a longer list scrolls.
    const int n = std::max(1, std::min(rows, list->count()));
    list->setFixedHeight(n * rowHeight(list) + 2 * list->frameWidth());
    list->setMinimumWidth(std::max(180, list->sizeHintForColumn(0) + list->verticalScrollBar()->sizeHint().width() + 16));
}

// An empty list has no row to measure, so the font height plus 4 stands in for the row height.
int TCtrlMethDialog::rowHeight(const QListWidget* list)
{
    return list->count() > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height() + 4;
}

void TCtrlMethDialog::sync()
{
    // The flag must be set before any clear, addItems or setCurrentRow below, or those would call
    // setShownModel and setShownFirmware.
    m_syncing = true;
    auto fill = [](QListWidget* list, const QStringList& items) {
        QStringList now;
        for (int i = 0; i < list->count(); ++i)
            now << list->item(i)->text();
        // A list is rebuilt only when its texts differ, so an unchanged list keeps its items and
        // scroll position.
        if (now != items) {
            list->clear();
            list->addItems(items);
        }
    };
    fill(m_models, m_selection.modelItems());
    fill(m_firmware, m_selection.firmwareItems());
    fitRows(m_models, kModelItemsShown);
    fitRows(m_firmware, kFirmwareItemsShown);
    // A short model list stands as tall as the firmware list beside it (never above its limit).
    const int modelRows = std::min(kModelItemsShown, m_firmware->height() / std::max(1, rowHeight(m_firmware)));
    // Example: the firmware list is 5 rows of 20 px plus a frame of 2, so 102 high, and the model
    // list holds 2 rows, so 42 high. Then modelRows is min(kModelItemsShown, 5), and with a limit
    // of at least 5 the model list grows to min(102, 5*20+2) = 102.
    if (m_models->height() < m_firmware->height())
        m_models->setFixedHeight(std::min(m_firmware->height(),
                                          modelRows * rowHeight(m_models) + 2 * m_models->frameWidth()));
    // Rows are selected only after the lists are filled, so they index the new items. The scroll
    // brings the current row into view in a list that has a fixed height.
    m_models->setCurrentRow(m_selection.shownModel());
    m_firmware->setCurrentRow(m_selection.shownFirmware());
    m_models->scrollToItem(m_models->currentItem());
    m_firmware->scrollToItem(m_firmware->currentItem());
    m_models->setEnabled(m_selection.listsEnabled());
    m_firmware->setEnabled(m_selection.firmwareListEnabled());
    // Accept, Cancel and Scan are disabled whenever either state is false; Help is never disabled
    // here.
    for (QPushButton* b : {m_accept, m_cancel, m_scan})
        b->setEnabled(m_selection.buttonsEnabled() && m_selection.listsEnabled());
    m_syncing = false;
}

bool TCtrlMethDialog::execute()
{
    // FormShow runs before the first sync, so sync reads the state that FormShow leaves behind.
    m_selection.FormShow();
    m_shown = true;
    sync();
    adjustSize();
    exec();
    // The result is the selection's own accepted flag, not exec's return code.
    return m_selection.accepted();
}

void TCtrlMethDialog::reject()
{
    // Not while a scan waits for the starter: its buttons are disabled too.
    if (!m_selection.buttonsEnabled() || !m_selection.listsEnabled())
        return;
    // CANCELClick runs only after the enabled check above, the same check that disables the Cancel
    // button.
    m_selection.CANCELClick();
    QDialog::reject();
}

void TCtrlMethDialog::done(int r)
{
    // done can be reached by accept, by reject or by closing the window; m_shown makes FormClose
    // run at most once for each execute.
    if (m_shown) {
        m_shown = false;
        m_selection.FormClose();
    }
    QDialog::done(r);
}

} // namespace zrv
