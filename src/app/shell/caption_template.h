#pragma once
// Command captions built from templates in which "%p1%", "%p2%", ... stand for product words.
#include <QString>
#include <QStringList>

class QAction;

namespace zrv {

inline const QString kProductWord = QStringLiteral("ZRV");

// "%p1%" takes values[0], "%p2%" values[1], ...; placeholders without a value stay as they are.
QString fillCaptionTemplate(const QString& tpl, const QStringList& values);

enum class TemplateTarget { CaptionAndHint, HintOnly };
// Applies a template to an action; a template that is empty after trimming changes nothing.
void applyCaptionTemplate(QAction* action, const QString& tpl, TemplateTarget target,
                          const QStringList& values = {kProductWord});

// "&Read from ZRV" -> "Read from ZRV"; "&&" stays one "&".
QString stripMnemonic(const QString& caption);

} // namespace zrv
