#pragma once
// Styled text of a report field: runs of text with bold, underline and a colour. The program's
// report texts carry a small markup (<b>, <u>, <FONT COLOR="#FF0000">); it is turned into runs
// once, here, so that no renderer ever sees a tag and every run is escaped by its writer.
#include <QString>
#include <cstdint>
#include <vector>

namespace zrv::report {

inline constexpr std::uint32_t kInkColor = 0; // 0xAARRGGBB; 0 is the report's own text colour
inline constexpr std::uint32_t kRed = 0xFFFF0000;

struct TextRun {
    QString text; // line breaks as "\n"
    bool bold = false;
    bool underline = false;
    std::uint32_t color = kInkColor;

    bool sameStyle(const TextRun& o) const { return bold == o.bold && underline == o.underline && color == o.color; }
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

class RichText {
public:
    RichText() = default;
    // A text shown exactly as written (user input, file contents): nothing in it is markup.
    static RichText plain(const QString& text);
    // The program's report markup: <b>, <u>, <FONT COLOR="#RRGGBB"> and their end tags, in any
    // letter case and nested; anything else, a "<" that opens no known tag included, is text.
    // "\r", "\r\n" and "\n" are line breaks.
    static RichText markup(const QString& text);

    const std::vector<TextRun>& runs() const { return m_runs; }
    bool isEmpty() const { return m_runs.empty(); }
    // The text without styles.
    QString plainText() const;
    // One style for the whole text (an empty text has one): spreadsheets write such a cell as a
    // plain string with one format.
    bool uniform() const;
    bool anyBold() const;

    // Adds a run, merging it into the last one when the style is the same.
    void append(const TextRun& run);
    RichText& operator+=(const RichText& other);

    friend bool operator==(const RichText&, const RichText&) = default;

private:
    std::vector<TextRun> m_runs;
};

// "\r\n" and "\r" become "\n".
QString normalizedLineBreaks(const QString& text);

} // namespace zrv::report
