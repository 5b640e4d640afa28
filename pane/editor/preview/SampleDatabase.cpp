#include "pane/editor/preview/SampleDatabase.h"

#include "model/engine/FileDB.h"
#include "model/files/FileData.h"
#include "platform/core/Clock.h"
#include "platform/core/FerloException.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

using Context = ComVantorel_FerloFileData::ContextKeys;

platform::FileStamp stampOf(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return platform::FileStamp::of(st);
}

// The database as the worker last left it, opened from a private copy; an
// empty one for the folder when there is none or it cannot be read.
std::unique_ptr<ComVantorel_FerloFileDB> readSnapshot(const QString& folderPath, const QString& databasePath)
{
    QTemporaryDir directory;
    if (directory.isValid() && !databasePath.isEmpty() && QFile::exists(databasePath)) {
        const QString copy = directory.filePath(QStringLiteral("snapshot.db"));
        const QString journal = databasePath + QStringLiteral(".journal");
        if (QFile::copy(databasePath, copy)) {
            if (QFile::exists(journal))
                QFile::copy(journal, copy + QStringLiteral(".journal"));
            if (std::unique_ptr<ComVantorel_FerloFileDB> database =
                    ComVantorel_FerloFileDB::readWithPath(folderPath, copy))
                return database;
        }
    }
    return ComVantorel_FerloFileDB::initWithPath(folderPath);
}

platform::Dictionary previewContext(const std::optional<platform::Dictionary>& base, const QString& folderPath)
{
    platform::Dictionary context = base.value_or(platform::Dictionary());
    context.setValue(Context::watchedDirectory, folderPath);
    context.setValue(Context::processTime, platform::Clock::currentDate());
    context.setValue(Context::textContentQueryCache, platform::Dictionary());
    context.setValue(Context::previewMode, true);
    return context;
}

} // namespace

ComVantorel_FerloSampleDatabase::ComVantorel_FerloSampleDatabase(QString folderPath, QString databasePath)
    : folderPath_(std::move(folderPath)), databasePath_(std::move(databasePath))
{
}

ComVantorel_FerloSampleDatabase::~ComVantorel_FerloSampleDatabase() = default;

ComVantorel_FerloSampleDatabase::Stamps ComVantorel_FerloSampleDatabase::currentStamps() const
{
    return {stampOf(databasePath_), stampOf(databasePath_ + QStringLiteral(".journal"))};
}

void ComVantorel_FerloSampleDatabase::refresh()
{
    // Stamped before the copy: a write during it shows as a change next time.
    const Stamps stamps = currentStamps();
    if (read_ && stamps == stamps_)
        return;
    snapshot_ = readSnapshot(folderPath_, databasePath_);
    stamps_ = stamps;
    read_ = true;
    ++readCount_;
}

void ComVantorel_FerloSampleDatabase::withSample(const QString& samplePath,
                                                 const std::function<void(const FilePtr& file)>& work, QString* error)
{
    const std::lock_guard lock(mutex_);
    runOnSample(samplePath, work, error, true);
}

bool ComVantorel_FerloSampleDatabase::withReadySample(const QString& samplePath,
                                                      const std::function<void(const FilePtr& file)>& work,
                                                      QString* error)
{
    const std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || !read_ || currentStamps() != stamps_)
        return false;
    runOnSample(samplePath, work, error, false);
    return true;
}

void ComVantorel_FerloSampleDatabase::runOnSample(const QString& samplePath,
                                                  const std::function<void(const FilePtr& file)>& work,
                                                  QString* error, bool refreshFirst)
{
    FilePtr file;
    try {
        if (refreshFirst)
            refresh();
        const FilePtr root = snapshot_->rootFileData();
        root->setExecutionContext(previewContext(root->executionContext(), folderPath_));
        file = root->fileDataForDescendantAtPath(samplePath);
        // The evaluation writes into the record it is given (cached values,
        // what it saw): a copy, so the snapshot stays as the worker left it.
        if (file)
            if (const std::optional<platform::Dictionary> record = file->ferloAttributes())
                file->setFerloAttributes(record->deepCopy());
    } catch (const std::exception& exception) {
        const auto* ferlo = dynamic_cast<const platform::FerloException*>(&exception);
        if (error)
            *error = ferlo ? ferlo->reason() : QString::fromLocal8Bit(exception.what());
        file.reset();
    }
    if (!file && error && error->isEmpty())
        *error = tr("The file cannot be read.");
    work(file);
    // The file data leaves with the result, to be read on the main thread
    // while later runs use the snapshot: it keeps no link into it.
    if (file)
        file->setParentContentsDB(std::nullopt);
}

int ComVantorel_FerloSampleDatabase::readCount() const
{
    const std::lock_guard lock(mutex_);
    return readCount_;
}
