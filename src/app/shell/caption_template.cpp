/*
 * Replaces "%pN%" placeholders in command captions and puts the result on actions, with mnemonic
 * ampersands removed for the tooltip and status tip.
 */
#include "caption_template.h"

#include <QAction>

namespace zrv {

// Example with values {"ZRV"}: "&Read from %p1%" gives "&Read from ZRV"; a "%p2%" in it stays as
// it is.
QString fillCaptionTemplate(const QString& tpl, const QStringList& values)
{
    QString out = tpl;
    // Highest number first so that "%p1%" never eats the start of "%p10%".
    for (qsizetype i = values.size(); i >= 1; --i)
        out.replace(QStringLiteral("%p") + QString::number(i) + u'%', values[i - 1]);
    return out;
}

void applyCaptionTemplate(QAction* action, const QString& tpl, TemplateTarget target, const QStringList& values)
{
    if (!action || tpl.trimmed().isEmpty())
        return;
    const QString text = fillCaptionTemplate(tpl, values);
    // HintOnly leaves the action's text alone but still sets both hints.
    if (target == TemplateTarget::CaptionAndHint)
        action->setText(text);
    const QString hint = stripMnemonic(text);
    action->setToolTip(hint);
    action->setStatusTip(hint);
}

QString stripMnemonic(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A single "&", trailing ones included, is dropped; "&&" gives one "&" and skips the
        // second.
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

} // namespace zrv
