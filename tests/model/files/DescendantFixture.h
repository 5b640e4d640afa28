#pragma once

#include "model/files/ChildFileDataEnumerator.h"
#include "model/files/FileData.h"
#include "pemmet/Logging.h"
#include "platform/core/Value.h"
#include "tests/model/files/FileTreeFixture.h"
#include "tests/model/files/LogCapture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A watched folder and the file data of a pass over it, made the way the file
// database makes its root: a record {"Contents": ...} and a context {"Map
// Dict": ...} that the pass keys are added to. The watched folder is an empty
// folder of its own, or the shared tree of FileTreeFixture (useSharedTree).
class DescendantFixture : public FileTreeFixture {
protected:
    using FileData = ComVantorel_FerloFileData;
    using FileDataPtr = std::shared_ptr<ComVantorel_FerloFileData>;
    using Keys = ComVantorel_FerloFileData::ContextKeys;
    using RecordKeys = ComVantorel_FerloFileData::RecordKeys;

    static constexpr double processTime = 700000000.0;

    void SetUp() override
    {
        FileTreeFixture::SetUp();
        // A resolved path, as the worker's "Watched Directory" is.
        root = work + QStringLiteral("/watched");
        ASSERT_TRUE(QDir().mkpath(root));
    }

    void useSharedTree() { root = tree.root; }

    QString at(const QString& relative) const { return root + QLatin1Char('/') + relative; }

    void addFile(const QString& relative, const QByteArray& bytes = "x")
    {
        ASSERT_TRUE(SystemInfoFixture::writeFile(at(relative), bytes));
    }

    void makeFolder(const QString& relative) { ASSERT_TRUE(QDir().mkpath(at(relative))); }

    // The root of a pass over `folder` (the watched folder by default).
    FileDataPtr passRoot(platform::Dictionary contents = {}, bool scanInvisibles = false, QString folder = {})
    {
        if (folder.isEmpty())
            folder = root;
        FileDataPtr data = FileData::fileDataWithPath(folder);
        data->setFerloAttributes(platform::Dictionary{{RecordKeys::contents, contents}});
        data->setExecutionContext(platform::Dictionary{{Keys::mapDict, platform::Dictionary()},
                                                       {Keys::watchedDirectory, folder},
                                                       {Keys::processTime, platform::Date(processTime)},
                                                       {Keys::scanInvisibles, scanInvisibles}});
        return data;
    }

    // The paths (relative to the watched folder) an enumerator offers, to its end.
    QStringList drain(const std::shared_ptr<ComVantorel_FerloChildFileDataEnumerator>& enumerator)
    {
        QStringList paths;
        while (FileDataPtr item = enumerator->nextObject())
            paths.append(relative(item->path()));
        return paths;
    }

    QString relative(const QString& path) const { return QDir(root).relativeFilePath(path); }

    static platform::Dictionary entry(const platform::Dictionary& table, const QString& name)
    {
        return table.value(name).toDictionary();
    }

    QString root;
};
