#pragma once
// Helpers shared by the file tests: files written byte for byte, and a small catalogue with one
// row of each kind the reader and writer treat differently.
#include "parameter_file.h"
#include "parameter_file_commands.h"
#include "project.h"
#include "scripted_prompter.h"

#include <QFile>
#include <QTemporaryDir>

namespace zrv::test {

inline QByteArray crlf(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += l.toLatin1() + "\r\n";
    return out;
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QStringList header(const QString& model = QStringLiteral("ZRV Plus"), const QString& flash = QStringLiteral("46"))
{
    return {"[FILE INFO]", "", "FILE TYPE  : ZRV Series TERVA FILE 2.8.1.0", "DATE       : 1/2/24", "",
            "[STARTER TYPE]", "", model, "", "[FLASH NO.]", "", flash, ""};
}

// Rows of the small catalogue (row number = register - 999):
//   F000 number, divisor 10, -10..10, default 1.5, "s", title "Ramp"
//   F001 pick list 0..2 default 1 (items Off, On, Auto; Auto not enabled in mode 1)
//   F002 type 11, 1..600, disabled 65535 "Off", default 65535
//   F003 monitor only, 0..100 default 5
//   F004 type 25 (0..65535 per word) with its continuation F005
//   F006 only in firmware row 14
enum FixtureRow { fxRamp = 1, fxPick, fxDelay, fxMonitor, fxCounter, fxCounterHigh, fxLater };

inline void buildFixtureTable(Project& p)
{
    ParameterTable& t = p.parameters;
    t.beginBuild(false);
    auto add = [&](const char* title, int type, double mn, double mx, double def, double divisor, const char* units) {
        ParameterRowSpec s;
        s.page = u'A';
        s.title = QString::fromLatin1(title);
        s.editType = static_cast<std::uint8_t>(type);
        s.minimum = fx(mn);
        s.maximum = fx(mx);
        s.defaultValue = fx(def);
        s.divisor = fx(divisor);
        s.units = QString::fromLatin1(units);
        return s;
    };
    t.AddParameterRow(false, add("Ramp", 0, -10, 10, 1.5, 10, "s"));
    auto pick = add("Start Mode", 1, 0, 2, 1, 1, "");
    pick.list = pliYesNo;
    t.AddParameterRow(false, pick);
    auto delay = add("Restart Delay", 11, 1, 600, 65535, 1, "s");
    delay.disabledValue = fx(65535);
    t.AddParameterRow(false, delay);
    auto mon = add("Run Hours", 0, 0, 100, 5, 1, "h");
    mon.flags = pfMonitorOnly;
    t.AddParameterRow(false, mon);
    t.AddParameterRow(false, add("Counter", 25, 0, 65535, 4464, 1, ""));
    auto high = add("Counter", 25, 0, 65535, 1, 1, "");
    high.isContinuation = true;
    t.AddParameterRow(false, high);
    auto later = add("Later Function", 0, 0, 9, 3, 1, "");
    later.firmware = firmwareRange(14, 14);
    t.AddParameterRow(false, later);
    t.endBuild();
    t.beginList(fxPick);
    t.AddListItem(fxPick, "Off", 0, {true, true, true, true});
    t.AddListItem(fxPick, "On", 1, {true, true, true, true});
    t.AddListItem(fxPick, "Auto", 2, {false, true, true, true});
}

inline fixed_t readValue(const Project& p, int row) { return p.parameters.row(row)->Value_Index[ReadColumn]; }
inline fixed_t activeValue(const Project& p, int row)
{
    return p.parameters.row(row)->Value_Index[p.state.ControlModeColumn];
}

// Hooks that record what the flows asked for.
struct RecordingHooks : ParameterFileHooks {
    QStringList calls;
    bool acceptInformation = false;
    bool goOnline = false;
    Project* project = nullptr;

    void addRecentDocument(const QString& path) override { calls << "recent " + path; }
    void refreshStatus() override { calls << "status"; }
    void setWindowTitle(const QString& title) override { calls << "title " + title; }
    void selectionChanged() override { calls << "selection"; }
    void refreshParameterViews() override { calls << "views"; }
    void openOverview() override { calls << "overview"; }
    bool editProjectInformation(bool readOnly) override
    {
        calls << (readOnly ? "info readonly" : "info edit");
        return acceptInformation;
    }
    bool openTrendFile(const QString& path) override
    {
        calls << "trend " + path;
        return true;
    }
    void openCommunicationSetup() override
    {
        calls << "setup";
        if (project && goOnline)
            project->state.Online = true;
    }
    void writeAllToStarter() override { calls << "write"; }
    void beep() override { calls << "beep"; }
};

} // namespace zrv::test
