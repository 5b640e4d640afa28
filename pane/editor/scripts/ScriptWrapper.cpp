/*
 * Turns an editor's text into a stored handler and back. sourceWithBody() puts the first and last
 * line around a body, bodyOfSource() finds them and cuts them off, and bodyRange() carries
 * positions from the whole source over to the body. All of them build on firstLine() and
 * lastLine(), so a change of wording there also changes which stored scripts are recognised.
 */
#include "pane/editor/scripts/ScriptWrapper.h"

#include "model/scripts/CompiledOSAScript.h"

#include "pemmet/Logging.h"

#include <algorithm>

namespace {

const QChar carriageReturn = QLatin1Char('\r');

// Both breaks count, because sourceWithBody() joins with carriage returns but leaves the breaks
// inside the body as they came.
bool isLineBreak(QChar c)
{
    return c == carriageReturn || c == QLatin1Char('\n');
}

// One level of indentation less: the scripts of the other platform indent
// a handler's body with a tab.
QString outdented(QString body)
{
    if (body.startsWith(QLatin1Char('\t')))
        body.remove(0, 1);
    // Only one tab goes per line: "\r\t\tx" becomes "\r\tx", as the next step looks at the tab
    // that is left, which is no break.
    for (qsizetype i = 0; i + 1 < body.size(); ++i)
        if (isLineBreak(body.at(i)) && body.at(i + 1) == QLatin1Char('\t'))
            body.remove(i + 1, 1);
    return body;
}

} // namespace

ComVantorel_FerloScriptWrapper::ComVantorel_FerloScriptWrapper(QString languageName, QString handlerName)
    : languageName_(std::move(languageName)), handlerName_(std::move(handlerName))
{
}

bool ComVantorel_FerloScriptWrapper::isAppleScript() const
{
    // Any other language name is handled as JavaScript.
    return languageName_ == ComVantorel_FerloCompiledOSAScript::appleScriptLanguageName();
}

QString ComVantorel_FerloScriptWrapper::firstLine() const
{
    return isAppleScript() ? QStringLiteral("on %1(theFile, inputAttributes)").arg(handlerName_)
                           : QStringLiteral("function %1(theFile, inputAttributes) {").arg(handlerName_);
}

QString ComVantorel_FerloScriptWrapper::lastLine() const
{
    return isAppleScript() ? QStringLiteral("end %1").arg(handlerName_) : QStringLiteral("}");
}

QString ComVantorel_FerloScriptWrapper::defaultBody(bool isCriteria)
{
    return isCriteria ? QStringLiteral("return true") : QString();
}

QString ComVantorel_FerloScriptWrapper::sourceWithBody(const QString& body) const
{
    return firstLine() + carriageReturn + body + carriageReturn + lastLine();
}

QString ComVantorel_FerloScriptWrapper::bodyOfSource(const QString& source) const
{
    const QString language = isAppleScript() ? QStringLiteral("AppleScript") : QStringLiteral("JavaScript");
    const QString olderFirstLine = QStringLiteral("on %1(theFile)").arg(handlerName_);
    qsizetype start = 0;
    if (source.startsWith(firstLine()))
        start = firstLine().size();
    else if (isAppleScript() && source.startsWith(olderFirstLine))
        start = olderFirstLine.size();
    else if (!source.isEmpty())
        PemmetLog(QStringLiteral("%1 missing preamble").arg(language));
    qsizetype end = source.size();
    // The length test keeps `end` from falling before `start`, so the length given to mid() is
    // never negative.
    if (source.endsWith(lastLine()) && source.size() - lastLine().size() >= start)
        end = source.size() - lastLine().size();
    else if (!source.isEmpty())
        PemmetLog(QStringLiteral("%1 missing postamble").arg(language));
    // Takes off the joining carriage return, not all blanks, so further empty lines of the body
    // stay. Testing start < end keeps at() inside the text when the body is empty.
    if (start < end && source.at(start).isSpace())
        ++start;
    if (start < end && source.at(end - 1).isSpace())
        --end;
    return outdented(source.mid(start, end - start));
}

ComVantorel_FerloScriptWrapper::Range ComVantorel_FerloScriptWrapper::bodyRange(Range sourceRange,
                                                                                qsizetype bodyLength) const
{
    // Both ends are clipped to the text, so that no part of the hidden
    // lines is ever selected and nothing past the text's end.
    const qsizetype hidden = firstLine().size() + 1;
    // Counts on a source made by sourceWithBody(), with one character between first line and body.
    // For a handler "f" in JavaScript the first line has 38 characters, so 39 are hidden: with a
    // body of 11, {46, 4} becomes {7, 4} and {0, 5} becomes {0, 0}.
    const qsizetype start = std::clamp<qsizetype>(sourceRange.location - hidden, 0, bodyLength);
    const qsizetype end
        = std::clamp<qsizetype>(sourceRange.location + std::max<qsizetype>(0, sourceRange.length) - hidden, start,
                                bodyLength);
    return {start, end - start};
}
