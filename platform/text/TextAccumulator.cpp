#include "platform/text/TextAccumulator.h"

namespace platform {

TextAccumulator::TextAccumulator(qsizetype maxChars) : maxChars_(qMax<qsizetype>(maxChars, 0)) {}

void TextAccumulator::append(QStringView text)
{
    if (full_ || text.isEmpty())
        return;
    const qsizetype room = maxChars_ - text_.size();
    if (text.size() <= room) {
        text_.append(text);
        if (text_.size() == maxChars_)
            full_ = true;
        return;
    }
    qsizetype keep = room;
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    text_.append(text.first(keep));
    full_ = true;
}

void TextAccumulator::appendCodePoint(char32_t codePoint)
{
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        codePoint = 0xFFFD;
    if (QChar::requiresSurrogates(codePoint)) {
        const QChar pair[2] = {QChar(QChar::highSurrogate(codePoint)), QChar(QChar::lowSurrogate(codePoint))};
        append(QStringView(pair, 2));
    } else {
        append(QChar(char16_t(codePoint)));
    }
}

void TextAccumulator::endLine()
{
    if (!text_.isEmpty() && text_.back() != QLatin1Char('\n'))
        append(QLatin1Char('\n'));
}

void TextAccumulator::separateWords()
{
    if (!text_.isEmpty() && !text_.back().isSpace())
        append(QLatin1Char(' '));
}

QString TextAccumulator::take()
{
    full_ = false;
    return std::exchange(text_, QString());
}

} // namespace platform
