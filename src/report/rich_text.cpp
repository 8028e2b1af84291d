/*
 * Turns text with a small markup into a list of styled runs: RichText::markup scans the text,
 * recognises `<b>`, `<u>` and `<font color="#rrggbb">` with their end tags, and cuts a new run
 * wherever the style changes. Every entry point first turns CR LF and lone CR into LF. append
 * merges a run into the previous one when both have the same style and drops empty runs, so the
 * run list never holds an empty run or two neighbours of one style, and uniform can simply count
 * runs.
 */
#include "rich_text.h"

#include <QRegularExpression>

namespace zrv::report {

// CR LF is replaced first so it becomes one break and not two. Example: "a\r\nb\rc" becomes
// "a\nb\nc". Text without CR is returned as it is.
QString normalizedLineBreaks(const QString& text)
{
    if (!text.contains(u'\r'))
        return text;
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

RichText RichText::plain(const QString& text)
{
    RichText r;
    // Empty text gives a RichText with no runs.
    if (!text.isEmpty())
        r.append(TextRun{normalizedLineBreaks(text)});
    return r;
}

namespace {

// A recognised tag at the start of text; its length in *length, or 0 when text does not start
// with one.
enum class Tag { None, Bold, BoldEnd, Underline, UnderlineEnd, Font, FontEnd };

// Each pattern is anchored at the offset, so a tag counts only if it starts exactly at `at`.
// Anything else beginning with '<', such as `<i>` or a font colour without exactly six hex digits,
// stays literal text. The \1 back-reference makes the closing quote match the opening one, or
// requires that there be none.
Tag tagAt(const QString& text, qsizetype at, qsizetype* length, std::uint32_t* color)
{
    static const QRegularExpression simple(QStringLiteral("<(/?)([bu])>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fontEnd(QStringLiteral("</font\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression font(
        QStringLiteral("<font\\s+color\\s*=\\s*([\"']?)#([0-9a-f]{6})\\1\\s*>"), QRegularExpression::CaseInsensitiveOption);
    // The caller keeps `at` below the text size, so indexing here stays in range.
    if (text[at] != u'<')
        return Tag::None;
    auto matchAt = [&](const QRegularExpression& re) {
        return re.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    };
    QRegularExpressionMatch m = matchAt(simple);
    if (m.hasMatch()) {
        *length = m.capturedLength();
        const bool end = !m.captured(1).isEmpty();
        const bool bold = m.captured(2).compare(QLatin1String("b"), Qt::CaseInsensitive) == 0;
        return bold ? (end ? Tag::BoldEnd : Tag::Bold) : (end ? Tag::UnderlineEnd : Tag::Underline);
    }
    m = matchAt(fontEnd);
    if (m.hasMatch()) {
        *length = m.capturedLength();
        return Tag::FontEnd;
    }
    m = matchAt(font);
    if (m.hasMatch()) {
        *length = m.capturedLength();
        *color = 0xFF000000u | m.captured(2).toUInt(nullptr, 16);
        return Tag::Font;
    }
    return Tag::None;
}

} // namespace

RichText RichText::markup(const QString& source)
{
    RichText r;
    const QString text = normalizedLineBreaks(source);
    // Counters rather than flags, so in `<b><b>x</b>y</b>` the "y" stays bold. Stray end tags stop
    // at 0. Colours form a stack: the innermost font tag wins, and its end tag brings back the
    // outer colour, or ink when the stack is empty.
    int bold = 0, underline = 0;
    std::vector<std::uint32_t> colors;
    QString pending;
    auto flush = [&] {
        if (pending.isEmpty())
            return;
        r.append(TextRun{pending, bold > 0, underline > 0, colors.empty() ? kInkColor : colors.back()});
        pending.clear();
    };
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype length = 0;
        std::uint32_t color = 0;
        const Tag tag = tagAt(text, i, &length, &color);
        if (tag == Tag::None) {
            pending += text[i];
            ++i;
            continue;
        }
        // The pending text is flushed before the tag changes the state, so it keeps the style that
        // was in force before the tag.
        flush();
        switch (tag) {
        case Tag::Bold: ++bold; break;
        case Tag::BoldEnd: bold = std::max(0, bold - 1); break;
        case Tag::Underline: ++underline; break;
        case Tag::UnderlineEnd: underline = std::max(0, underline - 1); break;
        case Tag::Font: colors.push_back(color); break;
        case Tag::FontEnd:
            if (!colors.empty())
                colors.pop_back();
            break;
        case Tag::None: break;
        }
        i += length;
    }
    flush();
    return r;
}

QString RichText::plainText() const
{
    QString out;
    for (const TextRun& run : m_runs)
        out += run.text;
    return out;
}

// Empty text counts as uniform. Because append merges runs of the same style, more than one run
// always means mixed styles.
bool RichText::uniform() const { return m_runs.size() <= 1; }

bool RichText::anyBold() const
{
    return std::any_of(m_runs.begin(), m_runs.end(), [](const TextRun& r) { return r.bold; });
}

void RichText::append(const TextRun& run)
{
    // Empty runs are dropped, so no stored run is ever empty.
    if (run.text.isEmpty())
        return;
    if (!m_runs.empty() && m_runs.back().sameStyle(run))
        m_runs.back().text += run.text;
    else
        m_runs.push_back(run);
}

RichText& RichText::operator+=(const RichText& other)
{
    // Goes through append so a run at the seam merges with the last run here when both have the
    // same style.
    for (const TextRun& run : other.m_runs)
        append(run);
    return *this;
}

} // namespace zrv::report
