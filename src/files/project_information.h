#pragma once
// The project information (name, user, 20 lines) as the information dialog edits it.
#include "project_state.h"

#include <QString>
#include <QStringList>

namespace zrv {

inline const QString kProjectInformationCaption = QStringLiteral("Project Information");

struct ProjectInformation {
    QString projectName;
    QString userName;
    QStringList lines; // the memo's lines
};

// The fields as the dialog shows them: name, user and the 20 lines (trailing empty ones left out).
ProjectInformation projectInformation(const ProjectState& state);
// Accept: the first 20 memo lines become the information lines (the rest are dropped), the
// others are emptied.
void storeProjectInformation(ProjectState& state, const ProjectInformation& info);
// Memo text split into lines the way the dialog's memo holds them (CR LF, LF or CR).
QStringList memoLines(const QString& text);

} // namespace zrv
