#include "platform/core/DictionaryKeyIndex.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <set>

using platform::Dictionary;
using platform::DictionaryKeyIndex;
using platform::Value;

namespace {

using Entries = DictionaryKeyIndex::Entries;

Entries entriesOf(const std::vector<QString>& keys)
{
    Entries entries;
    for (std::size_t i = 0; i < keys.size(); ++i)
        entries.emplace_back(keys[i], Value(qint64(i)));
    return entries;
}

std::vector<QString> numbered(const QString& pattern, int count)
{
    std::vector<QString> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(pattern.arg(i));
    return keys;
}

// Keys made to share their home slot in an index of `slotCount` slots under
// `seed`, as whoever knew the seed could name files.
std::vector<QString> sharingOneSlot(std::uint64_t seed, std::size_t slotCount, int count)
{
    std::vector<QString> keys;
    const std::size_t target = DictionaryKeyIndex::hash(u"file-0.txt", seed) & (slotCount - 1);
    for (int i = 0; int(keys.size()) < count; ++i) {
        const QString name = QStringLiteral("file-%1.txt").arg(i);
        if ((DictionaryKeyIndex::hash(name, seed) & (slotCount - 1)) == target)
            keys.push_back(name);
    }
    return keys;
}

std::size_t longestProbe(const DictionaryKeyIndex& index, const Entries& entries)
{
    std::size_t longest = 0;
    for (const auto& entry : entries)
        longest = std::max(longest, index.probes(entries, entry.first));
    return longest;
}

// The lines another process prints: its seed first (see the helper).
QStringList linesOfAnotherProcess(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(FERLO_SEED_HELPER), arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
}

QString seedOfAnotherProcess()
{
    return linesOfAnotherProcess({}).value(0);
}

} // namespace

// A key's last units, which fill less than a word, reach its hash however
// many there are, and nothing past its end does: a key hashes as its
// characters do wherever they lie, even at the head of a longer text.
TEST(DictionaryKeyIndex, EveryUnitAndNothingPastTheEndReachesAKeysHash)
{
    const QString text = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");
    for (const std::uint64_t seed : {std::uint64_t(0), ~std::uint64_t(0), DictionaryKeyIndex::processSeed()}) {
        for (qsizetype length = 1; length <= 12; ++length) {
            SCOPED_TRACE(length);
            const QString key = text.left(length);
            const std::size_t hash = DictionaryKeyIndex::hash(key, seed);
            EXPECT_EQ(DictionaryKeyIndex::hash(QStringView(text).left(length), seed), hash);
            EXPECT_EQ(DictionaryKeyIndex::hash(QString(key + u'!').left(length), seed), hash);
            for (qsizetype at = std::max<qsizetype>(0, length - 4); at < length; ++at) {
                QString changed = key;
                changed[at] = QChar(u'\u00e9');
                EXPECT_NE(DictionaryKeyIndex::hash(changed, seed), hash) << at;
                changed[at] = QChar(key.at(at).unicode() + 0x100);
                EXPECT_NE(DictionaryKeyIndex::hash(changed, seed), hash) << at;
            }
        }
    }
}

// Whatever the seed, every key is found at its position, absent ones are
// not, and keys that differ in length, in one unit or only past the first
// eight bytes stay apart, through appends and erasures.
TEST(DictionaryKeyIndex, FindsEveryKeyWhateverTheSeed)
{
    struct KeySet {
        const char* what;
        std::vector<QString> keys;
    };
    std::vector<QString> prefixes;
    for (int length = 0; length <= 20; ++length)
        prefixes.push_back(QString(length, QLatin1Char('a')));
    const QString longName = QString(300, QLatin1Char('n'));
    std::vector<QString> folderNames;
    for (int i = 0; i < 1000; ++i)
        folderNames.push_back(QStringLiteral("file-%1.txt").arg(i, 6, 10, QLatin1Char('0')));
    const std::vector<KeySet> sets = {
        {"numbered", numbered(QStringLiteral("key %1"), 1000)},
        {"a folder's names, of one length and alike at both ends", folderNames},
        {"runs of one letter, the empty key among them", prefixes},
        {"long names differing at the end",
         {longName + u'a', longName + u'b', longName, longName + QStringLiteral("\U0001F600"), longName.left(299)}},
        {"beyond the basic plane", {QStringLiteral("\U0001F600"), QStringLiteral("\U0001F601"), QStringLiteral("é"),
                                    QStringLiteral("e\u0301"), QStringLiteral("日本語.txt")}},
    };
    // Slots keep a part of each key's hash up to a size, and whole
    // positions beyond it: here also from 3 entries on (positions of 2 bits),
    // which the sets pass long before the index first grows.
    for (const std::size_t tagged : {DictionaryKeyIndex::maxTaggedEntries, std::size_t(3)}) {
        for (const std::uint64_t seed : {std::uint64_t(0), std::uint64_t(1), ~std::uint64_t(0),
                                         std::uint64_t(0x5DEECE66Dull), DictionaryKeyIndex::processSeed()}) {
            for (const KeySet& set : sets) {
                Entries entries = entriesOf(set.keys);
                DictionaryKeyIndex index(seed, tagged);
                index.rebuild(entries);
                for (std::size_t i = 0; i < entries.size(); ++i)
                    ASSERT_EQ(index.find(entries, QString::fromUtf8(set.keys[i].toUtf8())), i)
                        << set.what << " " << seed;
                EXPECT_EQ(index.find(entries, QStringLiteral("absent")), DictionaryKeyIndex::npos) << set.what;

                entries.emplace_back(QStringLiteral("appended"), Value(-1));
                index.appended(entries);
                index.erasing(entries, 0);
                entries.erase(entries.begin());
                EXPECT_EQ(index.find(entries, set.keys.front()), DictionaryKeyIndex::npos) << set.what << " " << seed;
                EXPECT_EQ(index.find(entries, QStringLiteral("appended")), entries.size() - 1) << set.what;
                for (std::size_t i = 1; i < set.keys.size(); ++i)
                    ASSERT_EQ(index.find(entries, set.keys[i]), i - 1) << set.what << " " << seed;

                // The same keys appended one by one where a probe found them
                // missing, the index growing on the way, under the same seed.
                Entries probed;
                DictionaryKeyIndex byProbe(seed, tagged);
                byProbe.rebuild(probed);
                for (const QString& key : set.keys) {
                    const DictionaryKeyIndex::Probe absent = byProbe.probe(probed, key);
                    ASSERT_EQ(absent.position, DictionaryKeyIndex::npos) << set.what << " " << seed;
                    probed.emplace_back(key, Value());
                    byProbe.appendedAt(probed, absent);
                    ASSERT_EQ(byProbe.find(probed, key), probed.size() - 1) << set.what << " " << seed;
                }
                for (std::size_t i = 0; i < probed.size(); ++i)
                    ASSERT_EQ(byProbe.probe(probed, QString::fromUtf8(set.keys[i].toUtf8())).position, i) << set.what;
                // Erased from the front down to a few, every key left is still found.
                while (probed.size() > 3) {
                    byProbe.erasing(probed, 0);
                    probed.erase(probed.begin());
                }
                for (std::size_t i = 0; i < probed.size(); ++i)
                    ASSERT_EQ(byProbe.find(probed, probed[i].first), i) << set.what << " " << seed;
                EXPECT_EQ(byProbe.find(probed, set.keys.front()), DictionaryKeyIndex::npos) << set.what;
            }
        }
    }
}

// Names chosen to crowd one slot under a known seed make every lookup of
// them walk the crowd; under another seed the same names spread, so a
// folder of them costs no more than any other.
TEST(DictionaryKeyIndex, NamesCraftedForOneSeedSpreadUnderAnother)
{
    constexpr int count = 150;
    constexpr std::size_t slotCount = 512; // the index of 150 keys
    constexpr std::uint64_t known = 0x0123456789ABCDEFull;
    const Entries entries = entriesOf(sharingOneSlot(known, slotCount, count));

    DictionaryKeyIndex crowded(known);
    crowded.rebuild(entries);
    EXPECT_EQ(longestProbe(crowded, entries), std::size_t(count));

    for (const std::uint64_t other : {known + 1, std::uint64_t(0xFEDCBA9876543210ull), DictionaryKeyIndex::processSeed()}) {
        DictionaryKeyIndex spread(other);
        spread.rebuild(entries);
        EXPECT_LT(longestProbe(spread, entries), std::size_t(count / 4)) << other;
        for (std::size_t i = 0; i < entries.size(); ++i)
            ASSERT_EQ(spread.find(entries, entries[i].first), i);
    }
}

// Each process draws its own seed, so names that crowd one run's index do
// not crowd the next; within a process the seed stays, so its dictionaries
// agree on where a key lands.
TEST(DictionaryKeyIndex, EachProcessDrawsItsOwnSeed)
{
    const QString first = seedOfAnotherProcess();
    const QString second = seedOfAnotherProcess();
    const QString own = QStringLiteral("%1").arg(DictionaryKeyIndex::processSeed(), 16, 16, QLatin1Char('0'));
    ASSERT_EQ(first.size(), 16) << first.toStdString();
    ASSERT_EQ(second.size(), 16) << second.toStdString();
    EXPECT_EQ(std::set<QString>({first, second, own}).size(), 3u)
        << first.toStdString() << " " << second.toStdString() << " " << own.toStdString();
    EXPECT_EQ(DictionaryKeyIndex::processSeed(), DictionaryKeyIndex::processSeed());
}

// What is stored never depends on the seed: a large dictionary keeps its
// keys in the order they came, whatever slots its index gives them, so two
// processes with seeds of their own write the same property lists.
TEST(DictionaryKeyIndex, WhatIsWrittenIsTheSameWhateverTheSeed)
{
    const QStringList first = linesOfAnotherProcess({QStringLiteral("write")});
    const QStringList second = linesOfAnotherProcess({QStringLiteral("write")});
    ASSERT_EQ(first.size(), 3) << first.join(u' ').toStdString();
    ASSERT_EQ(second.size(), 3) << second.join(u' ').toStdString();
    ASSERT_NE(first[0], second[0]) << "two processes drew one seed";
    EXPECT_EQ(first[1], second[1]) << "the binary lists differ";
    EXPECT_EQ(first[2], second[2]) << "the XML lists differ";
}

// Indexing tells whether a key stands twice, wherever the two stand, in
// whatever buffers, and however crowded their slot is; keys that merely
// share a slot are not taken for one.
TEST(DictionaryKeyIndex, RebuildingTellsWhetherAKeyStandsTwice)
{
    const std::uint64_t seed = 42;
    const std::vector<QString> crowded = sharingOneSlot(seed, 64, 8);
    std::vector<QString> crowdedAgain = crowded;
    crowdedAgain.push_back(QString::fromUtf8(crowded[3].toUtf8())); // another buffer
    std::vector<QString> many = numbered(QStringLiteral("name %1"), 30);
    std::vector<QString> first = many;
    first.push_back(many.front());
    std::vector<QString> last = many;
    last.insert(last.begin(), QString(many.back().constData(), many.back().size()));
    std::vector<QString> empties = many;
    empties.push_back(QString());
    std::vector<QString> emptyTwice = empties;
    emptyTwice.push_back(QString::fromUtf8(""));
    struct Case { const char* what; std::vector<QString> keys; bool repeated; };
    const Case cases[] = {
        {"distinct", many, false},
        {"sharing a slot", crowded, false},
        {"sharing a slot, one twice", crowdedAgain, true},
        {"the first again last", first, true},
        {"the last first", last, true},
        {"one empty key", empties, false},
        {"a null and an empty key", emptyTwice, true},
        {"none", {}, false},
    };
    for (const Case& c : cases) {
        DictionaryKeyIndex index(seed);
        EXPECT_EQ(index.rebuild(entriesOf(c.keys)), c.repeated) << c.what;
    }
}
