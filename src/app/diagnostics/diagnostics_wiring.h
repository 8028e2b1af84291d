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
class TfrmLastTripDetails;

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
    // A click on the Last Trip or Last Alarm lamp: the last trip of the lamp's node.
    void ilrTripClick();
    // How the details window is run once loaded: modal by default.
    void setRunLastTripWindow(std::function<int(class TfrmLastTripDetails&)> run) { m_runTrip = std::move(run); }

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
    std::function<int(TfrmLastTripDetails&)> m_runTrip;
    bool m_tripShown = false;
};

} // namespace zrv
