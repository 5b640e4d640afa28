#include "platform/system/DesktopExecLine.h"

#include "platform/system/DesktopKeyFile.h"

#include <QFileInfo>
#include <QUrl>

#include <cstring>

namespace platform {

namespace {

constexpr const char* fileCodes = "fFuU";
constexpr const char* deprecatedCodes = "dDnNvm";

bool isFileCode(char code)
{
    return code != 0 && std::strchr(fileCodes, code) != nullptr;
}

bool isKnownCode(char code)
{
    return isFileCode(code) || code == 'i' || code == 'c' || code == 'k' ||
           (code != 0 && std::strchr(deprecatedCodes, code) != nullptr);
}

Error malformed(const QString& exec, const QString& why)
{
    return Error{QStringLiteral("DesktopEntry"), 1, QStringLiteral("Malformed Exec line \"%1\": %2").arg(exec, why)};
}

// The characters that make an argument need quotes, in both readers.
bool needsQuotes(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument)
        if (reserved.contains(c))
            return true;
    return false;
}

QString quotedArgument(const QString& argument, DesktopExecLine::Target target)
{
    QString word;
    const bool quoting = needsQuotes(argument);
    if (quoting)
        word += QLatin1Char('"');
    for (const QChar c : argument) {
        if (quoting && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
                        || c == QLatin1Char('\\')))
            word += QLatin1Char('\\');
        if (c == QLatin1Char('%') && target == DesktopExecLine::Target::DesktopEntry)
            word += QLatin1Char('%');
        word += c;
    }
    if (quoting)
        word += QLatin1Char('"');
    return word;
}

} // namespace

QString DesktopExecLine::written(const QStringList& arguments, Target target)
{
    QStringList words;
    for (const QString& argument : arguments)
        words.append(quotedArgument(argument, target));
    return DesktopKeyFile::escape(words.join(QLatin1Char(' ')));
}

// Splits the line into arguments of literal and field-code pieces.
class DesktopExecLine::Parser {
public:
    explicit Parser(const QString& exec) : exec_(exec) {}

    bool run(DesktopExecLine* line, Error* error)
    {
        for (i_ = 0; i_ < exec_.size(); ++i_) {
            const QChar c = exec_.at(i_);
            if (quote_ == 0 && (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n'))) {
                finishArgument(line);
            } else if (quote_ == 0 && (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
                quote_ = c.unicode();
                started_ = true;
            } else if (quote_ != 0 && c.unicode() == quote_) {
                quote_ = 0;
            } else if (c == QLatin1Char('\\') && quote_ != '\'') {
                escape();
            } else if (c == QLatin1Char('%')) {
                if (!fieldCode(line, error))
                    return false;
            } else {
                literal(c);
            }
        }
        if (quote_ != 0)
            return fail(error, malformed(exec_, QStringLiteral("unterminated quote")));
        finishArgument(line);
        if (line->arguments_.isEmpty())
            return fail(error, malformed(exec_, QStringLiteral("no program")));
        const Argument& program = line->arguments_.first();
        for (const Piece& piece : program)
            if (piece.code != 0)
                return fail(error, malformed(exec_, QStringLiteral("the program is a field code")));
        if (program.isEmpty() || program.first().text.isEmpty())
            return fail(error, malformed(exec_, QStringLiteral("no program")));
        return true;
    }

private:
    void literal(QChar c)
    {
        started_ = true;
        if (current_.isEmpty() || current_.last().code != 0)
            current_.append(Piece{});
        current_.last().text.append(c);
    }

    void escape()
    {
        if (i_ + 1 == exec_.size()) {
            literal(QLatin1Char('\\'));
            return;
        }
        const QChar next = exec_.at(i_ + 1);
        // Inside double quotes only the four reserved characters are escaped.
        const bool escapes = quote_ == 0 || next == QLatin1Char('"') || next == QLatin1Char('`') ||
                             next == QLatin1Char('$') || next == QLatin1Char('\\');
        if (escapes)
            ++i_;
        literal(escapes ? next : QLatin1Char('\\'));
    }

    bool fieldCode(DesktopExecLine* line, Error* error)
    {
        if (i_ + 1 == exec_.size())
            return fail(error, malformed(exec_, QStringLiteral("\"%\" at the end")));
        const QChar next = exec_.at(++i_);
        if (next == QLatin1Char('%')) {
            literal(next);
            return true;
        }
        const char code = next.unicode() < 128 ? char(next.unicode()) : 0;
        if (!isKnownCode(code))
            return fail(error, malformed(exec_, QStringLiteral("unknown field code %%1").arg(next)));
        if (isFileCode(code) && quote_ != 0)
            return fail(error, malformed(exec_, QStringLiteral("%%1 inside quotes").arg(next)));
        if (isFileCode(code)) {
            if (line->fileCode_ != 0)
                return fail(error, malformed(exec_, QStringLiteral("more than one file field code")));
            line->fileCode_ = code;
        }
        started_ = true;
        current_.append(Piece{QString(), code});
        return true;
    }

    void finishArgument(DesktopExecLine* line)
    {
        if (started_)
            line->arguments_.append(current_);
        current_.clear();
        started_ = false;
    }

    const QString& exec_;
    qsizetype i_ = 0;
    char16_t quote_ = 0;
    bool started_ = false;
    Argument current_;
};

std::optional<DesktopExecLine> DesktopExecLine::parse(const QString& exec, Error* error)
{
    DesktopExecLine line;
    if (!Parser(exec).run(&line, error))
        return std::nullopt;
    // %F, %U and %i stand for whole arguments and cannot be spliced into text.
    for (const Argument& argument : line.arguments_)
        for (const Piece& piece : argument)
            if ((piece.code == 'F' || piece.code == 'U' || piece.code == 'i') && argument.size() > 1) {
                fail(error, malformed(exec, QStringLiteral("%%1 must be an argument of its own").arg(QLatin1Char(piece.code))));
                return std::nullopt;
            }
    return line;
}

QString DesktopExecLine::program() const
{
    return arguments_.isEmpty() || arguments_.first().isEmpty() ? QString() : arguments_.first().first().text;
}

QList<QStringList> DesktopExecLine::commandLines(const QStringList& paths, const Context& context) const
{
    QStringList absolute;
    for (const QString& path : paths)
        absolute.append(QFileInfo(path).absoluteFilePath());
    if (fileCode_ == 'f' || fileCode_ == 'u') {
        if (absolute.isEmpty())
            return {expand({}, context)};
        QList<QStringList> lines;
        for (const QString& path : absolute)
            lines.append(expand({path}, context));
        return lines;
    }
    QStringList line = expand(absolute, context);
    if (fileCode_ == 0)
        line.append(absolute);
    return {line};
}

QStringList DesktopExecLine::expand(const QStringList& paths, const Context& context) const
{
    const bool asUrls = fileCode_ == 'u' || fileCode_ == 'U';
    QStringList files;
    for (const QString& path : paths)
        files.append(asUrls ? QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) : path);

    QStringList argv;
    for (const Argument& argument : arguments_) {
        if (argument.isEmpty()) { // a quoted empty argument stays
            argv.append(QString());
            continue;
        }
        const Piece& first = argument.first();
        if (argument.size() == 1 && (first.code == 'F' || first.code == 'U')) {
            argv.append(files);
            continue;
        }
        if (argument.size() == 1 && first.code == 'i') {
            if (!context.icon.isEmpty())
                argv << QStringLiteral("--icon") << context.icon;
            continue;
        }
        QString text;
        bool hasLiteral = false;
        for (const Piece& piece : argument) {
            switch (piece.code) {
            case 0: text += piece.text; hasLiteral = true; break;
            case 'f': case 'u': text += files.value(0); break;
            case 'c': text += context.name; break;
            case 'k': text += context.desktopFilePath; break;
            default: break; // deprecated codes expand to nothing
            }
        }
        // An argument made only of codes that expanded to nothing disappears.
        if (hasLiteral || !text.isEmpty())
            argv.append(text);
    }
    return argv;
}

} // namespace platform
