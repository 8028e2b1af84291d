// zrv-cli identify: the starter at the node, from the firmware code it reports.
#include "cli_link.h"

using namespace zrv;
using namespace zrv::cli;

namespace {

int runIdentify(CliContext& c)
{
    CliSession s(c);
    if (!s.parseOptions())
        return 2;
    if (!c.args.isEmpty()) {
        c.err << "usage: zrv-cli identify " << kLinkOptionsSynopsis << "\n";
        return 2;
    }
    if (!s.open())
        return s.fail(QStringLiteral("identify"));
    ModelSelection& sel = s.selection();
    if (!sel.scandriveprocedure(1)) {
        c.err << "zrv-cli identify: the starter at node " << s.link().NodeAddress() << " was not identified\n";
        return s.fail(QStringLiteral("identify"));
    }
    const Project& p = s.project();
    const FLASH_REC* fw = p.firmware.row(sel.identifiedFirmwareRow());
    c.out << "Node:          " << s.link().NodeAddress() << "\n";
    c.out << "Series:        " << p.models.modelDisplayName(sel.identifiedModelNumber()) << "\n";
    c.out << "Model:         " << p.models.modelName(sel.identifiedModelNumber()) << "\n";
    c.out << "Firmware code: " << sel.identifiedCode() << "\n";
    c.out << "Firmware:      " << sel.identifiedVersionText() << "\n";
    c.out << "Flash number:  " << sel.identifiedFlashNumber() << "\n";
    c.out << "Firmware row:  " << sel.identifiedFirmwareRow() << " (" << (fw ? fw->FlashStr : QString()) << ")\n";
    return 0;
}

} // namespace

ZRV_CLI_COMMAND(identify, "identify", "identify [link options]   the starter's series and firmware", runIdentify);
