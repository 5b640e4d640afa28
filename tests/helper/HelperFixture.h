#pragma once

#include "tests/support/CoreApplication.h"
#include "tests/support/TestSupport.h"
#include "tests/worker/WorkerFixture.h"

#include "helper/Scheduler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <functional>

// A user with watched folders that are deployed to the scheduler, a clock the
// test moves, and waits that run the event loop until something happened
// (bounded, so a broken test ends; never a fixed pause).
class HelperFixture : public WorkerFixture {
protected:
    void SetUp() override
    {
        ferlotest::ensureCoreApplication("test_helper");
        WorkerFixture::SetUp();
    }

    // Makes the folders below the work folder watched and deployed, in order.
    QList<ComVantorel_FerloFolder::Ptr> deploy(const QStringList& paths)
    {
        platform::Array folders;
        platform::Array identifiers;
        QList<ComVantorel_FerloFolder::Ptr> made;
        ComVantorel_FerloFolder::setSourceMode(true);
        for (const QString& path : paths) {
            EXPECT_TRUE(QDir().mkpath(path));
            platform::Error error;
            auto folder = ComVantorel_FerloFolder::folderWithPath(path, &error);
            EXPECT_TRUE(folder) << error.toString().toStdString();
            folders.append(platform::Value(folder));
            identifiers.append(folder->identifier());
            made.append(folder);
        }
        ComVantorel_FerloFolder::setSourceMode(false);
        EXPECT_TRUE(ComVantorel_FerloCommon::writeSourceFolders(folders));
        setPreference(ComVantorel_FerloCommon::deployedFolderIDsKey, identifiers);
        return made;
    }

    // The mount table as it stands now, for a scheduler to watch: it then
    // hears no mount made elsewhere on the machine.
    QString stillMountTable()
    {
        const QString copy = ferlotest::ownMountTable(base);
        EXPECT_FALSE(copy.isEmpty());
        return copy;
    }

    // Runs the event loop until `done` answers true, at most `seconds`.
    static bool waitUntil(const std::function<bool()>& done, int seconds = ferlotest::generousWaitMs / 1000)
    {
        const QDeadlineTimer deadline(seconds * 1000);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return true;
    }
};
