#pragma once
// "Selection" (TCtrlMeth): the starter model and firmware version of the project chosen by hand or
// identified from the connected starter ("Scan"), over ModelSelection.
#include "identification.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace zrv {

class TCtrlMethDialog : public QDialog {
    Q_OBJECT
public:
    explicit TCtrlMethDialog(ModelSelection& selection, QWidget* parent = nullptr);

    // FormShow, the window modally, FormClose. True when it was closed with Accept.
    bool execute();
    // The logic's items, shown items and enabled states into the controls.
    void sync();

    QListWidget* modelList() const { return m_models; }
    QListWidget* firmwareList() const { return m_firmware; }
    QPushButton* acceptButton() const { return m_accept; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* scanButton() const { return m_scan; }
    QPushButton* helpButton() const { return m_help; }

protected:
    void reject() override; // Escape and the title-bar button: as Cancel
    void done(int r) override;

private:
    void fitRows(QListWidget* list, int rows);
    static int rowHeight(const QListWidget* list);

    ModelSelection& m_selection;
    QListWidget* m_models = nullptr;
    QListWidget* m_firmware = nullptr;
    QPushButton* m_accept = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_scan = nullptr;
    QPushButton* m_help = nullptr;
    bool m_syncing = false;
    bool m_shown = false;
};

} // namespace zrv
