#pragma once
// What the link offers the other windows of the program: the one link, its heartbeat, the
// transfer commands and the network windows. The link's wiring registers itself on the main
// window (TMainForm::setLinkServices); the monitor panel, the trend recorder, the status window
// and the wizard reach the link through window.linkServices() and never include the link's
// windows. No link installed (a test of one window): nullptr, and the caller does without.
#include "heartbeat.h"
#include "identification.h"
#include "link_commands.h"
#include "page_editor.h"
#include "serial_setup.h"
#include "transfer_commands.h"

#include <QString>

namespace zrv {

class LinkServices {
public:
    virtual ~LinkServices() = default;

    virtual TSerialSetup& link() = 0;
    virtual LinkHeartbeat& heartbeat() = 0;
    virtual TransferCommands& commands() = 0;
    virtual LinkCommands& linkCommands() = 0;
    virtual ModelSelection& selection() = 0;
    // The page editor's single write on this link.
    virtual SingleWriteLink* singleWriteLink() = 0;

    // "Scan Network", with its questions and windows.
    virtual void ScanNetworkClick() = 0;
    // The network tree of the last scan, brought to the front.
    virtual void showNetworkTree() = 0;
    // The "Selection" window; true when accepted.
    virtual bool showSelectionWindow() = 0;
    // The parameter views show the project's values again.
    virtual void refreshParameterViews() = 0;
    virtual void showHelp(const QString& topic) = 0;
};

} // namespace zrv
