#pragma once
// "Parameter Search" (TSearchIt): a search text typed or picked from the keyword list.
#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;

namespace zrv {

// The keywords offered in the drop-down list, in their order.
const QStringList& SearchKeywords();

class TSearchIt : public QDialog {
    Q_OBJECT
public:
    explicit TSearchIt(QWidget* parent = nullptr);

    // Shows the dialog modally with text in its box. True when Enter or "&Search" accepted it;
    // *result is then the box text.
    bool execute(const QString& text, QString* result);

    QComboBox* searchBox() const { return m_box; }
    QPushButton* searchButton() const { return m_search; }
    QPushButton* closeButton() const { return m_close; }

private:
    QComboBox* m_box = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace zrv
