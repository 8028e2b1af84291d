#pragma once
// The main window with every feature installed as the program entry installs them, on a fresh
// project in a folder of its own, shown and past its first-show steps.
#include "main_window.h"
#include "program_features.h"
#include "scripted_prompter.h"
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
        // As the program entry does it: the features come in after the first paint.
        window->afterFirstPaint([this, settings] {
            installProgramFeatures(*window, {settings, dir.filePath("event.log"), [](const QString&) { return QString(); }});
            project->windowsReady = true;
        });
        ASSERT_TRUE(zrv::test::showAndWaitForFirstShow(*window));
    }
    void TearDown() override
    {
        window.reset();
        project.reset();
    }
};

} // namespace zrv::test
