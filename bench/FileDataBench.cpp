// How fast conditions read attributes: a walk over a folder of 10,000 files
// making one file data object per file and reading name, size, dates, tags
// and kind by key, each figure next to the plain system calls it needs
// (a stat walk, a stat and extended-attribute walk, a walk reading each
// file's head) of the same folder in the same run. And how fast a pass's
// walk offers the items, each joined to the record an earlier pass left,
// next to a loop of getdents and a statx relative to the folder.

#include "BaselineRatio.h"
#include "model/files/ChildFileDataEnumerator.h"
#include "model/files/FileData.h"
#include "model/files/FolderFacts.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <memory>

namespace {

constexpr int fileCount = 10000;

// The folder, made once: text files of a few bytes, every tenth one tagged.
const QString& sampleFolder()
{
    static std::unique_ptr<QTemporaryDir> dir;
    static QString path;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        path = dir->path();
        for (int i = 0; i < fileCount; ++i) {
            const QString name = path + QStringLiteral("/file-%1.txt").arg(i, 5, 10, QLatin1Char('0'));
            QFile file(name);
            if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(i) + "\n") < 0)
                return path;
            file.close();
            if (i % 10 == 0) {
                const QByteArray tags = "Red,Project";
                ::setxattr(QFile::encodeName(name).constData(), "user.xdg.tags", tags.constData(), size_t(tags.size()), 0);
            }
        }
    }
    return path;
}

QStringList entries(const QString& folder)
{
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            names.append(folder + QLatin1Char('/') + QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

// Lists the folder and does `perFile` with each entry's native path.
template <typename PerFile>
void plainWalk(benchmark::State& state, PerFile perFile)
{
    const QString folder = sampleFolder();
    qint64 files = 0;
    for (auto _ : state) {
        for (const QString& path : entries(folder)) {
            perFile(QFile::encodeName(path));
            ++files;
        }
    }
    state.counters["files/s"] = benchmark::Counter(double(files), benchmark::Counter::kIsRate);
}

void BM_PlainStatWalk(benchmark::State& state)
{
    plainWalk(state, [](const QByteArray& path) {
        struct statx info {};
        ::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &info);
        benchmark::DoNotOptimize(info.stx_size);
    });
}
BENCHMARK(BM_PlainStatWalk)->Unit(benchmark::kMillisecond);

// What names, sizes, dates and tags need: a stat and the tags attribute.
void BM_PlainStatXattrWalk(benchmark::State& state)
{
    std::array<char, 256> tags {};
    plainWalk(state, [&tags](const QByteArray& path) {
        struct statx info {};
        ::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &info);
        benchmark::DoNotOptimize(info.stx_size);
        benchmark::DoNotOptimize(::lgetxattr(path.constData(), "user.xdg.tags", tags.data(), tags.size()));
    });
}
BENCHMARK(BM_PlainStatXattrWalk)->Unit(benchmark::kMillisecond);

// What telling a type by content needs: opening each file and reading its head.
void BM_PlainOpenReadWalk(benchmark::State& state)
{
    std::array<char, 4096> head {};
    plainWalk(state, [&head](const QByteArray& path) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        benchmark::DoNotOptimize(::read(fd, head.data(), head.size()));
        ::close(fd);
    });
}
BENCHMARK(BM_PlainOpenReadWalk)->Unit(benchmark::kMillisecond);

// getdents and a statx relative to the folder per entry: what a walk cannot do without.
void BM_PlainDescriptorWalk(benchmark::State& state)
{
    const QByteArray folder = QFile::encodeName(sampleFolder());
    qint64 files = 0;
    for (auto _ : state) {
        DIR* dir = ::opendir(folder.constData());
        if (!dir)
            break;
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            struct statx info {};
            ::statx(::dirfd(dir), entry->d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME,
                    &info);
            benchmark::DoNotOptimize(info.stx_size);
            ++files;
        }
        ::closedir(dir);
    }
    state.counters["files/s"] = benchmark::Counter(double(files), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainDescriptorWalk)->Unit(benchmark::kMillisecond);

// A pass's walk over the folder, every item joined to the record a first
// walk made (the records of a second pass), nothing read.
void BM_WalkedItems(benchmark::State& state)
{
    const QString folder = sampleFolder();
    const platform::Dictionary contents;
    const auto walk = [&] {
        auto root = ComVantorel_FerloFileData::fileDataWithPath(folder, std::make_shared<ComVantorel_FerloFolderFacts>());
        root->setFerloAttributes(platform::Dictionary{{ComVantorel_FerloFileData::RecordKeys::contents, contents}});
        root->setExecutionContext(
            platform::Dictionary{{ComVantorel_FerloFileData::ContextKeys::watchedDirectory, folder},
                                 {ComVantorel_FerloFileData::ContextKeys::processTime, platform::Date(7e8)}});
        qint64 items = 0;
        const auto enumerator = root->enumeratorForDescendants();
        while (const auto item = enumerator->nextObject())
            ++items;
        return items;
    };
    walk();
    qint64 files = 0;
    for (auto _ : state)
        files += walk();
    state.counters["files/s"] = benchmark::Counter(double(files), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkedItems)->Unit(benchmark::kMillisecond);

// Reads `keys` of every file through the attribute table.
void walkReading(benchmark::State& state, const QStringList& keys)
{
    const QString folder = sampleFolder();
    const platform::Dictionary context{{ComVantorel_FerloFileData::ContextKeys::watchedDirectory, folder},
                                       {ComVantorel_FerloFileData::ContextKeys::processTime, platform::Date(7e8)}};
    qint64 files = 0;
    qint64 attributes = 0;
    for (auto _ : state) {
        // One pass: its objects share what holds for the whole folder.
        const auto facts = std::make_shared<ComVantorel_FerloFolderFacts>();
        for (const QString& path : entries(folder)) {
            auto file = ComVantorel_FerloFileData::fileDataWithPath(path, facts);
            file->setExecutionContext(context);
            file->setFerloAttributes(platform::Dictionary());
            for (const QString& key : keys) {
                benchmark::DoNotOptimize(file->valueForKey(key));
                ++attributes;
            }
            ++files;
        }
    }
    state.counters["files/s"] = benchmark::Counter(double(files), benchmark::Counter::kIsRate);
    state.counters["attributes/s"] = benchmark::Counter(double(attributes), benchmark::Counter::kIsRate);
}

void BM_FileDataAttributeWalk(benchmark::State& state)
{
    walkReading(state, {QStringLiteral("name"), QStringLiteral("size"), QStringLiteral("creationDate"),
                        QStringLiteral("modificationDate"), QStringLiteral("dateAdded"), QStringLiteral("tags"),
                        QStringLiteral("kind")});
}
BENCHMARK(BM_FileDataAttributeWalk)->Unit(benchmark::kMillisecond);

// The same without the kind, which reads the first bytes of each file.
void BM_FileDataAttributeWalkWithoutKind(benchmark::State& state)
{
    walkReading(state, {QStringLiteral("name"), QStringLiteral("size"), QStringLiteral("creationDate"),
                        QStringLiteral("modificationDate"), QStringLiteral("dateAdded"), QStringLiteral("tags")});
}
BENCHMARK(BM_FileDataAttributeWalkWithoutKind)->Unit(benchmark::kMillisecond);

// Only making the objects: the cost of the object itself.
void BM_FileDataCreation(benchmark::State& state)
{
    walkReading(state, {});
}
BENCHMARK(BM_FileDataCreation)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// One attribute at a time, to see where the time goes.
void BM_FileDataOneAttribute(benchmark::State& state, const char* key)
{
    walkReading(state, {QString::fromLatin1(key)});
}
BENCHMARK_CAPTURE(BM_FileDataOneAttribute, name, "name")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FileDataOneAttribute, size, "size")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FileDataOneAttribute, creationDate, "creationDate")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FileDataOneAttribute, modificationDate, "modificationDate")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FileDataOneAttribute, dateAdded, "dateAdded")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FileDataOneAttribute, tags, "tags")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FileDataOneAttribute, kind, "kind")->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool ratios = ferloCompareWithBaseline("BM_FileDataCreation", "BM_PlainStatWalk", 1.5)
    && ferloCompareWithBaseline("BM_FileDataAttributeWalkWithoutKind", "BM_PlainStatXattrWalk", 2.0)
    && ferloCompareWithBaseline("BM_FileDataOneAttribute/kind", "BM_PlainOpenReadWalk", 2.0)
    && ferloCompareWithBaseline("BM_WalkedItems", "BM_PlainDescriptorWalk", ferloNoGoal);

} // namespace
