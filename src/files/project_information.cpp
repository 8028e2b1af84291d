/*
 * Converts the project state's name, user and fixed array of information lines to and from the
 * form the information dialog edits, and splits memo text into lines.
 */
#include "project_information.h"

#include <QRegularExpression>

namespace zrv {

ProjectInformation projectInformation(const ProjectState& state)
{
    ProjectInformation info;
    info.projectName = state.ProjectName;
    info.userName = state.UserName;
    int last = kInfoLines - 1;
    while (last >= 0 && state.ProjectInfo[static_cast<std::size_t>(last)].LINE.isEmpty())
        --last;
    for (int i = 0; i <= last; ++i)
        info.lines << state.ProjectInfo[static_cast<std::size_t>(i)].LINE;
    return info;
}

void storeProjectInformation(ProjectState& state, const ProjectInformation& info)
{
    state.ProjectName = info.projectName;
    state.UserName = info.userName;
    for (int i = 0; i < kInfoLines; ++i)
        state.ProjectInfo[static_cast<std::size_t>(i)].LINE = i < info.lines.size() ? info.lines[i] : QString();
}

QStringList memoLines(const QString& text)
{
    // Empty text gives no lines at all rather than one empty line.
    if (text.isEmpty())
        return {};
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    // A memo ending in a line break has no further line.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace zrv
