#pragma once
// --json: a command's result as one JSON document on stdout, for scripts.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace zrv::cli {

inline void printJson(QTextStream& out, const QJsonObject& document)
{
    out << QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented));
    out.flush();
}

} // namespace zrv::cli
