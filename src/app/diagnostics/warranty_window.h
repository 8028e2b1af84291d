#pragma once
// The warranty form "ZRV Extended Warranty Program" (TfrmWarranty): every section of the form
// built from the field table, typing limited to each field's class, the required check, and the
// outputs (PDF, RTF, e-mail to the registration mailbox) of the two-page report.
#include "prompter.h"
#include "report_output.h"
#include "send_mail.h"
#include "warranty.h"

#include <QDialog>
#include <QMap>
#include <QTimer>
#include <memory>

class QDateEdit;
class QPushButton;
class QScrollArea;

namespace zrv {

class TfrmWarranty : public QDialog {
    Q_OBJECT
public:
    TfrmWarranty(Prompter& prompter, WarrantySettingsLines settings, const QString& tempFolder,
                 const QString& recipient, QWidget* parent = nullptr);
    ~TfrmWarranty() override;

    // The form's values by field name (the report's objects).
    WarrantyValues values() const;
    QWidget* control(const QString& name) const { return m_controls.value(name); }
    // Sets a field as typing would (text fields pass through their class filter).
    void setFieldText(const QString& name, const QString& text);
    void setChecked(const QString& name, bool on);
    void setOption(const QString& name, int index);

    // ExportWarrantyReport: false when a required field is empty, cancelled or failed.
    bool ExportWarrantyReport(report::ReportFormat format, bool ask);
    void bibPdfClick();
    void bibRtfClick();
    void bibMailClick();
    // The path the last export wrote.
    QString lastFile() const { return m_lastFile; }
    bool outputsEnabled() const;
    QScrollArea* scrollArea() const { return m_scroll; }
    MailSender& mailSender() { return *m_mail; }
    void setMailSettings(const MailSettings& settings);
    // Where the save dialogs start.
    void setExportFolder(const QString& folder) { m_exportFolder = folder; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void build();
    void tmrScrlTimer();
    void enableOutputs(bool on);
    bool markRequired();

    Prompter& m_prompter;
    WarrantySettingsLines m_settings;
    QString m_tempFolder;
    QString m_recipient;
    QString m_exportFolder;
    QString m_lastFile;
    std::unique_ptr<MailSender> m_mail;
    QMap<QString, QWidget*> m_controls;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_rtf = nullptr;
    QPushButton* m_pdf = nullptr;
    QPushButton* m_mailButton = nullptr;
    QTimer m_scrollTimer;
};

} // namespace zrv
