/*
 * Maps the firmware code a starter reports to a firmware row, then hands out one parameter
 * catalogue per row. A lookup catalogue built with the custom and factory flags is used only to
 * resolve rows. Each row's catalogue is built on first request and cached in a map owned by this
 * object, so repeated calls for a row return the same object.
 */
#include "starter_catalogue.h"

namespace zrv::sim {

namespace {
ProgramFlags simFlags()
{
    ProgramFlags f;
    f.CustomMode = true; // the 17.xx firmware rows exist in the starters even if not in every program
    f.FactoryMode = true;
    return f;
}
} // namespace

StarterCatalogue::StarterCatalogue() : m_lookup(simFlags())
{
    m_lookup.applyFlags(simFlags());
}

// Neither failure fails the call: an unknown code and a code without a catalogue row both fall
// back to row 0, and the note is written only in those two cases.
int StarterCatalogue::firmwareRowOfCode(int code, QString* note) const
{
    const DecodedFirmware d = DecodeFirmwareCode(code);
    if (!d.valid) {
        if (note)
            *note = QStringLiteral("firmware code %1 is not one of this series; its registers hold the defaults of firmware row 0")
                        .arg(code);
        return 0;
    }
    const int row = m_lookup.firmware.findFlashNumber(d.flashNumber);
    if (row < 0) {
        if (note)
            *note = QStringLiteral("firmware code %1 (flash number %2) has no catalogue row; its registers hold the defaults of firmware row 0")
                        .arg(code)
                        .arg(d.flashNumber);
        return 0;
    }
    return row;
}

Project& StarterCatalogue::project(int firmwareRow)
{
    auto it = m_projects.find(firmwareRow);
    if (it != m_projects.end())
        return *it->second;
    auto p = std::make_unique<Project>(simFlags());
    p->applyFlags(simFlags());
    p->selectFirmware(firmwareRow);
    Project& ref = *p;
    m_projects.emplace(firmwareRow, std::move(p));
    return ref;
}

} // namespace zrv::sim
