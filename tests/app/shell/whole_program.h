#pragma once
// The main window with every feature installed as the program entry installs them, on a fresh
// project in a folder of its own, shown and past its first-show steps.
#include "diagnostics_wiring.h"
#include "link_wiring.h"
#include "main_window.h"
#include "monitor_wiring.h"
#include "network_fleet_wiring.h"
#include "overview_view.h"
#include "quick_setup_wiring.h"
#include "scripted_prompter.h"
#include "shell_wiring.h"
#include "trend_wiring.h"
#include "update_wiring.h"
#include "window_test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace zrv::test {

struct WholeProgram : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<Project> project;
    ScriptedPrompter prompter;
    std::unique_ptr<TMainForm> window;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        project = std::make_unique<Project>();
        project->state.ProgramFolder = dir.path();
        project->state.TempFolder = dir.path();
        const QString settings = dir.filePath("settings.ini");
        window = std::make_unique<TMainForm>(*project, prompter, nullptr, dir.filePath("recent.ini"));
        installParameterOverview(*window);
        ShellWiring::install(*window, settings);
        LinkWiring::install(*window, settings);
        UpdateWiring::install(*window, settings);
        QuickSetupWiring::install(*window);
        MonitorWiring::install(*window, settings);
        DiagnosticsWiring::install(*window, dir.filePath("event.log"));
        NetworkFleetWiring::install(*window, [](const QString&) { return QString(); });
        TrendWiring::install(*window, settings);
        project->windowsReady = true;
        ASSERT_TRUE(zrv::test::showAndWaitForFirstShow(*window));
    }
    void TearDown() override
    {
        window.reset();
        project.reset();
    }
};

} // namespace zrv::test
