#pragma once

#include "model/actions/Action.h"
#include "model/actions/CopyAction.h"
#include "model/actions/MoveAction.h"
#include "model/actions/Registration.h"
#include "model/engine/EventLogger.h"
#include "model/files/FileData.h"
#include "model/files/Folder.h"
#include "pemmet/ScopedSystemInfo.h"
#include "platform/files/LockFile.h"
#include "platform/files/NativePath.h"
#include "tests/support/ScopedMount.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>

namespace actiontest {

using FilePtr = std::shared_ptr<ComVantorel_FerloFileData>;

// Real folders for actions: a temporary root that is the home folder and
// holds the XDG folders (so the home Trash, the operation journal and the
// preferences are the test's own), the real kinds registered, and an event
// logger installed as a worker run installs it.
class ActionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        ferloRegisterActionClasses();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QList<std::pair<const char*, QString>> places{{"HOME", path("home")},
                                                            {"XDG_DATA_HOME", path("home/.local/share")},
                                                            {"XDG_STATE_HOME", path("home/.local/state")},
                                                            {"XDG_CONFIG_HOME", path("home/.config")}};
        for (const auto& [name, place] : places) {
            QDir().mkpath(place);
            environment.insert(QString::fromLatin1(name), place);
            saved_.append({name, qgetenv(name)});
            qputenv(name, QFile::encodeName(place));
        }
        // The process's own environment names the table too: trash-list reads it.
        ASSERT_TRUE(ferlotest::useOwnMountTable(environment, root_.path()));
        static const QByteArray tableVariable = ComVantorel_PemmetSystemInfo::mountTableVariable().toLatin1();
        saved_.append({tableVariable.constData(), qgetenv(tableVariable.constData())});
        qputenv(tableVariable.constData(),
                QFile::encodeName(environment.value(ComVantorel_PemmetSystemInfo::mountTableVariable())));
        ComVantorel_PemmetSystemInfo::Roots roots;
        roots.environment = environment;
        systemInfo_ = std::make_unique<ComVantorel_PemmetScopedSystemInfo>(
            std::make_shared<ComVantorel_PemmetSystemInfo>(roots));
        ComVantorel_FerloAction::setEventLogger(std::make_shared<ComVantorel_FerloEventLogger>());
    }

    void TearDown() override
    {
        ComVantorel_FerloAction::setEventLogger(nullptr);
        systemInfo_.reset();
        for (const auto& [name, value] : saved_)
            qputenv(name, value);
    }

    QString path(const QString& relative) const { return root_.filePath(relative); }

    // Mounts a small file system of the test's own at `relative` and adds it
    // to the test's mount table; check isMounted().
    std::unique_ptr<ferlotest::ScopedMount> mountOwnVolume(const QString& relative)
    {
        auto mount = std::make_unique<ferlotest::ScopedMount>(ferlotest::ScopedMount::tmpfs(path(relative)));
        if (mount->isMounted())
            EXPECT_FALSE(ferlotest::ownMountTable(root_.path()).isEmpty());
        return mount;
    }

    // Writes `contents` at `relative`, making its folders.
    QString write(const QString& relative, const QByteArray& contents)
    {
        const QString file = path(relative);
        QDir().mkpath(file.left(file.lastIndexOf(QLatin1Char('/'))));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << file.toStdString();
        out.write(contents);
        return file;
    }

    static QByteArray read(const QString& file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }

    // File data as the worker hands it to actions: with a record and a
    // context that names the watched folder.
    // A move ("move") or copy (any other `kind`) into `folder`.
    static std::shared_ptr<ComVantorel_FerloAction> transferInto(const char* kind,
                                                                 const std::shared_ptr<ComVantorel_FerloFolder>& folder)
    {
        std::shared_ptr<ComVantorel_FerloAction> action;
        if (QByteArray(kind) == "move")
            action = std::make_shared<ComVantorel_FerloMoveAction>();
        else
            action = std::make_shared<ComVantorel_FerloCopyAction>();
        action->setParameter(platform::Value(folder));
        return action;
    }

    static FilePtr fileData(const QString& file, const QString& watched)
    {
        FilePtr data = ComVantorel_FerloFileData::fileDataWithPath(file);
        data->setFerloAttributes(platform::Dictionary());
        data->setExecutionContext(platform::Dictionary{
            {ComVantorel_FerloFileData::ContextKeys::watchedDirectory, watched}});
        return data;
    }

    static QString lastErrorMessage(const FilePtr& file)
    {
        return file->ferloAttributes()->value(ComVantorel_FerloFileData::RecordKeys::lastErrorMessage).toString();
    }

    // "relative=contents" of every file below `folder` (links as "->target"),
    // sorted, joined with "; ". Lock files are left out, the test's mount
    // table, and Trash folders: trashed() counts them.
    static QString listing(const QString& folder)
    {
        QStringList lines;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            const QFileInfo info(entry);
            const QString relative = QDir(folder).relativeFilePath(entry);
            if (relative.contains(QLatin1String(".Trash")) || relative.startsWith(QLatin1String("home"))
                || platform::LockFile::isLockFilePath(entry)
                || relative.contains(QLatin1String("lost+found")) || relative == QLatin1String("mountinfo"))
                continue;
            if (info.isSymLink())
                lines << relative + QStringLiteral("->") + info.symLinkTarget();
            else if (info.isFile())
                lines << relative + QLatin1Char('=') + QString::fromUtf8(read(entry));
        }
        lines.sort();
        return lines.join(QStringLiteral("; "));
    }

    // Items in Trash folders below `folder`, each with its info file.
    static int trashed(const QString& folder)
    {
        int items = 0;
        QDirIterator it(folder, {QStringLiteral("*.trashinfo")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString info = it.next();
            const QString item = info.section(QLatin1Char('/'), 0, -3) + QStringLiteral("/files/")
                + info.section(QLatin1Char('/'), -1).chopped(int(strlen(".trashinfo")));
            EXPECT_TRUE(QFileInfo::exists(item) || QFileInfo(item).isSymLink()) << item.toStdString();
            ++items;
        }
        return items;
    }

    QTemporaryDir root_;

private:
    QList<std::pair<const char*, QByteArray>> saved_;
    std::unique_ptr<ComVantorel_PemmetScopedSystemInfo> systemInfo_;
};

} // namespace actiontest
