#pragma once
// What must hold for any bytes handed to the parameter-file reader, shared by the libFuzzer
// target and the regression test that replays its findings:
//  - the reader never crashes, whatever it is given and however its questions are answered;
//  - a failed pass 0 changes nothing in the project;
//  - a file the program opened and saves again reads back without a question and saves to the
//    same lines (nothing the reader accepts is changed or lost by a save).
// The first input byte chooses the answers (bit i answers question i: 1 = OK/Yes).
#include "parameter_file.h"
#include "text_io.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

namespace zrv::fuzz {

class BitPrompter : public Prompter {
public:
    explicit BitPrompter(unsigned bits) : m_bits(bits) {}
    MsgButton message(MsgKind, const QString& text, MsgButtons buttons, MsgButton) override
    {
        ++count;
        last = text;
        const bool yes = (m_bits >> (m_index++ % 8)) & 1u;
        if (buttons == mbOk)
            return mbOk;
        if (yes)
            return (buttons & mbOk) ? mbOk : mbYes;
        return (buttons & mbCancel) ? mbCancel : mbNo;
    }
    QString openFileName(const FileDialogRequest&) override { return {}; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    int count = 0;
    QString last;

private:
    unsigned m_bits;
    unsigned m_index = 0;
};

[[noreturn]] inline void violated(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "parameter file oracle: %s %s\n", what, qPrintable(detail));
    std::abort();
}

// Values of the rows a file carries.
inline std::vector<fixed_t> savedValues(const Project& p)
{
    std::vector<fixed_t> v;
    for (int n = 1; n <= p.parameters.count(); ++n)
        v.push_back(p.parameters.row(n)->Value_Index[p.state.ControlModeColumn]);
    return v;
}

// Opens the lines into `project` the way the Open command does; true when it succeeded.
inline bool openLines(Project& project, Prompter& prompter, const QStringList& lines, ParameterFileInfo* info)
{
    ParameterFileReader reader(project, prompter);
    if (!reader.readLines(lines, 0))
        return false;
    int fw = 0, model = 0;
    if (!CheckFileSelection(project, prompter, reader.info(), &fw, &model))
        return false;
    ApplyFileSelection(project, fw, model, reader.info().flashNumber, reader.info().modelNumber);
    if (!reader.readLines(lines, 1))
        return false;
    TakeOverFileValues(project);
    TakeOverFileInformation(project.state, reader.info());
    *info = reader.info();
    return true;
}

inline void checkParameterFileInput(Project& first, Project& second, const QByteArray& data)
{
    if (data.isEmpty())
        return;
    const unsigned bits = static_cast<unsigned char>(data[0]);
    const QStringList lines = splitTextLines(data.mid(1));

    // Pass 0 alone must leave the project as it was.
    {
        const std::vector<fixed_t> before = savedValues(first);
        const ProjectState state = first.state;
        BitPrompter p(bits);
        ParameterFileReader reader(first, p);
        reader.readLines(lines, 0);
        if (savedValues(first) != before || first.state.ProjectName != state.ProjectName
            || first.state.FirmwareIndex != state.FirmwareIndex || first.state.ProjectModified != state.ProjectModified)
            violated("pass 0 changed the project");
    }

    BitPrompter p(bits);
    ParameterFileInfo info;
    if (!openLines(first, p, lines, &info))
        return;

    BitPrompter quiet(0xFF);
    const QStringList saved = ParameterFileLines(first, quiet, true, QStringLiteral("D"));
    BitPrompter strict(0xFF);
    ParameterFileInfo info2;
    if (!openLines(second, strict, saved, &info2) || strict.count != 0)
        violated("a saved file did not read back silently:", strict.last);
    BitPrompter quiet2(0xFF);
    const QStringList again = ParameterFileLines(second, quiet2, true, QStringLiteral("D"));
    if (again != saved) {
        for (qsizetype i = 0; i < std::min(again.size(), saved.size()); ++i)
            if (again[i] != saved[i])
                violated("saving again changed a line:", saved[i] + QStringLiteral(" -> ") + again[i]);
        violated("saving again changed the number of lines");
    }
}

} // namespace zrv::fuzz
