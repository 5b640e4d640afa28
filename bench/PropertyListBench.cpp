#include "platform/core/PropertyList.h"

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

constexpr int entryCount = 10000;

// A dictionary of 10,000 entries of every kind a preferences file or a file
// database holds: numbers, reals, strings, booleans, dates (whole and
// fractional), data, and small arrays and dictionaries.
Dictionary makeDictionary()
{
    Dictionary dictionary;
    for (int i = 0; i < entryCount; ++i) {
        const QString key = QStringLiteral("entry %1").arg(i, 5, 10, QLatin1Char('0'));
        Value value;
        switch (i % 8) {
        case 0: value = qint64(i) * 7919 - 40000000; break;
        case 1: value = i / 7.0; break;
        case 2: value = QStringLiteral("/home/user/Downloads/file number %1.pdf").arg(i); break;
        case 3: value = i % 3 == 0; break;
        case 4: value = Date(7e8 + i); break;
        case 5: value = Date(7e8 + i + 0.25); break;
        case 6: value = QByteArray(32, static_cast<char>(i)); break;
        default: value = Dictionary{{"Moved Count", i}, {"Paths", Array{"a", QString::number(i)}}}; break;
        }
        dictionary.setValue(key, value);
    }
    return dictionary;
}

void writeList(benchmark::State& state, PropertyListFormat format)
{
    const Dictionary dictionary = makeDictionary();
    for (auto _ : state)
        benchmark::DoNotOptimize(PropertyList::write(dictionary, format));
    state.SetItemsProcessed(state.iterations() * entryCount);
}

void readList(benchmark::State& state, PropertyListFormat format)
{
    const QByteArray bytes = PropertyList::write(makeDictionary(), format);
    for (auto _ : state)
        benchmark::DoNotOptimize(PropertyList::read(bytes));
    state.SetItemsProcessed(state.iterations() * entryCount);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_WriteXml(benchmark::State& state) { writeList(state, PropertyListFormat::Xml); }
void BM_ReadXml(benchmark::State& state) { readList(state, PropertyListFormat::Xml); }
void BM_WriteBinary(benchmark::State& state) { writeList(state, PropertyListFormat::Binary); }
void BM_ReadBinary(benchmark::State& state) { readList(state, PropertyListFormat::Binary); }

} // namespace

BENCHMARK(BM_WriteXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBinary)->Unit(benchmark::kMillisecond);
