#include "model/rules/ValueTemplate.h"

namespace {

// Steps over white space (line breaks included) from `position`.
qsizetype skipWhiteSpace(const QString& text, qsizetype position)
{
    while (position < text.size() && text.at(position).isSpace())
        ++position;
    return position;
}

} // namespace

QString ferloPlaceholderForTokenName(const QString& name) { return QStringLiteral("${%1}").arg(name); }

QString ferloReplaceTokenWithName(const QString& templateText, const QString& name, const QString& value)
{
    QString filled = templateText;
    return filled.replace(ferloPlaceholderForTokenName(name), value, Qt::CaseSensitive);
}

std::optional<QString> ferloExtractValueFromString(const QString& templateText, const QString& filledText,
                                                   const QString& name)
{
    const QString placeholder = ferloPlaceholderForTokenName(name);
    const qsizetype at = templateText.indexOf(placeholder);
    if (at <= 0)
        return std::nullopt;
    const QString before = templateText.left(at);
    const QString after = templateText.mid(at + placeholder.size());

    qsizetype position = skipWhiteSpace(filledText, 0);
    if (!QStringView(filledText).mid(position).startsWith(before))
        return std::nullopt;
    position = skipWhiteSpace(filledText, position + before.size());

    // A placeholder that ends the template takes the rest of the text: using
    // the text before it as the end marker would cut a value that happens to
    // contain that text ("*.${VALUE}" read back from "*.tar*.gz").
    qsizetype end = after.isEmpty() ? filledText.size() : filledText.indexOf(after, position);
    if (end < 0)
        end = filledText.size();
    if (end <= position)
        return std::nullopt;
    return filledText.mid(position, end - position);
}
