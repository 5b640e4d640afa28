#include "platform/metadata/FileTypes.h"
#include "platform/metadata/UniformTypes.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace platform;

// The worker asks for the content types of every file a rule tests by type.
static void BM_TypeTreeOfTableIdentifier(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(UniformTypes::typeTree(QStringLiteral("org.openxmlformats.wordprocessingml.document")));
}
BENCHMARK(BM_TypeTreeOfTableIdentifier);

static void BM_ConformsTo(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(UniformTypes::conformsTo(QStringLiteral("public.jpeg"), QStringLiteral("public.text")));
}
BENCHMARK(BM_ConformsTo);

static void BM_ContentTypesForFile(benchmark::State& state)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("notes.txt")));
    if (!file.open(QIODevice::WriteOnly) || file.write("hello, world\n") < 0) {
        state.SkipWithError("could not write the sample file");
        return;
    }
    file.close();
    for (auto _ : state)
        benchmark::DoNotOptimize(FileTypes::contentTypesForFile(file.fileName(), nullptr));
}
BENCHMARK(BM_ContentTypesForFile);
