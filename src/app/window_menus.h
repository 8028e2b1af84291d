#pragma once
// The "&Network" and "&Help" menus and the node lists the monitor and the trend recorder share.
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QMenuBar;
class QObject;

namespace zrv {

class Prompter;
class TSerialSetup;

struct NetworkMenuActions {
    QAction* scan = nullptr;
    QAction* tree = nullptr;
};

// Adds "&Network" (Scan Network, Network Tree) and "&Help" to menus; the handlers run in context.
NetworkMenuActions addNetworkAndHelpMenus(QMenuBar* menus, QObject* context, std::function<void()> onScan,
                                          std::function<void()> onTree, std::function<void()> onHelp);

// Fills the node lists of the meters or channels: noNetwork alone on a single link; on a
// multi-drop link one "Node NNN" item per node the scan found, the link's node selected. An
// unscanned network is offered for scanning first (scanQuestion, online only); declined or
// failed, the lists keep noNetwork.
void fillNodeLists(const std::vector<QComboBox*>& lists, TSerialSetup& link, Prompter& prompter,
                   const QString& noNetwork, const QString& scanQuestion, const std::function<void()>& scan);

} // namespace zrv
