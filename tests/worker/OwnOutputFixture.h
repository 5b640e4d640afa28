#pragma once

// The real program, unforced, run after run, on rules whose actions leave
// their file elsewhere than its name tells: scripts that note what they were
// given, moves, renames and a look at every file left below a folder.

#include "tests/worker/WorkerProgramFixture.h"

#include "tests/support/ScopedMount.h"

#include "model/actions/CopyAction.h"
#include "model/actions/MoveAction.h"
#include "model/actions/RecurseAction.h"
#include "model/actions/Registration.h"
#include "model/actions/RenameAction.h"
#include "model/rules/Operator.h"
#include "model/tokens/FilenameFormatToken.h"

#include <QDirIterator>

namespace ferlotest {

class OwnOutputFixture : public WorkerProgramTest {
protected:
    void SetUp() override
    {
        WorkerProgramTest::SetUp();
        ferloRegisterActionClasses();
        ranLog = base + QStringLiteral("/ran");
    }

    // A script action that notes the name it was given, then runs `body`.
    platform::Value script(const QString& body) const
    {
        return platform::Value(shellScriptAction(QStringLiteral("basename \"$1\" >> '%1'\n%2").arg(ranLog, body)));
    }

    platform::Value moveTo(const QString& folderPath) const
    {
        auto move = std::make_shared<ComVantorel_FerloMoveAction>();
        move->setParameter(platform::Value(ComVantorel_FerloFolder::folderWithPath(folderPath)));
        return platform::Value(move);
    }

    static platform::Value copyTo(const QString& folderPath)
    {
        auto copy = std::make_shared<ComVantorel_FerloCopyAction>();
        copy->setParameter(platform::Value(ComVantorel_FerloFolder::folderWithPath(folderPath)));
        return platform::Value(copy);
    }

    // `count` runs of the real program as the helper starts them.
    void run(int count) { runUnforced(realWorker, count); }

    // Renames to `prefix` before the item's name and extension.
    static platform::Value prefixRename(const QString& prefix)
    {
        auto rename = std::make_shared<ComVantorel_FerloRenameAction>();
        rename->setParameter(platform::Array{
            prefix, platform::Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("name"))),
            platform::Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("extension")))});
        return platform::Value(rename);
    }

    // A rule, named `prefix`, on the items whose name begins with it.
    static ComVantorel_FerloRulePtr nameBeginsWith(const QString& prefix, const platform::Array& actions)
    {
        auto rule = ComVantorel_FerloRule::initWithName(prefix);
        rule->setCriteria(platform::Array{platform::Value(ruletest::leaf(
            "name", ComVantorel_FerloOperator(ComVantorel_FerloOperator::beginsWith, ComVantorel_FerloOperator::direct),
            platform::Value(prefix)))});
        rule->setActions(actions);
        return rule;
    }

    // A rule that enters the folder named `name`.
    static ComVantorel_FerloRulePtr entering(const QString& name)
    {
        auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Folders"));
        rule->setCriteria(platform::Array{platform::Value(ruletest::leaf("name", ruletest::equalTo(), platform::Value(name)))});
        rule->setActions(platform::Array{platform::Value(std::make_shared<ComVantorel_FerloRecurseAction>())});
        return rule;
    }

    // Replaces `path` as an editor saves: a new file renamed over it.
    static void saveOver(const QString& path, const QByteArray& contents)
    {
        ASSERT_TRUE(writeFile(path + QStringLiteral(".swp"), contents));
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::rename(path + QStringLiteral(".swp"), path));
    }

    // What the programs of the family logged so far.
    static QString logText()
    {
        QFile log(ComVantorel_FerloCommon::ferloLogFilePath());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    QStringList ran() const
    {
        return QString::fromUtf8(readAll(ranLog)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // "path=contents" of every file below `folderPath`, sorted.
    static QStringList filesBelow(const QString& folderPath)
    {
        QStringList files;
        QDirIterator it(folderPath, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files << QDir(folderPath).relativeFilePath(path) + QLatin1Char('=') + QString::fromUtf8(readAll(path)).trimmed();
        }
        files.sort();
        return files;
    }

    // The paths of every file (or link) below `folderPath`, relative, sorted.
    static QStringList namesBelow(const QString& folderPath)
    {
        QStringList names;
        QDirIterator it(folderPath, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << QDir(folderPath).relativeFilePath(it.next());
        names.sort();
        return names;
    }

    // Moves the watched folder onto a small ext4 volume made with 128-byte
    // inodes, which keep no birth times. When the volume cannot be made or
    // mounted here, *why tells why and the watched folder stays as it was.
    void watchOnAVolumeWithoutBirthTimes(QString* why)
    {
        const QString volume = base + QStringLiteral("/volume");
        volumeMount.emplace(ScopedMount::ext4Image(base + QStringLiteral("/volume.img"), volume, 128));
        if (!volumeMount->isMounted()) {
            *why = volumeMount->why();
            return;
        }
        ASSERT_FALSE(ownMountTable(base).isEmpty());
        install();
        watched = volume + QStringLiteral("/Downloads");
        watch(watched);
    }

    QString ranLog;
    std::optional<ScopedMount> volumeMount;
};

} // namespace ferlotest
