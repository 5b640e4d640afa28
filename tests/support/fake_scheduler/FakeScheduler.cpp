/*
 * Answers the scheduler's calls from the fixed Answers given at construction and keeps no state
 * between calls. Each call goes through record(), which prints the line and appends it to the
 * record file if there is one. The two questions are recorded before their answer is chosen, so a
 * test sees even a call that gets no reply; an update is recorded last, after its metrics are
 * written.
 */
#include "tests/support/fake_scheduler/FakeScheduler.h"

#include "model/engine/Helper.h"
#include "pemmet/PathSet.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/PropertyList.h"
#include "platform/ipc/DBusCodec.h"

#include <QFile>

#include <cstdio>

using Scheduler = ComVantorel_FerloHelper::Scheduler;

FakeScheduler::FakeScheduler(Answers answers, QObject* parent) : QObject(parent), answers_(std::move(answers)) {}

void FakeScheduler::record(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
    if (answers_.recordPath.isEmpty())
        return;
    // Opened and closed for each line, so a reader finds the line in the file once the call is
    // done.
    QFile file(answers_.recordPath);
    if (file.open(QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

QVariantMap FakeScheduler::lastFileEventForPath(const QString& path, const QString& folderIdentifier)
{
    record(QStringLiteral("lastFileEventForPath %1 %2").arg(path, folderIdentifier));
    if (answers_.events == QLatin1String("silent")) {
        // With a delayed reply QtDBus sends nothing for this call, and the value returned below is
        // dropped.
        setDelayedReply(true); // never answered: the caller's timeout decides
        return {};
    }
    if (answers_.events == QLatin1String("abort"))
        return {{Scheduler::abortKey, true}};
    if (answers_.events == QLatin1String("none"))
        return {};
    // Any other word is taken as the path that changed: "/tmp/a" is answered as a path set holding
    // /tmp/a, archived under pathKey.
    ComVantorel_PemmetPathSet paths(ComVantorel_PemmetPathSet::DropCovered);
    paths.addPath(answers_.events, ComVantorel_PemmetPathSet::subtreeDepth);
    const QByteArray archive =
        platform::KeyedArchiver::archivedData(platform::Value(std::make_shared<ComVantorel_PemmetPathSet>(paths)));
    return {{Scheduler::pathKey, archive}};
}

bool FakeScheduler::isRunning()
{
    record(QStringLiteral("isRunning"));
    if (answers_.running == QLatin1String("silent")) {
        setDelayedReply(true);
        return false;
    }
    // Any word but "yes" and "silent" answers false, so a misspelt one acts as "no".
    return answers_.running == QLatin1String("yes");
}

void FakeScheduler::updateSchedulingForFolder(const QString& folderIdentifier, const QVariantMap& metrics)
{
    platform::Dictionary decoded;
    platform::Error error;
    // Metrics that do not decode leave only the "undecodable" line; the metrics file of an earlier
    // update stays as it was.
    if (!platform::DBusCodec::decodeDictionary(QVariant(metrics), &decoded, &error)) {
        record(QStringLiteral("undecodable metrics: %1").arg(error.toString()));
        return;
    }
    const platform::Value& triggers = decoded.value(Scheduler::triggerPathsKey);
    if (triggers.isData()) {
        // Only the path set class is accepted from the archive. The archived bytes are then
        // replaced by the set's description, or by "undecodable", so the property list holds text
        // a test can compare.
        const platform::Value paths = platform::KeyedUnarchiver::unarchivedObject(
            triggers.toData(), {ComVantorel_PemmetPathSet::archivedClassName()}, &error);
        decoded.setValue(Scheduler::triggerPathsKey,
                         paths.isNull() ? QStringLiteral("undecodable") : paths.toObject()->description());
    }
    if (!answers_.recordPath.isEmpty())
        platform::AtomicFile::write(answers_.recordPath + QStringLiteral(".metrics.plist"),
                                    platform::PropertyList::write(decoded, platform::PropertyListFormat::Xml));
    // Comes after the write, so a test that waits for this line does not read the metrics of the
    // update before.
    record(QStringLiteral("updateSchedulingForFolder %1").arg(folderIdentifier));
}
