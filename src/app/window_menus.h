#pragma once
// The "&Network" and "&Help" menus the monitor and the trend recorder share.
#include <functional>

class QAction;
class QMenuBar;
class QObject;

namespace zrv {

struct NetworkMenuActions {
    QAction* scan = nullptr;
    QAction* tree = nullptr;
};

// Adds "&Network" (Scan Network, Network Tree) and "&Help" to menus; the handlers run in context.
NetworkMenuActions addNetworkAndHelpMenus(QMenuBar* menus, QObject* context, std::function<void()> onScan,
                                          std::function<void()> onTree, std::function<void()> onHelp);

} // namespace zrv
