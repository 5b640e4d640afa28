// What listing every metadata attribute of a file costs, next to the system
// calls that read everything the file system keeps of it, in the same run.

#include "BaselineRatio.h"
#include "pemmet/SpotlightInfo.h"
#include "platform/files/FileAnnotations.h"
#include "platform/metadata/MetadataReader.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>

#include <cstring>
#include <memory>

namespace {

constexpr int fileCount = 10000;

// A folder of small text files, each tagged, commented and with a download
// source, as a watched Downloads folder might hold; made once per run.
struct Folder {
    QTemporaryDir dir;
    QStringList paths;
    bool ok = true;

    Folder()
    {
        for (int i = 0; i < fileCount && ok; ++i) {
            const QString path = dir.filePath(QStringLiteral("file-%1.txt").arg(i, 5, 10, QLatin1Char('0')));
            QFile file(path);
            const QByteArray text = "some notes, line " + QByteArray::number(i) + "\n";
            ok = file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
            file.close();
            const QString tag = QStringLiteral("Batch %1").arg(i % 7);
            const QString source = QStringLiteral("https://example.org/%1").arg(i);
            ok = ok && platform::FileAnnotations::setTags(path, {"Work", tag}, nullptr)
                && platform::FileAnnotations::setComment(path, QStringLiteral("comment %1").arg(i), nullptr)
                && platform::FileAnnotations::setOriginUrl(path, source, nullptr);
            paths.append(path);
        }
    }
};

const Folder& folder()
{
    static const auto made = std::make_unique<Folder>();
    return *made;
}

} // namespace

// The floor: list the folder and stat every entry.
static void BM_PlainStatWalk(benchmark::State& state)
{
    const Folder& files = folder();
    if (!files.ok) {
        state.SkipWithError("could not make the sample folder");
        return;
    }
    const QByteArray path = QFile::encodeName(files.dir.path());
    for (auto _ : state) {
        DIR* dir = ::opendir(path.constData());
        qint64 bytes = 0;
        while (const dirent* entry = ::readdir(dir)) {
            struct stat info {};
            if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                bytes += info.st_size;
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}
BENCHMARK(BM_PlainStatWalk)->Unit(benchmark::kMillisecond);

// What the file system keeps of each file: its stat, and every extended
// attribute listed and read.
static void BM_PlainStatXattrWalk(benchmark::State& state)
{
    const Folder& files = folder();
    if (!files.ok) {
        state.SkipWithError("could not make the sample folder");
        return;
    }
    std::array<char, 4096> names {};
    std::array<char, 4096> value {};
    for (auto _ : state) {
        for (const QString& path : files.paths) {
            const QByteArray name = QFile::encodeName(path);
            struct statx info {};
            ::statx(AT_FDCWD, name.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &info);
            benchmark::DoNotOptimize(info.stx_size);
            const ssize_t listed = ::llistxattr(name.constData(), names.data(), names.size());
            for (ssize_t at = 0; at < listed; at += ssize_t(std::strlen(names.data() + at)) + 1)
                benchmark::DoNotOptimize(::lgetxattr(name.constData(), names.data() + at, value.data(), value.size()));
        }
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}
BENCHMARK(BM_PlainStatXattrWalk)->Unit(benchmark::kMillisecond);

// What a rule listing a file's metadata costs: every attribute the file has
// (file system, tags, comment, download source, type and kind) through the
// catalogue, one fresh reader per file.
static void BM_CatalogueAttributes(benchmark::State& state)
{
    const Folder& files = folder();
    if (!files.ok) {
        state.SkipWithError("could not make the sample folder");
        return;
    }
    for (auto _ : state) {
        qsizetype names = 0;
        for (const QString& path : files.paths) {
            platform::MetadataReader reader(path);
            const std::optional<QStringList> attributes =
                ComVantorel_PemmetSpotlightInfo::attributeNamesForFile(reader, nullptr);
            for (const QString& name : attributes.value_or(QStringList()))
                benchmark::DoNotOptimize(ComVantorel_PemmetSpotlightInfo::valueForAttribute(name, reader, nullptr));
            names += attributes ? attributes->size() : 0;
        }
        benchmark::DoNotOptimize(names);
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}
BENCHMARK(BM_CatalogueAttributes)->Unit(benchmark::kMillisecond);

// One condition on one attribute of each source, as a saved search or a rule
// reads them: only the sources asked for are read.
static void BM_CatalogueSingleValues(benchmark::State& state)
{
    const Folder& files = folder();
    if (!files.ok) {
        state.SkipWithError("could not make the sample folder");
        return;
    }
    const QString name = QString::fromLatin1(state.range(0) == 0 ? "kMDItemFSSize"
                                             : state.range(0) == 1 ? "kMDItemUserTags"
                                                                   : "kMDItemContentType");
    state.SetLabel(name.toStdString());
    for (auto _ : state) {
        for (const QString& path : files.paths)
            benchmark::DoNotOptimize(ComVantorel_PemmetSpotlightInfo::valueForAttribute(name, path, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}
BENCHMARK(BM_CatalogueSingleValues)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

[[maybe_unused]] static const bool ratios =
    ferloCompareWithBaseline("BM_CatalogueAttributes", "BM_PlainStatXattrWalk", 10.0);
