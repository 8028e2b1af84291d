/*
 * LinkRig gathers one Project, a scripted prompter, the TSerialSetup link, ModelSelection,
 * ParameterTransfer and TransferCommands, with recording doubles for the error window, the
 * progress and the transfer hooks. Members are built in declaration order, so the temporary dir
 * and the project exist before the link takes its ini path. Each later member also receives
 * references to those built before it. The constructor then routes the link's errors and the
 * transfer's progress into the recorders, and the destructor closes communications before the
 * members are destroyed. fastTcp gives the short timings the simulator tests rely on.
 */
#pragma once
// The link's logic in one process against a real zrv-sim on loopback: project, scripted prompter,
// link, identification, transfer and commands, with the error window and the progress recorded.
#include "identification.h"
#include "link_test_support.h"
#include "scripted_prompter.h"
#include "serial_setup.h"
#include "transfer.h"
#include "transfer_commands.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>

namespace zrv::linktest {

class RecordingErrorWindow : public CommErrorHandler {
public:
    TVexModbus_ErrorEventAction communicationError(const QString& text, bool allowIgnore) override
    {
        shown << text;
        // An empty queue aborts, so a test only queues the answers it cares about.
        if (answers.empty())
            return meaAbort;
        const auto a = answers.front();
        answers.pop_front();
        // An Ignore answer where ignoring is not allowed is turned into Abort.
        return (a == meaIgnore && !allowIgnore) ? meaAbort : a;
    }
    QStringList shown;
    std::deque<TVexModbus_ErrorEventAction> answers;
};

class RecordingProgress : public TransferProgress {
public:
    void showProgress(const QString& label, int steps) override
    {
        labels << label;
        lastSteps = steps;
        visible = true;
    }
    void setBar(int step) override
    {
        bars.push_back(step);
        // Lets a test run its own code at each bar step.
        if (onBar)
            onBar(step);
    }
    void hideProgress() override { visible = false; }
    QStringList labels;
    std::vector<int> bars;
    int lastSteps = 0;
    bool visible = false;
    std::function<void(int)> onBar;
};

class RecordingHooks : public TransferHooks {
public:
    void openCommunicationSetup() override { ++setupWindows; }
    bool showSelectionWindow() override
    {
        ++selectionWindows;
        return acceptSelection;
    }
    void showComparison() override { ++comparisons; }
    void openOverview() override { ++overviews; }
    bool saveProjectAs() override
    {
        ++saves;
        return saveSucceeds;
    }
    int setupWindows = 0;
    int saves = 0;
    bool saveSucceeds = true;
    int selectionWindows = 0;
    int comparisons = 0;
    int overviews = 0;
    bool acceptSelection = false;
};

// Fast settings for a loopback simulator: no pause between requests, short time-outs.
inline TVexModbus_Settings fastTcp(quint16 port, TVexModbus_Medium medium = vmmModbusTcp)
{
    TVexModbus_Settings s;
    // Cleared first, so only the fields set below differ from the client's defaults.
    s.Clear();
    s.Medium = medium;
    s.TcpHost = QStringLiteral("127.0.0.1");
    s.TcpPort = port;
    s.Delay.BetweenCommands = 1;
    s.Timeout.Response = 300;
    s.Delay.TransientError = 20;
    s.MaxAttempts = 2;
    return s;
}

struct LinkRig {
    explicit LinkRig(const ProgramFlags& flags = {}) : project(flags)
    {
        project.applyFlags(flags);
        // In custom mode the selection lists are refreshed before the form is created.
        if (project.flags.CustomMode)
            selection.refreshLists();
        link.link().setErrorHandler(&errors);
        transfer.setProgress(&progress);
        selection.FormCreate();
    }
    ~LinkRig() { link.Close_Communications(); }

    bool openTcp(quint16 port, int node = 247)
    {
        link.setNodeAddress(static_cast<std::uint8_t>(node));
        // Uses connection tag 4, the Direct IP link, and the address given, 247 unless another is
        // passed.
        return link.OpenDirect(fastTcp(port), 4, false);
    }
    // The project switched to a firmware row with every value at its default.
    void selectFirmwareRow(int row)
    {
        project.selectFirmware(row);
        // The model index goes back to 0 along with the row.
        project.state.ModelIndex = 0;
    }

    QTemporaryDir dir;
    Project project;
    test::ScriptedPrompter prompter;
    TSerialSetup link{project, prompter, dir.filePath(QStringLiteral("zrv.ini"))};
    ModelSelection selection{project, prompter, link};
    ParameterTransfer transfer{link, selection};
    RecordingErrorWindow errors;
    RecordingProgress progress;
    RecordingHooks hooks;
    TransferCommands commands{transfer, hooks};
};

} // namespace zrv::linktest
