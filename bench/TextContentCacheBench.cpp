// What a text condition pays per document on a later pass: the kept text read
// from the text cache (version check and entry read), next to a plain read of
// the same bytes from a file and to extracting the text again from an HTML
// document of the same size.

#include "model/files/TextContentCache.h"
#include "pemmet/TextImporter.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

constexpr int documentCount = 200;
constexpr int paragraphsPerDocument = 200; // about 20 KB of text each

struct Sample {
    QTemporaryDir dir;
    std::vector<QString> documents; // HTML documents
    std::vector<QString> plainCopies; // their text as plain files, for the baseline
    std::unique_ptr<ComVantorel_FerloTextContentCache> cache;
};

// Made once: the documents, a plain copy of each text, and a cache holding every text.
const Sample& sample()
{
    static std::unique_ptr<Sample> made;
    if (made)
        return *made;
    made = std::make_unique<Sample>();
    made->cache = std::make_unique<ComVantorel_FerloTextContentCache>(made->dir.filePath(QStringLiteral("cache")));
    for (int i = 0; i < documentCount; ++i) {
        QByteArray text;
        for (int p = 0; p < paragraphsPerDocument; ++p)
            text += "Paragraph " + QByteArray::number(p) + " of report " + QByteArray::number(i)
                + " with quarterly figures and notes.\n";
        const QString document = made->dir.filePath(QStringLiteral("doc-%1.html").arg(i));
        const QString plain = made->dir.filePath(QStringLiteral("doc-%1.plain").arg(i));
        QFile html(document);
        QFile copy(plain);
        if (!html.open(QIODevice::WriteOnly) || !copy.open(QIODevice::WriteOnly))
            break;
        html.write("<html><body><p>" + QByteArray(text).replace("\n", "</p><p>") + "</p></body></html>");
        copy.write(text);
        html.close();
        copy.close();
        made->documents.push_back(document);
        made->plainCopies.push_back(plain);
        if (const auto version = ComVantorel_FerloTextContentCache::identityOfFileAtPath(document))
            made->cache->store(*version, QString::fromUtf8(text));
    }
    return *made;
}

void BM_PlainReadOfTheTexts(benchmark::State& state)
{
    const Sample& s = sample();
    qint64 documents = 0;
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        for (const QString& path : s.plainCopies) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            ssize_t got = 0;
            while ((got = ::read(fd, buffer.data(), buffer.size())) > 0)
                benchmark::DoNotOptimize(buffer.data());
            ::close(fd);
            ++documents;
        }
    }
    state.counters["documents/s"] = benchmark::Counter(double(documents), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainReadOfTheTexts)->Unit(benchmark::kMillisecond);

// Runs `readOne` on every document per iteration and reports documents per second.
template <typename ReadOne>
void everyDocument(benchmark::State& state, const std::vector<QString>& paths, ReadOne readOne)
{
    qint64 documents = 0;
    for (auto _ : state) {
        for (const QString& path : paths) {
            benchmark::DoNotOptimize(readOne(path));
            ++documents;
        }
    }
    state.counters["documents/s"] = benchmark::Counter(double(documents), benchmark::Counter::kIsRate);
}

void BM_KeptTextFromTheCache(benchmark::State& state)
{
    const Sample& s = sample();
    everyDocument(state, s.documents, [&](const QString& path) {
        const auto version = ComVantorel_FerloTextContentCache::identityOfFileAtPath(path);
        std::optional<QString> text = version ? s.cache->text(*version) : std::nullopt;
        if (!text)
            state.SkipWithError("a kept text is missing");
        return text;
    });
}
BENCHMARK(BM_KeptTextFromTheCache)->Unit(benchmark::kMillisecond);

void BM_ExtractingTheTextAgain(benchmark::State& state)
{
    everyDocument(state, sample().documents,
                  [](const QString& path) { return ComVantorel_PemmetTextImporter::textContentOfFileAtURL(path); });
}
BENCHMARK(BM_ExtractingTheTextAgain)->Unit(benchmark::kMillisecond);

} // namespace
