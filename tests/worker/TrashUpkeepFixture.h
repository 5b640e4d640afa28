#pragma once

#include "tests/worker/WorkerFixture.h"

#include "model/files/Folder.h"
#include "model/files/TrashFolder.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/files/TrashDirectory.h"
#include "platform/files/TrashDirectorySizes.h"
#include "platform/files/TrashInfo.h"
#include "tests/support/TrashList.h"

#include <QDir>
#include <QProcessEnvironment>

// The user's Trash as the worker's folder: items trashed through the
// platform's Trash at chosen moments of the test clock (so their info files
// carry those dates), the Trash settings, and the Trash listed the way
// trash-cli's trash-list lists it.
class TrashUpkeepFixture : public WorkerFixture {
protected:
    static constexpr double day = 86400.0;

    void SetUp() override
    {
        WorkerFixture::SetUp();
        start = clock.now();
        folder = ComVantorel_FerloFolder::trashFolder();
        ASSERT_TRUE(folder);
        trashFiles = info->homeTrashDirectory();
        ASSERT_TRUE(QFileInfo(trashFiles).isDir());
    }

    // Trashes a new file `name` of `bytes` bytes, `age` seconds before the
    // test's start; with `asFolder` a folder holding such a file.
    QString trashItem(const QString& name, int bytes, double age, bool asFolder = false)
    {
        const QString path = work + QLatin1Char('/') + name;
        EXPECT_TRUE(writeFile(asFolder ? path + QStringLiteral("/content") : path, QByteArray(bytes, 'x')));
        clock.setNow(platform::Date(start.timeIntervalSinceReferenceDate() - age));
        platform::Error error;
        const QString trashed = info->trash().moveToTrash(path, &error);
        EXPECT_FALSE(trashed.isEmpty()) << error.toString().toStdString();
        clock.setNow(start);
        return trashed;
    }

    static platform::Value archived(double amount, const std::shared_ptr<ComVantorel_PemmetUnit>& unit)
    {
        return platform::Value(platform::KeyedArchiver::archivedData(
            platform::Value(std::make_shared<ComVantorel_PemmetMeasurement>(amount, unit))));
    }
    void setMaxAgeInDays(double days)
    {
        setPreference(QStringLiteral("TrashPurgeOldFiles"), true);
        setPreference(QStringLiteral("TrashOldFilesMaxAge"), archived(days, ComVantorel_PemmetUnit::timeUnits().at(3)));
    }
    void setMaxSizeInBytes(double bytes, qint64 oversizeBehaviour = 0)
    {
        setPreference(QStringLiteral("TrashMaintainMaxSize"), true);
        setPreference(QStringLiteral("TrashMaxSize"), archived(bytes, ComVantorel_PemmetUnit::dataCapacityUnits().at(0)));
        setPreference(QStringLiteral("TrashOversizeFileBehavior"), oversizeBehaviour);
    }

    QStringList trashedNames() const
    {
        QStringList names = QDir(trashFiles).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        names.sort();
        return names;
    }
    QString infoPath(const QString& name) const
    {
        return QFileInfo(trashFiles).path() + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
    }

    // "<deletion date> <original path>" of every item, as trash-list prints them.
    QStringList ourListing() const
    {
        const std::optional<platform::TrashDirectory> trash = info->trash().homeTrash(false, nullptr);
        QStringList lines;
        for (const QString& name : trashedNames()) {
            const std::optional<platform::TrashInfo> item = trash->readInfo(name, nullptr);
            if (!item || !item->deletionDate())
                continue;
            lines << QString::fromLatin1(platform::TrashInfo::formatDate(*item->deletionDate())).replace('T', ' ')
                         + QLatin1Char(' ') + item->originalPath(QString(), nullptr);
        }
        lines.sort();
        return lines;
    }
    // Checks that trash-list sees the Trash as we do (the test is skipped
    // without trash-cli).
    void expectTrashCliAgrees() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& key : environment.keys())
            env.insert(key, environment.value(key));
        const std::optional<QStringList> lines = ferlotest::trashList(env);
        if (!lines)
            return;
        QStringList theirs = lines->filter(base);
        theirs.sort();
        EXPECT_EQ(theirs, ourListing());
    }

    platform::Date start;
    QString trashFiles;
};
