#pragma once

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <optional>
#include <utility>

// Small text and range helpers shared by the match tokens, the patterns and
// the date detector.
namespace ferlopattern {

using Range = std::pair<qint64, qint64>; // location, length

// `text` with every regular-expression metacharacter escaped, so that it
// matches only itself.
inline QString escapedPattern(const QString& text)
{
    static const QString metacharacters = QStringLiteral("\\^$.|?*+()[]{}/-#");
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (metacharacters.contains(c))
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    return escaped;
}

// A month name or am/pm symbol as names are compared: composed, case folded,
// without a final period ("Jan." and "jan" are the same name).
inline QString comparableName(QString name)
{
    name = name.normalized(QString::NormalizationForm_C).toCaseFolded();
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name;
}

// The smallest range covering both; a missing range adds nothing.
inline std::optional<Range> unitedRange(std::optional<Range> a, std::optional<Range> b)
{
    if (!a || !b)
        return a ? a : b;
    const qint64 start = std::min(a->first, b->first);
    return Range(start, std::max(a->first + a->second, b->first + b->second) - start);
}

} // namespace ferlopattern
