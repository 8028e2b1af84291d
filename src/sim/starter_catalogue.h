#pragma once
// The parameter catalogue of every firmware the simulated starters run, built with the program's
// own core tables so that a simulated starter holds exactly the defaults the program expects.
#include "project.h"
#include "starter_factory_codes.h"

#include <QString>
#include <map>
#include <memory>

namespace zrv::sim {

// Register 1811 holds the access code; a firmware whose catalogue lacks the row still has one,
// with the factory value.
inline constexpr std::uint16_t kAccessCodeRegister = 1811;

class StarterCatalogue {
public:
    StarterCatalogue();

    // Firmware row for a firmware code as a starter reports it (746, 46, 686, 335, 830, 1742 ...).
    // A code outside the series, or one without a row, gets row 0 and a note saying so.
    int firmwareRowOfCode(int code, QString* note) const;
    // The catalogue of a firmware row, built on first use.
    Project& project(int firmwareRow);

private:
    Project m_lookup; // only for the firmware table (custom rows included)
    std::map<int, std::unique_ptr<Project>> m_projects;
};

} // namespace zrv::sim
