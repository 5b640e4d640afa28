// Property lists of a file database's size: 100,000 records of 10 keys,
// written and read in both formats, and the memory the records take.
//
// Every figure is reported next to a plain baseline timed in the same run,
// the two alternating so that both see the same load, in CPU time of the
// benchmark's thread: "ours_s" and "baseline_s" are medians, "x_baseline"
// is the median of their ratios.
//  - XML writing: the same text built in one buffer by a plain loop;
//  - XML reading: QXmlStreamReader tokenizing the same text, building nothing;
//  - binary writing and reading: writing and tokenizing the XML text above,
//    and the time for 50,000 records, whose double shows that writing is
//    linear (10,000 records fit the caches and would flatter the small case);
//  - memory: bytes per record of a built and of a read tree (heap in use,
//    mallinfo2), and per format the peak resident size, above the size
//    before, over building the records, writing them, dropping the built
//    tree and reading the list back: in memory (the text held whole) and,
//    for XML, through a file as the file database goes (written streamed,
//    read by PropertyListFile), next to the peak of writing and reading the
//    same bytes through a file by plain calls (the same-run baseline).

#include "platform/core/AtomicFile.h"
#include "platform/core/PropertyList.h"
#include "platform/core/PropertyListFile.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <time.h>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr int recordCount = 100000;
constexpr int rounds = 5;

const QString& key(int index)
{
    static const QString keys[] = {
        QStringLiteral("path"),       QStringLiteral("name"),       QStringLiteral("kind"),
        QStringLiteral("size"),       QStringLiteral("created"),    QStringLiteral("modified"),
        QStringLiteral("lastMatched"), QStringLiteral("matchCount"), QStringLiteral("isPackage"),
        QStringLiteral("score"),
    };
    return keys[index];
}

// One record as the file database keeps it: a path, a name, a kind, a size,
// three dates, a count, a flag and a real.
Dictionary makeRecord(int i)
{
    static const QString kinds[] = {QStringLiteral("com.adobe.pdf"), QStringLiteral("public.jpeg"),
                                    QStringLiteral("public.plain-text")};
    const QString name = QStringLiteral("file %1.pdf").arg(i, 6, 10, QLatin1Char('0'));
    Dictionary record;
    record.setValue(key(0), QStringLiteral("/home/user/Downloads/project %1/").arg(i / 100) + name);
    record.setValue(key(1), name);
    record.setValue(key(2), kinds[i % 3]);
    record.setValue(key(3), qint64(i) * 1031);
    record.setValue(key(4), Date(7e8 + i));
    record.setValue(key(5), Date(7.1e8 + i));
    record.setValue(key(6), Date(7.2e8 + i * 3));
    record.setValue(key(7), i % 17);
    record.setValue(key(8), i % 5 == 0);
    record.setValue(key(9), i / 3.0);
    return record;
}

Array makeRecords(int count)
{
    std::vector<Value> records;
    records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        records.push_back(makeRecord(i));
    return Array(std::move(records));
}

// CPU time of this thread (user and system), which other builds running on
// the machine disturb far less than the wall clock.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double secondsOf(const std::function<void()>& work)
{
    const double start = cpuSeconds();
    work();
    return cpuSeconds() - start;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times `ours` and `baseline` alternately, `rounds` times each.
void compare(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& baseline)
{
    std::vector<double> oursSeconds, baselineSeconds, ratios;
    for (auto _ : state) {
        const double b = secondsOf(baseline);
        const double o = secondsOf(ours);
        state.SetIterationTime(o);
        oursSeconds.push_back(o);
        baselineSeconds.push_back(b);
        ratios.push_back(o / b);
    }
    state.counters["ours_s"] = median(oursSeconds);
    state.counters["baseline_s"] = median(baselineSeconds);
    state.counters["x_baseline"] = median(ratios);
}

// ---------------------------------------------------------------- plain baselines

void appendEscaped(std::string& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
}

// The text PropertyList writes for the records, by a loop over them that
// knows their shape.
QByteArray plainXml(const Array& records)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
                      "1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<array>\n";
    char number[64];
    for (const Value& record : records) {
        out += "\t<dict>\n";
        for (const auto& [name, value] : record.toDictionary()) {
            out += "\t\t<key>";
            appendEscaped(out, name);
            out += "</key>\n\t\t";
            switch (value.type()) {
            case Value::Type::String:
                out += "<string>";
                appendEscaped(out, value.toString());
                out += "</string>\n";
                break;
            case Value::Type::Integer:
                out.append("<integer>").append(number, std::to_chars(number, number + 64, value.toInteger()).ptr);
                out += "</integer>\n";
                break;
            case Value::Type::Real:
                if (value.toReal() == 0.0) {
                    out += "<real>0.0</real>\n";
                    break;
                }
                out.append("<real>").append(number, std::to_chars(number, number + 64, value.toReal(),
                                                                  std::chars_format::general, 17).ptr);
                out += "</real>\n";
                break;
            case Value::Type::Bool: out += value.toBool() ? "<true/>\n" : "<false/>\n"; break;
            case Value::Type::Date: {
                const std::time_t t = static_cast<std::time_t>(value.toDate().timeIntervalSinceReferenceDate()
                                                               + Date::unixEpochOffset);
                std::tm tm{};
                gmtime_r(&t, &tm);
                out.append(number, std::strftime(number, sizeof number, "<date>%Y-%m-%dT%H:%M:%SZ</date>\n", &tm));
                break;
            }
            default: break;
            }
        }
        out += "\t</dict>\n";
    }
    out += "</array>\n</plist>\n";
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

void tokenize(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    benchmark::DoNotOptimize(reader.hasError());
}

// ---------------------------------------------------------------- benchmarks

const Array& records()
{
    static const Array all = makeRecords(recordCount);
    return all;
}

void BM_WriteXmlRecords(benchmark::State& state)
{
    const Array& all = records();
    if (PropertyList::write(all, PropertyListFormat::Xml) != plainXml(all)) {
        state.SkipWithError("the plain loop's text differs from the written list");
        return;
    }
    compare(
        state, [&] { benchmark::DoNotOptimize(PropertyList::write(all, PropertyListFormat::Xml)); },
        [&] { benchmark::DoNotOptimize(plainXml(all)); });
}

void BM_ReadXmlRecords(benchmark::State& state)
{
    const QByteArray xml = PropertyList::write(records(), PropertyListFormat::Xml);
    compare(
        state, [&] { benchmark::DoNotOptimize(PropertyList::read(xml)); }, [&] { tokenize(xml); });
    state.counters["bytes"] = double(xml.size());
}

void BM_WriteBinaryRecords(benchmark::State& state)
{
    const Array& all = records();
    const Array half = makeRecords(recordCount / 2);
    compare(
        state, [&] { benchmark::DoNotOptimize(PropertyList::write(all, PropertyListFormat::Binary)); },
        [&] { benchmark::DoNotOptimize(plainXml(all)); });
    std::vector<double> halves;
    for (int i = 0; i < rounds; ++i)
        halves.push_back(secondsOf([&] { benchmark::DoNotOptimize(PropertyList::write(half, PropertyListFormat::Binary)); }));
    state.counters["half_s"] = median(halves);
    state.counters["x_half"] = state.counters["ours_s"].value / median(halves);
    state.counters["bytes"] = double(PropertyList::write(all, PropertyListFormat::Binary).size());
}

void BM_ReadBinaryRecords(benchmark::State& state)
{
    const QByteArray binary = PropertyList::write(records(), PropertyListFormat::Binary);
    const QByteArray xml = PropertyList::write(records(), PropertyListFormat::Xml);
    compare(
        state, [&] { benchmark::DoNotOptimize(PropertyList::read(binary)); }, [&] { tokenize(xml); });
}

// ---------------------------------------------------------------- memory

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A field of /proc/self/status, in kB.
long statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return 0;
}

// Starts a new peak: the kernel sets the high-water mark to the current size.
void resetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak resident size, in MB above the size before, of `work`.
double peakMegabytes(const std::function<void()>& work)
{
    resetPeak();
    const long residentBefore = statusKilobytes("VmRSS");
    work();
    return double(statusKilobytes("VmHWM") - residentBefore) / 1024.0;
}

// Building the records, writing them in `format`, dropping them and reading
// them back, all in memory.
void roundTripInMemory(PropertyListFormat format)
{
    QByteArray bytes;
    {
        const Array built = makeRecords(recordCount);
        bytes = PropertyList::write(built, format);
    }
    const Value back = PropertyList::read(bytes);
    benchmark::DoNotOptimize(back);
}

// The same in XML through the file at `path`, as the file database does.
void roundTripThroughFile(const QString& path)
{
    {
        const Array built = makeRecords(recordCount);
        AtomicFile::writeStreamed(path, [&](const AtomicFile::PieceWriter& put) {
            return PropertyList::writeXml(built, put);
        });
    }
    const Value back = PropertyListFile::read(path, qint64(1) << 30);
    benchmark::DoNotOptimize(back);
}

// The baseline of the above: the file's bytes written and read back whole.
void plainBytesThroughFile(const QString& path)
{
    QByteArray bytes;
    AtomicFile::read(path, qint64(1) << 30, &bytes);
    AtomicFile::write(path + QStringLiteral(".copy"), bytes);
    bytes = QByteArray();
    AtomicFile::read(path + QStringLiteral(".copy"), qint64(1) << 30, &bytes);
    benchmark::DoNotOptimize(bytes);
}

// Heap bytes per record that `make` leaves in use.
double bytesPerRecord(const std::function<Value()>& make)
{
    malloc_trim(0);
    const std::size_t before = heapInUse();
    const Value records = make();
    return double(heapInUse() - before) / recordCount;
}

void BM_RecordMemory(benchmark::State& state)
{
    for (auto _ : state) {
        const QByteArray xml = PropertyList::write(makeRecords(recordCount), PropertyListFormat::Xml);
        const QByteArray binary = PropertyList::write(makeRecords(recordCount), PropertyListFormat::Binary);
        state.counters["built_B_per_record"] = bytesPerRecord([] { return makeRecords(recordCount); });
        state.counters["xml_read_B_per_record"] = bytesPerRecord([&] { return PropertyList::read(xml); });
        state.counters["binary_read_B_per_record"] = bytesPerRecord([&] { return PropertyList::read(binary); });
        state.counters["xml_B_per_record"] = double(xml.size()) / recordCount;
        state.counters["binary_B_per_record"] = double(binary.size()) / recordCount;
    }
}

void BM_PeakMemory(benchmark::State& state)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("records.plist"));
    for (auto _ : state) {
        state.counters["xml_file_peak_MB"] = peakMegabytes([&] { roundTripThroughFile(path); });
        state.counters["plain_file_bytes_peak_MB"] = peakMegabytes([&] { plainBytesThroughFile(path); });
        state.counters["x_plain_file_bytes"] =
            state.counters["xml_file_peak_MB"].value / state.counters["plain_file_bytes_peak_MB"].value;
        state.counters["xml_peak_MB"] = peakMegabytes([] { roundTripInMemory(PropertyListFormat::Xml); });
        state.counters["binary_peak_MB"] = peakMegabytes([] { roundTripInMemory(PropertyListFormat::Binary); });
    }
}

} // namespace

// Peaks first, before the other benchmarks grow the heap.
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteXmlRecords)->Iterations(rounds)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXmlRecords)->Iterations(rounds)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBinaryRecords)->Iterations(rounds)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBinaryRecords)->Iterations(rounds)->UseManualTime()->Unit(benchmark::kMillisecond);
