#pragma once
#include <QString>
#include <stdexcept>

namespace zrv {

// A built-in table failed one of its build checks. The program shows the text and ends.
class CatalogueBuildError : public std::runtime_error {
public:
    explicit CatalogueBuildError(const QString& text)
        : std::runtime_error(text.toStdString()), m_text(text)
    {
    }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// The box text of an exception that reached the event loop.
inline QString exceptionBoxText(const QString& what)
{
    return QStringLiteral("EXCEPTION ERROR : ") + what + QStringLiteral(" Program Aborted!");
}

} // namespace zrv
