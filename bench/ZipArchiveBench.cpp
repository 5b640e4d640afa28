// Packing a folder into a ZIP archive as the archive action does (written
// unnamed, flushed, then named) next to Info-ZIP's `zip` packing the same
// folder in the same run, at the same compression level. The tool works in
// a child process, so only the real-time ratio says anything.
//
//   ferlo_bench_ZipArchive --benchmark_repetitions=5

#include "platform/files/ZipArchiveWriter.h"

#include "bench/BaselineRatio.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Both benchmarks pack 16 files of 1 MiB, so one iteration handles 16 MiB. The throughput figures
// use the same two constants, which keeps them in step with what Folder writes.
constexpr int fileCount = 16;
constexpr qsizetype fileSize = 1024 * 1024;

// Text-like bytes that compress about as documents do.
QByteArray contents(int file)
{
    // Each row holds seven characters and the terminating zero, which "invoice" fills. The eight
    // rows match the `state % 8` below.
    static const char words[][8] = {"invoice", "the ", "report ", "2024 ", "total ", "page ", "\n", "Ferlo "};
    QByteArray data;
    data.reserve(fileSize);
    // The fixed seed gives the same bytes on every run, and adding the file number makes the files
    // differ. It must not be zero, since the shifts and XORs below would then stay at zero.
    quint32 state = 2463534242u + quint32(file);
    while (data.size() < fileSize) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Bit 8 picks a number or a word: 0x103 appends "259 ", while 0x003 appends "2024 ".
        data += (state & 0x100) ? QByteArray::number(state % 100000) + ' ' : QByteArray(words[state % 8]);
    }
    // The last piece can run up to six bytes past the end.
    data.truncate(fileSize);
    return data;
}

// The archive lies beside the source folder, so it is never packed into itself. Both go when the
// QTemporaryDir is destroyed.
class Folder {
public:
    Folder()
    {
        QDir().mkpath(source());
        for (int i = 0; i < fileCount; ++i) {
            QFile file(source() + QStringLiteral("/file %1.txt").arg(i));
            if (file.open(QIODevice::WriteOnly))
                file.write(contents(i));
        }
    }
    QString source() const { return dir_.filePath(QStringLiteral("Documents")); }
    QString archive() const { return dir_.filePath(QStringLiteral("Documents.zip")); }

private:
    QTemporaryDir dir_;
};

void BM_ZipArchiveWriter(benchmark::State& state)
{
    const Folder folder;
    for (auto _ : state) {
        platform::Error error;
        if (!platform::ZipArchiveWriter::createWhenComplete({folder.source()}, folder.archive(), false, &error)) {
            state.SkipWithError(error.description.toStdString().c_str());
            break;
        }
        // Removal is untimed, and the next iteration again starts without an archive.
        state.PauseTiming();
        QFile::remove(folder.archive());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fileCount * fileSize);
}

void BM_ZipTool(benchmark::State& state)
{
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (zip.isEmpty()) {
        state.SkipWithError("zip is not installed");
        return;
    }
    const Folder folder;
    for (auto _ : state) {
        QProcess process;
        // Running from the parent folder lets zip take the relative name "Documents".
        process.setWorkingDirectory(QFileInfo(folder.source()).path());
        process.start(zip, {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-6"), folder.archive(),
                            QFileInfo(folder.source()).fileName()});
        // -1 lifts QProcess's default limit of 30 seconds.
        if (!process.waitForFinished(-1) || process.exitCode() != 0) {
            state.SkipWithError("zip failed");
            break;
        }
        state.PauseTiming();
        // zip would update an archive left in place instead of creating one.
        QFile::remove(folder.archive());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fileCount * fileSize);
}

} // namespace

BENCHMARK(BM_ZipArchiveWriter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipTool)->Unit(benchmark::kMillisecond)->UseRealTime();

[[maybe_unused]] const bool ratios = ferloCompareWithBaseline("BM_ZipArchiveWriter", "BM_ZipTool", 1.5);
