#pragma once
// The start-up wizard in the main window: the "Basic Startup Wizard" command (also reached from
// the start-up question "Open the ZRV Quick setup?") with what comes before the wizard opens: the
// firmware choice offline, the node choice on a scanned network.
//
// QuickSetupWiring::install(window) connects it (after LinkWiring::install); the window owns it.
#include "quick_setup.h"

#include <QObject>

namespace zrv {

class QuickSetupWindow;
class TMainForm;

class QuickSetupWiring : public QObject {
    Q_OBJECT
public:
    static QuickSetupWiring* install(TMainForm& window);
    static QuickSetupWiring* of(TMainForm& window);
    ~QuickSetupWiring() override;

    QuickSetup& logic() { return m_logic; }
    // The wizard's window, built when first opened (or asked for here): it is the largest of the
    // windows, and most runs never open it.
    QuickSetupWindow* wizardWindow();

    // The command: the choices before the wizard, the wizard modally, then the views refreshed.
    void QuickClick();

private:
    explicit QuickSetupWiring(TMainForm& window);
    // Offline: the firmware the wizard is for; online on a network: the node. False: stop.
    bool chooseTarget();

    TMainForm& m_window;
    QuickSetup m_logic;
    QuickSetupWindow* m_wizard = nullptr;
};

} // namespace zrv
