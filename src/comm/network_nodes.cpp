/*
 * Keeps the node table, indexed directly by address with slot 0 unused. Also holds the text
 * helpers that write and read back the three-digit addresses of the selector items.
 */
#include "network_nodes.h"

#include "firmware_table.h"

namespace zrv {

void NetworkNodeTable::Clear()
{
    for (STAT_REC& n : m_nodes)
        n = STAT_REC{};
}

STAT_REC* NetworkNodeTable::node(int address)
{
    // The address is the array index as it stands, which is why the array has 255 slots and 254 is
    // the last valid index.
    return address >= 1 && address <= kMaxNetworkNodes ? &m_nodes[static_cast<std::size_t>(address)] : nullptr;
}

const STAT_REC* NetworkNodeTable::node(int address) const
{
    return address >= 1 && address <= kMaxNetworkNodes ? &m_nodes[static_cast<std::size_t>(address)] : nullptr;
}

bool NetworkNodeTable::present(int address) const
{
    const STAT_REC* n = node(address);
    return n && n->NODE_ID;
}

std::vector<int> NetworkNodeTable::presentAddresses() const
{
    std::vector<int> out;
    for (int a = 1; a <= kMaxNetworkNodes; ++a)
        if (present(a))
            out.push_back(a);
    return out;
}

int NetworkNodeTable::presentCount() const { return static_cast<int>(presentAddresses().size()); }

// Width 3 pads with zeros: 7 becomes "007" and 123 stays "123"; longer numbers are not cut.
QString NodeAddressText(int address) { return QStringLiteral("%1").arg(address, 3, 10, QLatin1Char('0')); }

QString NodeVersionText(int hundredths) { return versionText(hundredths); }

int NodeAddressOfItem(const QString& itemText)
{
    bool ok = false;
    // Only three characters are read, so the item must start with a zero-padded address: "012:
    // ..." gives 12, while "12: ..." reads "12:", fails and gives -1.
    const int n = itemText.left(3).toInt(&ok);
    return ok ? n : -1;
}

} // namespace zrv
