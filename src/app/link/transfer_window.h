#pragma once
// "Data Transfer" (TStatusWin): the progress window of the parameter transfer, over StatusWin:
// label, bar and "&Abort"; closing it aborts, and another window of the program coming to the
// front while it is shown asks whether to abort.
#include "transfer.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QWindow;

namespace zrv {

class TStatusWinWindow : public QDialog {
    Q_OBJECT
public:
    explicit TStatusWinWindow(StatusWin& status, QWidget* parent = nullptr);

    // The logic's label, bar and visibility into the window.
    void sync();

    QLabel* infoLabel() const { return m_info; }
    QProgressBar* bar() const { return m_bar; }
    QPushButton* abortButton() const { return m_abort; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override; // Escape: as closing the window

private:
    void focusWindowChanged(QWindow* window);

    StatusWin& m_status;
    QLabel* m_info = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_abort = nullptr;
};

} // namespace zrv
