// The hashes of names read from outside (the texts a reader shares, the
// scalars a binary writer writes once) are seeded: the same name hashes
// otherwise under another seed, lookups find what they should whatever the
// seed, and nothing written depends on it. That each process draws its own
// seed is DictionaryKeyIndexTest's EachProcessDrawsItsOwnSeed.

#include "platform/core/BinaryPropertyListWriter.h"
#include "platform/core/ProcessHashSeed.h"
#include "platform/core/PropertyListWalker.h"
#include "platform/core/SharedTextTable.h"


#include <gtest/gtest.h>

#include <set>

using namespace platform;

namespace {

const std::uint64_t seeds[] = {0, 1, ~std::uint64_t(0), 0x0123456789ABCDEFull};

const QString names[] = {
    QStringLiteral("a"),
    QStringLiteral("file-0.txt"),
    QStringLiteral("kMDItemContentTypeTree"),
    QStringLiteral("Pr\u00e9sentation finale (copie 2).key"),
};

QByteArray written(const Value& root, std::uint64_t seed)
{
    BinaryPropertyListWriter writer(seed);
    PropertyListWalker walker(PropertyListFormat::Binary, writer);
    EXPECT_TRUE(walker.walk(root));
    return writer.finish();
}

} // namespace

// Whoever knows one seed's collisions knows nothing of another's: every
// name hashes otherwise under each seed, an ASCII name alike whether read
// as bytes or as a QString.
TEST(ProcessHashSeed, ANameHashesOtherwiseUnderEachSeed)
{
    for (const QString& name : names) {
        std::set<std::uint32_t> texts;
        std::set<quint64> scalars;
        const QByteArray bytes = name.toUtf8();
        for (const std::uint64_t seed : seeds) {
            texts.insert(SharedTextTable::hashOf(QStringView(name), seed));
            scalars.insert(BinaryPropertyListWriter::scalarHash(bytes.constData(), quint64(bytes.size()), seed));
            if (bytes.size() == name.size()) {
                EXPECT_EQ(SharedTextTable::hashOf(std::string_view(bytes.constData(), std::size_t(bytes.size())), seed),
                          SharedTextTable::hashOf(QStringView(name), seed));
            }
        }
        EXPECT_EQ(texts.size(), std::size(seeds)) << name.toStdString();
        EXPECT_EQ(scalars.size(), std::size(seeds)) << name.toStdString();
    }
}

// Under any seed a table finds every text it holds, however often it grew,
// and gives out the one buffer for each; a list written under any seed is
// the same list, shared scalars included.
TEST(ProcessHashSeed, LookupsAndWritingDoNotDependOnTheSeed)
{
    constexpr int count = 3000;
    platform::Dictionary table;
    for (int i = 0; i < count; ++i)
        table.setValue(QStringLiteral("file-%1.txt").arg(i), QStringLiteral("kind-%1").arg(i % 7));
    const Value root(table);
    const QByteArray expected = written(root, processHashSeed());
    for (const std::uint64_t seed : seeds) {
        SharedTextTable texts(seed);
        std::vector<QString> given;
        for (int i = 0; i < count; ++i)
            given.push_back(texts.text(QStringLiteral("file-%1.txt").arg(i)));
        for (int i = 0; i < count; ++i) {
            const QByteArray ascii = QStringLiteral("file-%1.txt").arg(i).toLatin1();
            const QString found = texts.ascii(std::string_view(ascii.constData(), std::size_t(ascii.size())));
            ASSERT_EQ(found.constData(), given[std::size_t(i)].constData()) << i << " " << seed;
        }
        EXPECT_EQ(written(root, seed), expected) << seed;
    }
}
