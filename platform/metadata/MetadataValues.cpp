#include "platform/metadata/MetadataValues.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace platform {

namespace {

// Seconds east of UTC of an offset text, or nothing when it is not one.
std::optional<int> offsetSeconds(const QString& offset)
{
    const QString text = offset.trimmed();
    if (text == QLatin1String("Z"))
        return 0;
    static const QRegularExpression pattern(QStringLiteral("^([+-])(\\d{2}):?(\\d{2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int hours = match.captured(2).toInt();
    const int minutes = match.captured(3).toInt();
    if (hours > 14 || minutes > 59)
        return std::nullopt;
    const int seconds = hours * 3600 + minutes * 60;
    return match.captured(1) == QLatin1String("-") ? -seconds : seconds;
}

} // namespace

void MetadataValues::setText(Dictionary* values, const QString& name, const QString& text)
{
    QString trimmed = text.trimmed();
    // Fixed-size text fields arrive padded with NULs.
    while (trimmed.endsWith(QChar(0)))
        trimmed.chop(1);
    trimmed = trimmed.trimmed();
    if (!trimmed.isEmpty())
        values->setValue(name, trimmed);
}

void MetadataValues::setTexts(Dictionary* values, const QString& name, const QStringList& texts)
{
    QStringList kept;
    for (const QString& text : texts) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty() && !kept.contains(trimmed))
            kept.append(trimmed);
    }
    if (!kept.isEmpty())
        values->setValue(name, stringArray(kept));
}

Array MetadataValues::stringArray(const QStringList& strings)
{
    Array array;
    for (const QString& string : strings)
        array.append(string);
    return array;
}

std::optional<Date> MetadataValues::parseDateTime(const QString& text, const QString& offset)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{4})[:-](\\d{2})[:-](\\d{2})[ T](\\d{2}):(\\d{2}):(\\d{2})"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    const std::optional<int> east = offsetSeconds(offset);
    const QDateTime moment = east ? QDateTime(day, time, QTimeZone(*east)) : QDateTime(day, time);
    if (!moment.isValid())
        return std::nullopt;
    return Date::fromUnixTime(double(moment.toSecsSinceEpoch()));
}

} // namespace platform
