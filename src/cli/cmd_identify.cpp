// zrv-cli identify: the starter at the node, from the firmware code it reports.
#include "cli_json.h"
#include "cli_link.h"

using namespace zrv;
using namespace zrv::cli;

namespace {

// Identifies the starter at the node and prints its series, model, firmware code, version, flash
// number and firmware row, as text or JSON.
int runIdentify(CliContext& c)
{
    CliSession s(c);
    if (!s.parseOptions())
        return 2;
    const bool json = takeFlag(c.args, QStringLiteral("--json"));
    if (!c.args.isEmpty()) {
        reportExtraArgument(c);
        c.err << "usage: zrv-cli identify [--json] " << kLinkOptionsSynopsis << "\n";
        return 2;
    }
    if (!s.open())
        return s.fail(QStringLiteral("identify"));
    ModelSelection& sel = s.selection();
    if (!s.identify("identify"))
        return s.fail(QStringLiteral("identify"));
    const Project& p = s.project();
    // fw can be null; the firmware name then prints as an empty string in both formats.
    const FLASH_REC* fw = p.firmware.row(sel.identifiedFirmwareRow());
    // The JSON holds the same values as the text lines below, plus the node as a number.
    if (json) {
        printJson(c.out, QJsonObject{{QStringLiteral("node"), static_cast<int>(s.link().NodeAddress())},
                                     {QStringLiteral("series"), p.models.modelDisplayName(sel.identifiedModelNumber())},
                                     {QStringLiteral("model"), p.models.modelName(sel.identifiedModelNumber())},
                                     {QStringLiteral("firmwareCode"), sel.identifiedCode()},
                                     {QStringLiteral("firmware"), sel.identifiedVersionText()},
                                     {QStringLiteral("flashNumber"), sel.identifiedFlashNumber()},
                                     {QStringLiteral("firmwareRow"), sel.identifiedFirmwareRow()},
                                     {QStringLiteral("firmwareName"), fw ? fw->FlashStr : QString()}});
        return 0;
    }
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

ZRV_CLI_COMMAND(identify, "identify", "identify [--json] [link options]   the starter's series and firmware", runIdentify);
