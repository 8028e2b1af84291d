#pragma once
// The diagnostics side of the main window: "Diagnostics" opens the status window with the event
// history and the event log (TStatFault), "Submit Warranty" reads the starter and opens the
// warranty form (TfrmWarranty). DiagnosticsWiring::install(window) after LinkWiring::install.
#include <QObject>
#include <QPointer>
#include <functional>

namespace zrv {

class TMainForm;
class TStatFault;
class TfrmWarranty;

class DiagnosticsWiring : public QObject {
    Q_OBJECT
public:
    // logPath empty: ZRVLOG.TXT in its usual place.
    static DiagnosticsWiring* install(TMainForm& window, const QString& logPath = {});
    static DiagnosticsWiring* of(TMainForm& window);
    ~DiagnosticsWiring() override;

    void DiagnosticsClick();
    // "Submit Warranty"; true when the form was shown.
    bool blbWarrantyClick();

    TStatFault* statusWindow() const;
    // How the form is run once filled with the starter's settings: modal by default; tests fill
    // and press its buttons here.
    void setRunWarrantyForm(std::function<int(TfrmWarranty&)> run) { m_runForm = std::move(run); }

private:
    DiagnosticsWiring(TMainForm& window, const QString& logPath);

    TMainForm& m_window;
    QString m_logPath;
    QPointer<TStatFault> m_status;
    std::function<int(TfrmWarranty&)> m_runForm;
};

} // namespace zrv
