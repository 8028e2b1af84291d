#pragma once
// The project: its state, the catalogue it selects, and the rebuild that resets it to defaults.
#include "firmware_table.h"
#include "parameter_table.h"
#include "project_state.h"
#include "signal_table.h"

#include <QString>
#include <functional>

namespace zrv {

inline const QString kProgramTitle = QStringLiteral("ZRV Series Terva Software");
inline const QString kProgramVersion = QStringLiteral("2.8.1.0");

class Project {
public:
    // Defaults, firmware and model tables, and the first build of the catalogue for firmware
    // row 0 and model 0. Throws CatalogueBuildError when a built-in table fails its checks.
    explicit Project(const ProgramFlags& flags = {});
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    ProjectState state;
    ProgramFlags flags;
    FirmwareTable firmware;
    ModelTable models;
    ParameterTable parameters;
    SignalTable signalTable;

    // Refills every row for the selected firmware and model; every value back to its default.
    void RebuildCatalogue(bool firstBuild);
    // Selects a firmware row (and its flash number) and rebuilds.
    void selectFirmware(int firmwareIndex);
    // Sets the program flags (after the settings were read); custom mode adds rows 15 and 16.
    void applyFlags(const ProgramFlags& f);

    // Called after each rebuild once the windows exist (the views refresh themselves).
    std::function<void()> onRebuilt;
    // After the values of a file or of the starter replaced the project's (a new edit history).
    std::function<void()> onValuesReplaced;
    bool windowsReady = false;

    // The three panels of the status strip.
    QString statusLinkText() const;
    QString statusModelText() const;
    QString statusModelHint() const;
    QString statusFirmwareText() const;

    // Clears name, user, both sets of information lines.
    void clearProjectInformation();

private:
    void setDefaults();
};

} // namespace zrv
