// How fast a rename pattern renders: five file-name tokens (name in title
// case, date modified as yyyy-MM-dd, a three-digit counter, kind, extension)
// with literals, over the names, kinds and dates of 10,000 real files of
// this system (/usr/share), with the rename options (0x50). The baseline
// builds the same text by plain QString concatenation in the same run. A
// second group renders a rename's date prefix from real files' data (below).

#include "bench/BaselineRatio.h"
#include "model/files/FileData.h"
#include "model/tokens/CounterFormatToken.h"
#include "model/tokens/DateFormatToken.h"
#include "model/tokens/FilenameFormatToken.h"

#include <QDate>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QString>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int fileCount = 10000;

struct Sample {
    QString basename;
    QString extension;
    QString kind;
    platform::Date modified;
    qint64 counter = 0;
    platform::Dictionary values;
};

const std::vector<Sample>& samples()
{
    static std::vector<Sample> list;
    if (!list.empty())
        return list;
    QMimeDatabase mimes;
    QDirIterator it(QStringLiteral("/usr/share"), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext() && static_cast<int>(list.size()) < fileCount) {
        const QFileInfo info(it.next());
        Sample sample;
        const QString name = info.fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        sample.basename = dot > 0 ? name.left(dot) : name;
        sample.extension = dot > 0 ? name.mid(dot) : QString(QLatin1String(""));
        sample.kind = mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
        sample.modified = platform::Date::fromUnixTime(static_cast<double>(info.lastModified().toSecsSinceEpoch()));
        sample.counter = static_cast<qint64>(list.size() % 500) + 1;
        sample.values = platform::Dictionary{{QStringLiteral("displayBasename"), sample.basename},
                                             {QStringLiteral("displaySmartExtension"), sample.extension},
                                             {QStringLiteral("kind"), sample.kind},
                                             {QStringLiteral("dateModified"), sample.modified},
                                             {QStringLiteral("persistentCounterValue"), sample.counter}};
        list.push_back(std::move(sample));
    }
    return list;
}

platform::Array renamePattern()
{
    using Filename = ComVantorel_FerloFilenameFormatToken;
    const auto name = Filename::tokenWithName(QStringLiteral("name"));
    name->setStringCase(1);
    const auto counter = Filename::tokenWithName(QStringLiteral("counter"));
    counter->setIntegerDigits(3);
    return platform::Array{name,
                           QStringLiteral(" "),
                           Filename::tokenWithName(QStringLiteral("dateModified")),
                           QStringLiteral(" #"),
                           counter,
                           QStringLiteral(" ("),
                           Filename::tokenWithName(QStringLiteral("kind")),
                           QStringLiteral(")"),
                           Filename::tokenWithName(QStringLiteral("extension"))};
}

void BM_RenderRenamePattern(benchmark::State& state)
{
    const std::vector<Sample>& files = samples();
    const platform::Array pattern = renamePattern();
    qsizetype length = 0;
    for (auto _ : state)
        for (const Sample& file : files)
            length += ComVantorel_FerloFilenameFormatToken::formattedStringFromTokens(pattern, file.values, 0x50).size();
    benchmark::DoNotOptimize(length);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_RenderRenamePattern)->Unit(benchmark::kMillisecond);

// The same text by hand: title case, the date, padding and slash handling.
void BM_ConcatenateBaseline(benchmark::State& state)
{
    const std::vector<Sample>& files = samples();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    qsizetype length = 0;
    for (auto _ : state)
        for (const Sample& file : files) {
            QString title = file.basename.toLower();
            if (!title.isEmpty())
                title[0] = title[0].toUpper();
            const QDate date = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(file.modified.toUnixTime()), zone).date();
            QString text = title + QLatin1Char(' ') + date.toString(Qt::ISODate) + QStringLiteral(" #")
                + QString::number(file.counter).rightJustified(3, QLatin1Char('0')) + QStringLiteral(" (") + file.kind
                + QLatin1Char(')') + file.extension;
            text.replace(QLatin1Char('/'), QLatin1Char(':'));
            if (text.startsWith(QLatin1Char('.')))
                text.remove(0, 1);
            length += text.size();
        }
    benchmark::DoNotOptimize(length);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_ConcatenateBaseline)->Unit(benchmark::kMillisecond);

// ---- The date prefix of a rename over the file data of real files ----------------------------
// "<date modified> <name><extension>" as a rename renders it for 2,000 files of
// this system: from plain reads of each file's data into one text, and the
// general way with the file data as value object. The baseline writes the same
// with localtime_r, strftime and snprintf, as the worker's plain loop does.

constexpr int prefixedCount = 2000;

struct PrefixedFile {
    std::shared_ptr<ComVantorel_FerloFileData> data;
    QByteArray name;
    std::time_t modified = 0;
};

const std::vector<PrefixedFile>& prefixedFiles()
{
    static std::vector<PrefixedFile> list;
    if (!list.empty())
        return list;
    QDirIterator it(QStringLiteral("/usr/share"), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext() && static_cast<int>(list.size()) < prefixedCount) {
        const QFileInfo info(it.next());
        struct stat status {};
        if (::lstat(QFile::encodeName(info.filePath()).constData(), &status) != 0)
            continue;
        // Each file's attributes are read once, as the walk reads them before a rule acts.
        auto data = ComVantorel_FerloFileData::fileDataWithPath(info.filePath());
        (void)data->directDate(ComVantorel_FerloFileData::DirectAttribute::modificationDate);
        list.push_back({std::move(data), QFile::encodeName(info.fileName()), status.st_mtime});
    }
    return list;
}

platform::Array datePrefixPattern()
{
    using Filename = ComVantorel_FerloFilenameFormatToken;
    return platform::Array{Filename::tokenWithName(QStringLiteral("dateModified")), QStringLiteral(" "),
                           Filename::tokenWithName(QStringLiteral("name")),
                           Filename::tokenWithName(QStringLiteral("extension"))};
}

void BM_RenderDatePrefixFromPlainReads(benchmark::State& state)
{
    const std::vector<PrefixedFile>& files = prefixedFiles();
    const platform::Array pattern = datePrefixPattern();
    qsizetype length = 0;
    for (auto _ : state)
        for (const PrefixedFile& file : files)
            length += ComVantorel_FerloFilenameFormatToken::formattedStringForFile(pattern, file.data, 0x50).size();
    benchmark::DoNotOptimize(length);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_RenderDatePrefixFromPlainReads)->Unit(benchmark::kMillisecond);

// How it was: every token read, rendered and joined the general way.
void BM_RenderDatePrefixGeneral(benchmark::State& state)
{
    const std::vector<PrefixedFile>& files = prefixedFiles();
    const platform::Array pattern = datePrefixPattern();
    qsizetype length = 0;
    for (auto _ : state)
        for (const PrefixedFile& file : files) {
            const platform::Value data(file.data);
            length += ComVantorel_FerloFilenameFormatToken::formattedStringFromTokens(pattern, data, 0x50).size();
        }
    benchmark::DoNotOptimize(length);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_RenderDatePrefixGeneral)->Unit(benchmark::kMillisecond);

void BM_PlainStrftimePrefix(benchmark::State& state)
{
    const std::vector<PrefixedFile>& files = prefixedFiles();
    std::size_t length = 0;
    for (auto _ : state)
        for (const PrefixedFile& file : files) {
            struct tm local {};
            ::localtime_r(&file.modified, &local);
            char renamed[300];
            const std::size_t date = std::strftime(renamed, sizeof renamed, "%Y-%m-%d ", &local);
            const int written = std::snprintf(renamed + date, sizeof renamed - date, "%s", file.name.constData());
            length += date + static_cast<std::size_t>(std::max(written, 0));
        }
    benchmark::DoNotOptimize(length);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_PlainStrftimePrefix)->Unit(benchmark::kMillisecond);

// What remains beyond the baseline is mostly the date: the shared date
// formatter checks the zone and locale in force at every call, and formats
// each new day through ICU.
[[maybe_unused]] const bool prefixRatio
    = ferloCompareWithBaseline("BM_RenderDatePrefixFromPlainReads", "BM_PlainStrftimePrefix", ferloNoGoal);

} // namespace
