#pragma once
// What the last network scan found: the node table (NetworkNodes), and the tree of the main
// window's network selector with the items whose "Go!" actions address one node.
#include "records.h"

#include <QString>
#include <array>
#include <vector>

namespace zrv {

inline constexpr int kMaxNetworkNodes = 254;

class NetworkNodeTable {
public:
    NetworkNodeTable() { Clear(); }
    // Every entry absent, version 0, empty name.
    void Clear();
    // Entry of a node address 1..254; nullptr for any other number.
    STAT_REC* node(int address);
    const STAT_REC* node(int address) const;
    bool present(int address) const;
    // Present addresses, ascending.
    std::vector<int> presentAddresses() const;
    int presentCount() const;

private:
    std::array<STAT_REC, kMaxNetworkNodes + 1> m_nodes{}; // [0] unused
};

// "007": three digits with leading zeros.
QString NodeAddressText(int address);
// A version in hundredths as "7.46".
QString NodeVersionText(int hundredths);
// The number formed by the first three characters of an item text ("012: Firmware: 7.46" -> 12),
// or -1 when they are not a number.
int NodeAddressOfItem(const QString& itemText);

// The network selector's tree: the root "ZRV Network" and one item per node found, each with
// the five items of its actions and version.
struct NetworkSelectorNode {
    QString text;                 // "007 : ZRV"
    std::vector<QString> children; // "007: Parameters" ... "007: Firmware: 7.46"
};
struct NetworkSelectorTree {
    QString rootText;             // "ZRV Network" once a scan has started
    bool rootExpanded = false;
    std::vector<NetworkSelectorNode> nodes;
    void clear() { *this = NetworkSelectorTree(); }
};
inline const QString kNetworkRootText = QStringLiteral("ZRV Network");

} // namespace zrv
