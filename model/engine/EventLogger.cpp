/*
 * Turns an event into a log line and a notification, each rendered separately from the same format
 * and objects: full paths for the log, short names for the notification. The logEvent overloads
 * and the file variants all end in the longest logEvent, where the destination mask decides which
 * of the two texts is made. Rendering collects views of text instead of building strings, so the
 * texts behind them must stay alive until the line is written or joined. The error variant first
 * consults and updates the file's record to choose the mask.
 */
#include "model/engine/EventLogger.h"

#include "model/engine/FileDB.h"
#include "model/engine/Helper.h"
#include "model/engine/Notifier.h"
#include "model/files/Common.h"
#include "model/files/FileData.h"
#include "pemmet/FileAlias.h"
#include "pemmet/Logging.h"
#include "platform/core/Clock.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/predicates/InterfaceCast.h"
#include "platform/ipc/DBusServer.h"

#include <QVarLengthArray>

#include <numeric>

using Common = ComVantorel_FerloCommon;
using platform::Value;

namespace {

QString lastComponent(const QString& path)
{
    // One trailing slash is dropped so that "/a/b/" gives "b" and not an empty text. "/" alone is
    // not shortened and gives "". A string without a slash comes back whole, since lastIndexOf
    // answers -1 and mid starts at 0.
    const QString trimmed = path.endsWith(QLatin1Char('/')) && path.size() > 1 ? path.chopped(1) : path;
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

// Renders one object for a placeholder. Whatever has no rendering, such as a number or a null,
// gives an empty string, so its placeholder vanishes from the text.
QString render(const Value& value, bool verbose)
{
    if (value.isString())
        return verbose ? value.toString() : lastComponent(value.toString());
    if (value.isDictionary()) {
        const Value& inner = value.toDictionary().value(verbose ? QStringLiteral("path") : QStringLiteral("displayName"));
        return inner.isNull() ? QString() : inner.toString(inner.description());
    }
    if (!value.isObject())
        return QString();
    const platform::ObjectPtr object = value.toObject();
    // File data and folders, by far the most common objects here, are tried
    // first, through the cast that remembers where each class keeps it.
    if (const auto* item = platform::interfaceOf<ComVantorel_FerloFileItem>(object.get()))
        return verbose ? item->path() : item->displayName();
    // The alias's path goes through render again as a string, which shortens it to its last
    // component when not verbose.
    if (auto* alias = dynamic_cast<ComVantorel_PemmetFileAlias*>(object.get()))
        return render(Value(alias->path()), verbose);
    return QString();
}

// A format rendered with its objects (see the header), as the pieces of
// text it is made of: views of the format and of the rendered objects,
// which it holds.
struct RenderedFormat {
    QVarLengthArray<QString, 4> objects;
    // Some of these views point into the format string passed to renderFormat, which this struct
    // does not own: the format has to outlive it.
    QVarLengthArray<QStringView, 16> pieces;

    QString joined() const
    {
        QString text;
        // Reserves the summed length of the pieces, with 64 to spare, so that the appends below
        // need no further allocation.
        text.reserve(64 + std::accumulate(pieces.cbegin(), pieces.cend(), qsizetype(0),
                                          [](qsizetype size, QStringView piece) { return size + piece.size(); }));
        for (const QStringView piece : pieces)
            text += piece;
        return text;
    }
};

void addRendered(RenderedFormat& out, const Value& object, bool verbose)
{
    // The views are of the text, which stays where it is as the array grows.
    out.objects.append(render(object, verbose));
    out.pieces.append(out.objects.back());
}

// Splits the format at its placeholders and appends the pieces in order. Numbered placeholders do
// not move the counter of the plain ones: "%1$@ to %@" with objects a and b gives "a to a". Each
// branch moves i forward, so the loop ends on any input.
void renderFormat(RenderedFormat& out, const QString& format, const platform::Array& objects, bool verbose)
{
    qsizetype sequential = 0;
    const qsizetype length = format.size();
    const QStringView text(format);
    for (qsizetype i = 0; i < length;) {
        if (format.at(i) != QLatin1Char('%')) {
            // The text up to the next placeholder goes in as one piece.
            qsizetype end = format.indexOf(QLatin1Char('%'), i);
            if (end < 0)
                end = length;
            out.pieces.append(text.mid(i, end - i));
            i = end;
            continue;
        }
        qsizetype j = i + 1;
        // isDigit also accepts digits of other scripts, so the second test keeps the number to
        // ASCII 0 to 9.
        while (j < length && format.at(j).isDigit() && format.at(j).unicode() < 128)
            ++j;
        if (j > i + 1) {
            if (text.mid(j, 2) == QLatin1String("$@")) {
                bool ok = false;
                const qsizetype n = text.mid(i + 1, j - i - 1).toLongLong(&ok);
                // An index of 0, one beyond the objects, or one too large for the conversion adds
                // nothing, yet the whole placeholder is still skipped below. With two objects,
                // "a%3$@b" gives "ab".
                if (ok && n >= 1 && n <= objects.count())
                    addRendered(out, objects.at(n - 1), verbose);
                i = j + 2;
            } else {
                // "%" and its digits stay as they are.
                out.pieces.append(text.mid(i, j - i));
                i = j;
            }
            continue;
        }
        if (j < length && format.at(j) == QLatin1Char('@')) {
            // A "%@" beyond the last object is dropped from the text in the same way.
            if (sequential < objects.count())
                addRendered(out, objects.at(sequential), verbose);
            ++sequential;
            i = j + 1;
            continue;
        }
        // A lone "%" is passed on by itself and scanning resumes right behind it. There is no
        // escape: "%%" stays two signs, and in "%%@" the second sign still starts a placeholder.
        out.pieces.append(text.mid(i, 1));
        i = j;
    }
}

} // namespace

ComVantorel_FerloEventLogger::ComVantorel_FerloEventLogger()
{
    const QDBusConnection bus = Common::busConnection();
    // The proxy is made only when somebody owns the name now. Without one, logEvent returns before
    // it renders a notification.
    if (bus.isConnected() && platform::DBusServer::isNameOwned(bus, Common::notifierServerName))
        proxy_.emplace(Common::notifierServerName, Common::notifierObjectPath, Common::notifierInterfaceName, bus,
                       ComVantorel_FerloHelper::Scheduler::callTimeoutMs);
    const Value frequency = Common::preferences()->value(QStringLiteral("ErrorNotificationFrequency"));
    // An absent preference matches neither branch and leaves the frequency at its initial 0.
    if (frequency.isInteger() || frequency.isReal())
        errorFrequency_ = frequency.toInteger();
    else if (!frequency.isNull()) {
        PemmetLog(QStringLiteral("The preference ErrorNotificationFrequency is not a number; %1 s are used.")
                      .arg(defaultErrorFrequency));
        errorFrequency_ = defaultErrorFrequency;
    }
}

void ComVantorel_FerloEventLogger::logEvent(const QString& type, const QString& title, const QString& description)
{
    // With no objects the description is taken literally, so a file name containing "%@" is safe
    // from being read as a placeholder.
    logEvent(type, title, description, platform::Array(), Value());
}

void ComVantorel_FerloEventLogger::logEvent(const QString& type, const QString& title, const QString& description,
                                            const Value& target)
{
    logEvent(type, title, description, platform::Array(), target);
}

void ComVantorel_FerloEventLogger::logEvent(const QString& type, const QString& title, const QString& descriptionFormat,
                                            const platform::Array& objects, const Value& target,
                                            quint32 destinationMask, bool sticky, const QString& soundName)
{
    // Records what was asked for, before anything is dropped: the notification bit stays set even
    // when there is no notifier.
    lastMask_ = destinationMask;
    if (destinationMask & logDestination) {
        // "[<type>] <title>: <text>", written from its pieces: the text is
        // never made as a whole before it is spelled for the log.
        RenderedFormat line;
        // The piece is a view of the member lineStart_, which the next change of type or title
        // replaces. The line is therefore written out within this block.
        line.pieces.append(lineStart(type, title));
        if (objects.isEmpty())
            line.pieces.append(descriptionFormat);
        else
            renderFormat(line, descriptionFormat, objects, true);
        PemmetLogParts(line.pieces);
    }
    // Without a helper to post it, a notification's text is not made.
    if (!(destinationMask & notificationDestination) || !proxy_)
        return;
    const QString noteText = objects.isEmpty() ? descriptionFormat : _formatString(descriptionFormat, objects, false);
    QString targetText;
    // The item's own path is preferred, then a plain string. Any other target, including a null
    // one, sends an empty text.
    if (const auto item = std::dynamic_pointer_cast<ComVantorel_FerloFileItem>(target.toObject()))
        targetText = item->path();
    else if (target.isString())
        targetText = target.toString();
    proxy_->send(ComVantorel_FerloNotifier::postNotification,
                 {type, title, noteText, targetText, sticky, soundName});
}

const QString& ComVantorel_FerloEventLogger::lineStart(const QString& type, const QString& title)
{
    // The emptiness test covers the first call: with an empty type and title the comparisons alone
    // would find no change and return an empty start. A start once built is never empty, as it has
    // at least its brackets and colon.
    if (lineStart_.isEmpty() || type != startType_ || title != startTitle_) {
        startType_ = type;
        startTitle_ = title;
        lineStart_ = QLatin1Char('[') + type + QStringLiteral("] ") + title + QStringLiteral(": ");
    }
    return lineStart_;
}

void ComVantorel_FerloEventLogger::logSingleFileEventWithTitle(
    const QString& title, const QString& descriptionFormat, const std::shared_ptr<ComVantorel_FerloFileData>& file)
{
    logEvent(fileEvent, title, descriptionFormat, platform::Array{Value(file)}, Value(file));
}

bool ComVantorel_FerloEventLogger::logSingleFileErrorEventWithTitle(
    const QString& title, const QString& descriptionFormat, const std::shared_ptr<ComVantorel_FerloFileData>& file)
{
    return logFileErrorEventWithTitle(title, descriptionFormat, file, platform::Array{Value(file)});
}

bool ComVantorel_FerloEventLogger::logFileErrorEventWithTitle(const QString& title, const QString& descriptionFormat,
                                                              const std::shared_ptr<ComVantorel_FerloFileData>& file,
                                                              const platform::Array& objects)
{
    quint32 mask = allDestinations;
    // Without a file or without a record there is nothing to compare with, so the error goes to
    // all destinations and the answer is false.
    const std::optional<platform::Dictionary> record = file ? file->ferloAttributes() : std::nullopt;
    if (record) {
        platform::Dictionary entry = *record;
        const platform::Date now = platform::Clock::currentDate();
        // Rendered the way the notification shows it, with short names. Two errors that differ
        // only in the folders of their paths therefore count as the same message.
        const QString message = _formatString(descriptionFormat, objects, false);
        const Value& lastTime = entry.value(lastErrorNotificationTimeKey);
        const QString lastMessage = entry.value(ComVantorel_FerloFileDB::Keys::lastErrorMessage).toString();
        const double cutoff = now.timeIntervalSinceReferenceDate() - double(errorFrequency_);
        // With a frequency of 3600 and the time now 10000, the cutoff is 6400: the same message
        // last recorded at 7000 is only logged, one from 6000 is notified again. Below 1 the age
        // no longer matters and an equal message stays silent. A changed message, or a record
        // without a date, is notified in either case.
        if (lastTime.isDate() && throttleErrors_
            && (cutoff < lastTime.toDate().timeIntervalSinceReferenceDate() || errorFrequency_ < 1)
            && message == lastMessage)
            mask = allButNotification;
        // Written after the comparison above, which needs the old values, and also when the
        // notification is held back. The record is reached through the entry handle, which shares
        // its contents.
        entry.setValue(ComVantorel_FerloFileDB::Keys::lastErrorMessage, message);
        entry.setValue(lastErrorNotificationTimeKey, now);
    }
    logEvent(errorEvent, title, descriptionFormat, objects, Value(file), mask);
    return record.has_value();
}

QString ComVantorel_FerloEventLogger::_formatString(const QString& format, const platform::Array& objects, bool verbose)
{
    RenderedFormat rendered;
    renderFormat(rendered, format, objects, verbose);
    // The join makes a string of its own, so the result does not depend on the format or on the
    // rendered objects, which end with this call.
    return rendered.joined();
}
