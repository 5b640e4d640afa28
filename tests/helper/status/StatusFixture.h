/*
 * Prepares the ground for the status menu tests: a scheduler whose worker is a small shell script,
 * and a menu model built on that scheduler. A test picks the script's exit status through a file,
 * starts runs through the model, and waits on a counter that the scheduler's workerEnded signal
 * raises.
 */
#pragma once

#include "tests/helper/HelperFixture.h"

#include "helper/status/FerloStatusMenuModel.h"

#include <QFile>

#include <memory>

// Deployed folders, the real scheduler with a stand-in worker (a script that
// exits with the status the test chose) and the status menu's model.
class StatusFixture : public HelperFixture {
protected:
    void SetUp() override
    {
        HelperFixture::SetUp();
        statusFile = base + QStringLiteral("/status");
        const QString script = base + QStringLiteral("/worker.sh");
        // The script reads the status file on each run, so a test can change the outcome between
        // two runs. Until that file exists, cat fails and the script exits with 0.
        ASSERT_TRUE(writeFile(script, QStringLiteral("#!/bin/sh\nexit $(cat '%1' 2>/dev/null || echo 0)\n")
                                          .arg(statusFile)
                                          .toUtf8()));
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ComVantorel_FerloCommon::setFolderwatchPath(script);
        scheduler = std::make_unique<FerloScheduler>();
        scheduler->watchMounts(stillMountTable());
        QObject::connect(scheduler.get(), &FerloScheduler::workerEnded, [this] { ++ended; });
        model = std::make_unique<FerloStatusMenuModel>(*scheduler);
    }
    void TearDown() override
    {
        // The model was built on a reference to the scheduler, so it has to go first.
        model.reset();
        scheduler.reset();
        ComVantorel_FerloCommon::setFolderwatchPath(QString());
        HelperFixture::TearDown();
    }

    // Stores the folders as they are now (a pause set by the test) as the watched folders.
    static void storeFolders(const QList<ComVantorel_FerloFolder::Ptr>& folders)
    {
        platform::Array stored;
        for (const auto& folder : folders)
            stored.append(platform::Value(folder));
        ASSERT_TRUE(ComVantorel_FerloCommon::writeSourceFolders(stored));
    }

    void setWorkerStatus(int status) { ASSERT_TRUE(writeFile(statusFile, QByteArray::number(status))); }

    QStringList entryTitles()
    {
        QStringList titles;
        for (const auto& entry : model->runEntries())
            titles.append(entry.title);
        return titles;
    }
    // Gives the first entry with this title, or a default-made one when none matches, so a
    // misspelt title shows up only through the fields a test compares.
    const FerloStatusMenuModel::RunEntry entryNamed(const QString& title)
    {
        for (const auto& entry : model->runEntries())
            if (entry.title == title)
                return entry;
        return {};
    }

    std::unique_ptr<FerloScheduler> scheduler;
    std::unique_ptr<FerloStatusMenuModel> model;
    QString statusFile;
    int ended = 0;
};
