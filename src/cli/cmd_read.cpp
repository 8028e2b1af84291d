// zrv-cli read: every parameter of the starter into a parameter file (or a recovery backup).
#include "cli_files.h"
#include "cli_link.h"
#include "parameter_file.h"
#include "parameter_file_commands.h"

#include <QFileInfo>

using namespace zrv;
using namespace zrv::cli;

namespace {

// Every usage error returns 2 and an unusable output folder returns 1, both before the link is
// opened. Every later failure goes through s.fail, and only a file that was written returns 0.
int runRead(CliContext& c)
{
    CliSession s(c);
    if (!s.parseOptions())
        return 2;
    // takeFlag and takeOption remove what they consume from c.args, so anything still in c.args
    // after --out is an extra argument and gets the usage text.
    const bool backup = takeFlag(c.args, QStringLiteral("--backup"));
    QString out;
    if (!takeOption(c.args, QStringLiteral("--out"), &out) || out.isEmpty() || !c.args.isEmpty()) {
        reportExtraArgument(c);
        c.err << "usage: zrv-cli read --out FILE [--backup] " << kLinkOptionsSynopsis << "\n";
        return 2;
    }
    if (!checkOutputFolder(c.err, "read", out))
        return 1;
    // The file kind's extension, as the save dialogs give it.
    QString path;
    // A backup is written when --backup is given or when the name already ends in the backup
    // extension in any case, so "plant.zrvb" without --backup still becomes a backup.
    if (backup || out.endsWith(kBackupExtension, Qt::CaseInsensitive)) {
        path = ParameterFileCommands::withBackupExtension(out);
    } else {
        bool warn = false;
        path = ParameterFileCommands::withParameterExtension(out, &warn);
        if (warn)
            s.prompter().warning(msg::ExtensionWarning);
    }
    // Any answer other than yes to the replace question ends as a failure before the starter is
    // contacted.
    if (QFileInfo::exists(path)
        && s.prompter().message(MsgKind::Confirmation, msg::replaceQuestion(path), mbYes | mbNo) != mbYes)
        return s.fail(QStringLiteral("read"));
    // The order matters: open the link, read every setting from the drive, then write the file, so
    // the file only ever holds a complete read.
    if (!s.open())
        return s.fail(QStringLiteral("read"));
    if (!s.commands().Readsettingsfromdrive1Click())
        return s.fail(QStringLiteral("read"));
    if (!WriteParameterFileContents(s.project(), s.prompter(), path, false))
        return s.fail(QStringLiteral("read"));
    const ProjectState& st = s.project().state;
    const FLASH_REC* fw = s.project().firmware.row(st.FirmwareIndex);
    // The parameter count is the size of the transfer's read list from the read just done, not a
    // count taken from the file.
    c.out << "Read " << counted(static_cast<qint64>(s.transfer().ReadList().size()), "parameter", "parameters") << " of node "
          << s.link().NodeAddress()
          << " (firmware " << (fw ? fw->FlashVersionDisplay : QString()) << ") into " << QFileInfo(path).absoluteFilePath()
          << "\n";
    return 0;
}

} // namespace

ZRV_CLI_COMMAND(read, "read", "read --out FILE [--backup] [link options]   the starter's parameters into a file (.ZRVS, or .ZRVB)", runRead);
