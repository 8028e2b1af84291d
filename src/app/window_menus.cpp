/*
 * Builds the shared Network and Help menus and fills the node pick lists that several windows use.
 * Filling resets every list to the no-network text first. On a multi-drop link it may offer a
 * network scan. Only when a scan has found nodes does each list become one item per node, with the
 * link's own node selected.
 */
#include "window_menus.h"

#include "prompter.h"
#include "serial_setup.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>

namespace zrv {

// Only the two Network actions are returned, so callers can enable them later; the Help action
// needs no further handling.
NetworkMenuActions addNetworkAndHelpMenus(QMenuBar* menus, QObject* context, std::function<void()> onScan,
                                          std::function<void()> onTree, std::function<void()> onHelp)
{
    NetworkMenuActions a;
    QMenu* network = menus->addMenu(QStringLiteral("&Network"));
    // Passing context ties each handler to that object, so a handler does not run once context has
    // been destroyed.
    a.scan = network->addAction(QStringLiteral("&Scan Network"), context, std::move(onScan));
    a.tree = network->addAction(QStringLiteral("Network &Tree"), context, std::move(onTree));
    QMenu* help = menus->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("Help"), context, std::move(onHelp));
    return a;
}

void fillNodeLists(const std::vector<QComboBox*>& lists, TSerialSetup& link, Prompter& prompter,
                   const QString& noNetwork, const QString& scanQuestion, const std::function<void()>& scan)
{
    // Every list is reset first, so each early return below leaves exactly the noNetwork item
    // selected.
    for (QComboBox* list : lists) {
        list->clear();
        list->addItem(noNetwork);
        list->setCurrentIndex(0);
    }
    if (!link.IsMultiDrop())
        return;
    if (!link.NetworkScanned()) {
        // Asking only when online keeps the question from appearing when no scan could succeed;
        // any answer other than Yes ends here.
        if (!link.Online() || prompter.message(MsgKind::Confirmation, scanQuestion, mbYes | mbNo) != mbYes)
            return;
        if (scan)
            scan();
        // Checked again because the scan may be missing or may fail; either way the lists keep
        // noNetwork.
        if (!link.NetworkScanned())
            return;
    }
    const std::vector<int> nodes = link.NetworkNodes().presentAddresses();
    for (QComboBox* list : lists) {
        list->clear();
        // Each item carries the node address as its data, and findData below matches on it.
        for (int a : nodes)
            list->addItem(QStringLiteral("Node ") + NodeAddressText(a), a);
        const int at = list->findData(static_cast<int>(link.NodeAddress()));
        // When the link's node is not among the found nodes, the first item is selected.
        list->setCurrentIndex(at >= 0 ? at : 0);
    }
}

} // namespace zrv
