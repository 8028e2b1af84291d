#include "window_menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace zrv {

NetworkMenuActions addNetworkAndHelpMenus(QMenuBar* menus, QObject* context, std::function<void()> onScan,
                                          std::function<void()> onTree, std::function<void()> onHelp)
{
    NetworkMenuActions a;
    QMenu* network = menus->addMenu(QStringLiteral("&Network"));
    a.scan = network->addAction(QStringLiteral("&Scan Network"), context, std::move(onScan));
    a.tree = network->addAction(QStringLiteral("Network &Tree"), context, std::move(onTree));
    QMenu* help = menus->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("Help"), context, std::move(onHelp));
    return a;
}

} // namespace zrv
