#pragma once
// "Error Detected" (TErrForm): the window with which the user answers a communication error of
// the link: Retry, Abort or Ignore (Ignore only where the caller allows it).
#include "modbus_link.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace zrv {

class TErrForm : public QDialog, public CommErrorHandler {
    Q_OBJECT
public:
    explicit TErrForm(QWidget* parent = nullptr);

    // Shows the window modally with the error text. "&Retry" answers meaRetry, "&Ignore"
    // meaIgnore, "&Abort", Escape or closing the window meaAbort.
    TVexModbus_ErrorEventAction communicationError(const QString& text, bool allowIgnore) override;

    QLabel* headingLabel() const { return m_heading; }
    QLabel* textLabel() const { return m_text; }
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* abortButton() const { return m_abort; }
    QPushButton* ignoreButton() const { return m_ignore; }

private:
    void RetryClick();
    void IgnoreClick();

    QLabel* m_heading = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_abort = nullptr;
    QPushButton* m_ignore = nullptr;
    TVexModbus_ErrorEventAction m_answer = meaAbort;
};

// The communication error window ("Error Detected") of a main window that answers the link's
// errors; created on first use, owned by the window: one for the program.
CommErrorHandler* commErrorHandlerOf(QWidget& window);

} // namespace zrv
