#pragma once
// "Submit Warranty" up to the form: link and node checks, the starter identified, its settings
// read. The project is left as it was: when the starter's firmware or model differs, the catalogue
// is switched only for the read and the lines of page 2, then the project comes back whole
// (firmware, model, every value, the modified mark).
#include "transfer_commands.h"
#include "warranty.h"

#include <functional>
#include <optional>

namespace zrv {

class WarrantyCommand {
public:
    WarrantyCommand(TransferCommands& commands, ModelSelection& selection);

    // The status bar after the project was switched or the question answered.
    void setRefreshStatus(std::function<void()> refresh) { m_refreshStatus = std::move(refresh); }

    // The settings of page 2, or nullopt when the form must not open (the reason already shown).
    std::optional<WarrantySettingsLines> readStarter();

private:
    TransferCommands& m_commands;
    ModelSelection& m_selection;
    std::function<void()> m_refreshStatus;
};

} // namespace zrv
