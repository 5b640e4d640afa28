#include "model/scripts/JavaScriptRunner.h"

#include "model/scripts/OSAScriptErrors.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJSEngine>
#include <QJSValueIterator>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr int maxNesting = 64;
constexpr double maxExactInteger = 9007199254740992.0; // 2^53
constexpr double maxDateMilliseconds = 8.64e15;         // the range of a JavaScript Date
const QString scriptFileName = QStringLiteral("script");

// Interrupts the engine when the time limit passes; the engine's own thread
// keeps running the script meanwhile.
class Watchdog {
public:
    Watchdog(QJSEngine& engine, double timeoutSeconds)
    {
        if (timeoutSeconds <= 0)
            return;
        const auto limit = std::chrono::duration<double>(timeoutSeconds);
        thread_ = std::thread([this, &engine, limit] {
            std::unique_lock lock(mutex_);
            if (!finished_.wait_for(lock, limit, [this] { return done_; })) {
                fired_ = true;
                engine.setInterrupted(true);
            }
        });
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        finished_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    bool fired() const { return fired_; }

private:
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::atomic<bool> fired_ = false;
    std::thread thread_;
};

bool failWith(platform::Dictionary* errorInfo, long long status, const QString& message)
{
    if (errorInfo)
        *errorInfo = ferloOSAErrorInfo(status, message);
    return false;
}

bool failTimedOut(platform::Dictionary* errorInfo, double timeoutSeconds)
{
    return failWith(errorInfo, ferloOSAStatusTimedOut,
                    QStringLiteral("The script did not finish within %1 seconds and was stopped.")
                        .arg(platform::formatReal(timeoutSeconds)));
}

// The range of the source line `line` (1-based) from column `column`.
// ECMAScript ends a line at LF, CR, CRLF, U+2028 and U+2029; scripts from
// the other platform join their lines with CR alone.
bool isLineTerminator(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029);
}

qsizetype endOfLine(const QString& source, qsizetype from)
{
    while (from < source.size() && !isLineTerminator(source.at(from)))
        ++from;
    return from;
}

platform::Dictionary lineRange(const QString& source, int line, int column)
{
    qsizetype start = 0;
    for (int i = 1; i < line && start < source.size(); ++i) {
        start = endOfLine(source, start);
        if (start < source.size())
            start += source.mid(start, 2) == QLatin1String("\r\n") ? 2 : 1;
    }
    const qsizetype end = endOfLine(source, start);
    const qsizetype location = std::min(end, start + std::max(column - 1, 0));
    return platform::Dictionary{{QStringLiteral("location"), location}, {QStringLiteral("length"), end - location}};
}

// A syntax error found by evaluating `source`, whose stack trace entry reads
// "<function>:<line>:<column>:file:<name>".
bool failSyntax(platform::Dictionary* errorInfo, const QString& source, const QJSValue& exception,
                const QStringList& trace)
{
    failWith(errorInfo, ferloOSAStatusSyntaxError, exception.toString());
    static const QRegularExpression position(QStringLiteral("^[^:]*:(\\d+):(-?\\d+):"));
    const QRegularExpressionMatch match = trace.isEmpty() ? QRegularExpressionMatch() : position.match(trace.first());
    if (errorInfo && match.hasMatch())
        errorInfo->setValue(ferloOSAScriptErrorRangeKey,
                            lineRange(source, match.captured(1).toInt(), match.captured(2).toInt()));
    return false;
}

QJSValue toScript(QJSEngine& engine, const platform::Value& value, int depth)
{
    using Type = platform::Value::Type;
    switch (value.type()) {
    case Type::Null: return QJSValue(QJSValue::NullValue);
    case Type::Bool: return QJSValue(value.toBool());
    case Type::Integer:
    case Type::Real: return QJSValue(value.toReal());
    case Type::String: return QJSValue(value.toString());
    case Type::Date: {
        const double unixSeconds = value.toDate().timeIntervalSinceReferenceDate() + platform::Date::unixEpochOffset;
        if (!(std::fabs(unixSeconds * 1000) <= maxDateMilliseconds))
            return QJSValue(QJSValue::NullValue);
        return engine.toScriptValue(QDateTime::fromMSecsSinceEpoch(std::llround(unixSeconds * 1000), Qt::UTC));
    }
    case Type::Data: return engine.toScriptValue(value.toData());
    case Type::Uid: return QJSValue(static_cast<double>(value.toUid().index));
    case Type::Array: {
        const platform::Array array = value.toArray();
        QJSValue list = engine.newArray(static_cast<uint>(array.count()));
        for (qsizetype i = 0; i < array.count() && depth < maxNesting; ++i)
            list.setProperty(static_cast<quint32>(i), toScript(engine, array.at(i), depth + 1));
        return list;
    }
    case Type::Dictionary: {
        QJSValue object = engine.newObject();
        for (const auto& [key, element] : value.toDictionary())
            if (depth < maxNesting)
                object.setProperty(key, toScript(engine, element, depth + 1));
        return object;
    }
    case Type::Object: return QJSValue(value.description());
    }
    return QJSValue();
}

class ResultConverter {
public:
    // Stops early once `watchdog` fired: a sparse array may claim billions of
    // elements, and getters run script code.
    ResultConverter(QJSEngine& engine, const Watchdog& watchdog)
        : isArrayBuffer_(engine.evaluate(QStringLiteral("(function (v) { return v instanceof ArrayBuffer; })"))),
          engine_(engine), watchdog_(watchdog)
    {
    }

    bool convert(const QJSValue& value, platform::Value* out, int depth = 0)
    {
        if (depth > maxNesting || watchdog_.fired())
            return false;
        if (value.isUndefined() || value.isNull())
            *out = platform::Value();
        else if (value.isBool())
            *out = value.toBool();
        else if (value.isNumber())
            *out = number(value.toNumber());
        else if (value.isString())
            *out = value.toString();
        else if (value.isDate())
            *out = date(value.toDateTime());
        else if (value.isError())
            *out = value.toString();
        else if (value.isArray())
            return convertArray(value, out, depth);
        else if (value.isCallable() || !value.isObject())
            return false;
        else if (isArrayBuffer_.call({value}).toBool())
            *out = engine_.fromScriptValue<QByteArray>(value);
        else
            return convertObject(value, out, depth);
        return true;
    }

private:
    // An invalid date ("new Date(NaN)") is no date.
    static platform::Value date(const QDateTime& dateTime)
    {
        if (!dateTime.isValid())
            return platform::Value();
        return platform::Date::fromUnixTime(static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000);
    }

    static platform::Value number(double d)
    {
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= maxExactInteger && !(d == 0 && std::signbit(d)))
            return static_cast<long long>(d);
        return d;
    }

    bool convertArray(const QJSValue& value, platform::Value* out, int depth)
    {
        platform::Array array;
        const quint32 length = value.property(QStringLiteral("length")).toUInt();
        for (quint32 i = 0; i < length; ++i) {
            platform::Value element;
            if (!convert(value.property(i), &element, depth + 1))
                return false;
            array.append(element);
        }
        *out = array;
        return true;
    }

    bool convertObject(const QJSValue& value, platform::Value* out, int depth)
    {
        platform::Dictionary dictionary;
        QJSValueIterator it(value);
        while (it.hasNext()) {
            it.next();
            platform::Value element;
            if (!convert(it.value(), &element, depth + 1))
                return false;
            dictionary.setValue(it.name(), element);
        }
        *out = dictionary;
        return true;
    }

    QJSValue isArrayBuffer_;
    QJSEngine& engine_;
    const Watchdog& watchdog_;
};

// Calls `function` with `arguments`, telling a thrown exception (of any
// value, "throw 5" included) from a returned value.
const QString trampolineSource = QStringLiteral(
    "(function (f, args) {"
    "  try { return { ok: true, value: f.apply(undefined, args) }; }"
    "  catch (e) { return { ok: false, error: e }; }"
    "})");

bool hasApplication(platform::Dictionary* errorInfo)
{
    if (QCoreApplication::instance())
        return true;
    return failWith(errorInfo, ferloOSAStatusLanguageUnavailable,
                    QStringLiteral("JavaScript cannot run before the program has made its QCoreApplication."));
}

} // namespace

bool ComVantorel_FerloJavaScriptRunner::checkSyntax(const QString& source, platform::Dictionary* errorInfo,
                                                    const ComVantorel_FerloScriptExecutionOptions& options)
{
    if (!hasApplication(errorInfo))
        return false;
    QJSEngine engine;
    Watchdog watchdog(engine, options.timeoutSeconds);
    // The Function constructor parses the text as a function body and runs none of it.
    const QJSValue function = engine.globalObject().property(QStringLiteral("Function")).callAsConstructor({source});
    if (watchdog.fired())
        return failTimedOut(errorInfo, options.timeoutSeconds);
    if (!function.isError())
        return true;
    // It tells no position; a program with the same text fails to parse as
    // well, so evaluating it runs nothing and finds the line and column.
    QStringList trace;
    const QJSValue exception = engine.evaluate(source, scriptFileName, 1, &trace);
    if (watchdog.fired())
        return failTimedOut(errorInfo, options.timeoutSeconds);
    return failSyntax(errorInfo, source, trace.isEmpty() ? function : exception, trace);
}

bool ComVantorel_FerloJavaScriptRunner::callHandler(const QString& source, const QString& handler,
                                                    const platform::Array& arguments, platform::Value* result,
                                                    platform::Dictionary* errorInfo,
                                                    const ComVantorel_FerloScriptExecutionOptions& options)
{
    if (!hasApplication(errorInfo))
        return false;
    QJSEngine engine;
    const QJSValue trampoline = engine.evaluate(trampolineSource);
    Watchdog watchdog(engine, options.timeoutSeconds);
    ResultConverter converter(engine, watchdog);

    QStringList trace;
    const QJSValue completion = engine.evaluate(source, scriptFileName, 1, &trace);
    if (watchdog.fired())
        return failTimedOut(errorInfo, options.timeoutSeconds);
    if (!trace.isEmpty()) {
        if (completion.property(QStringLiteral("name")).toString() == QLatin1String("SyntaxError"))
            return failSyntax(errorInfo, source, completion, trace);
        return failWith(errorInfo, ferloOSAStatusScriptError, completion.toString());
    }
    const QJSValue function = engine.globalObject().property(handler);
    if (!function.isCallable())
        return failWith(errorInfo, ferloOSAStatusHandlerNotFound,
                        QStringLiteral("The script has no handler named \"%1\".").arg(handler));

    QJSValue list = engine.newArray(static_cast<uint>(arguments.count()));
    for (qsizetype i = 0; i < arguments.count(); ++i)
        list.setProperty(static_cast<quint32>(i), toScript(engine, arguments.at(i), 1));
    const QJSValue outcome = trampoline.call({function, list});
    if (watchdog.fired())
        return failTimedOut(errorInfo, options.timeoutSeconds);
    if (!outcome.property(QStringLiteral("ok")).toBool()) {
        const QJSValue exception = outcome.isError() ? outcome : outcome.property(QStringLiteral("error"));
        return failWith(errorInfo, ferloOSAStatusScriptError, exception.toString());
    }
    platform::Value converted;
    const bool convertible = converter.convert(outcome.property(QStringLiteral("value")), &converted);
    if (watchdog.fired())
        return failTimedOut(errorInfo, options.timeoutSeconds);
    if (!convertible)
        return failWith(errorInfo, ferloOSAStatusCannotConvert,
                        QStringLiteral("The handler \"%1\" returned a value that cannot be used (a function, or "
                                       "values nested more than %2 levels deep).")
                            .arg(handler)
                            .arg(maxNesting));
    if (result)
        *result = converted;
    return true;
}
