#include "platform/core/IndexSet.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/PropertyList.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using platform::IndexSet;
using platform::Value;

namespace {

constexpr IndexSet::Index maxIndex = IndexSet::maxIndex;

// Replaces the bytes the archived set's "NSRangeData" refers to.
void setRangeData(platform::Dictionary& set, platform::Array& objects, const char* hex)
{
    objects.replace(static_cast<qsizetype>(set.value(QStringLiteral("NSRangeData")).toUid().index),
        Value(QByteArray::fromHex(hex)));
}

Value roundTrip(const IndexSet& set, platform::Error* error)
{
    const QByteArray data = platform::KeyedArchiver::archivedData(Value(std::make_shared<IndexSet>(set)), error);
    EXPECT_FALSE(data.isEmpty());
    return platform::KeyedUnarchiver::unarchivedObject(data, {IndexSet::archivedClassName()}, error);
}

// The archived index-set dictionary and the archive's object table.
using Damage = std::function<void(platform::Dictionary&, platform::Array&)>;

// Archives `set`, lets `damage` change the archived index set, and decodes the result.
Value decodeDamaged(const IndexSet& set, const Damage& damage, platform::Error* error)
{
    const QByteArray data = platform::KeyedArchiver::archivedData(Value(std::make_shared<IndexSet>(set)));
    const Value root = platform::PropertyList::read(data);
    platform::Array objects = root.toDictionary().value(QStringLiteral("$objects")).toArray();
    for (const Value& object : objects.values()) {
        platform::Dictionary dictionary = object.toDictionary();
        if (object.isDictionary() && dictionary.contains(QStringLiteral("NSRangeCount")))
            damage(dictionary, objects);
    }
    const QByteArray damaged = platform::PropertyList::write(root, platform::PropertyListFormat::Binary);
    return platform::KeyedUnarchiver::unarchivedObject(damaged, {IndexSet::archivedClassName()}, error);
}

class IndexSetTest : public ::testing::Test {
protected:
    void SetUp() override { IndexSet::registerClass(); }
};

} // namespace

TEST_F(IndexSetTest, KeepsSortedJoinedRanges)
{
    const IndexSet set{7, 1, 3, 2, 5, 4, 7, 10};
    EXPECT_EQ(set.ranges(), (std::vector<IndexSet::Range>{{1, 5}, {7, 1}, {10, 1}}));
    EXPECT_EQ(set.count(), 7u);
    EXPECT_EQ(set.indexesDescription(), QStringLiteral("1-5, 7, 10"));
    EXPECT_EQ(set.description(), QStringLiteral("(1-5, 7, 10)"));
    EXPECT_EQ(set.indexes(), (std::vector<IndexSet::Index>{1, 2, 3, 4, 5, 7, 10}));
    for (IndexSet::Index i : {0, 6, 8, 9, 11})
        EXPECT_FALSE(set.contains(i)) << i;
    for (IndexSet::Index i : {1, 5, 7, 10})
        EXPECT_TRUE(set.contains(i)) << i;

    // A range that bridges two others joins them.
    const IndexSet bridged{1, 2, 6, 7, 3, 4, 5};
    EXPECT_EQ(bridged.ranges(), (std::vector<IndexSet::Range>{{1, 7}}));
    EXPECT_EQ(IndexSet::withRange(0, 0), IndexSet());
    EXPECT_EQ(IndexSet::withRange(maxIndex, 2), IndexSet()); // would overflow
    EXPECT_EQ(IndexSet::withRange(maxIndex, 1).lastIndex(), maxIndex);
    EXPECT_EQ((IndexSet{maxIndex + 1, 4}), IndexSet{4});
    EXPECT_EQ(IndexSet::withRange(0, 3).description(), QStringLiteral("(0-2)"));
    EXPECT_EQ(IndexSet().description(), QStringLiteral("()"));
}

TEST_F(IndexSetTest, StepsThroughTheSetInACircle)
{
    const IndexSet set{3, 5, 6, 20};
    struct Case {
        IndexSet::Index from;
        std::optional<IndexSet::Index> greater, wrapped;
    };
    const Case cases[] = {{0, 3, 3}, {3, 5, 5}, {5, 6, 6}, {6, 20, 20}, {19, 20, 20}, {20, {}, 3}, {maxIndex, {}, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(set.indexGreaterThan(c.from), c.greater) << c.from;
        EXPECT_EQ(set.indexGreaterThanWrapped(c.from), c.wrapped) << c.from;
    }
    EXPECT_EQ(IndexSet().indexGreaterThanWrapped(1), std::nullopt);
    EXPECT_EQ(IndexSet().firstIndex(), std::nullopt);
    EXPECT_EQ(IndexSet::withRange(10, 5).indexGreaterThan(11), 12u); // inside a range
}

TEST_F(IndexSetTest, IntersectsAndMasks)
{
    const IndexSet set{0, 1, 2, 9, 31, 32, 70};
    EXPECT_EQ(set.intersectedWith(1, 31), (IndexSet{1, 2, 9, 31}));
    EXPECT_EQ(set.intersectedWith(40, 60), IndexSet());
    // Bit i - 1 for index i; index 0 lies before the start and 70 beyond 64 bits.
    EXPECT_EQ(set.maskWithStartIndex(1),
        (1u << 0) | (1u << 1) | (1u << 8) | (std::uint64_t{1} << 30) | (std::uint64_t{1} << 31));
    EXPECT_EQ(IndexSet::withRange(1, maxIndex).maskWithStartIndex(1), ~std::uint64_t{0});
    EXPECT_EQ(IndexSet::withRange(1, maxIndex).count(), maxIndex);
}

TEST_F(IndexSetTest, EqualityAndHashFollowTheIndexes)
{
    const IndexSet a{1, 2, 3};
    const IndexSet b = IndexSet::withRange(1, 3);
    EXPECT_TRUE(a.isEqual(b));
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a.isEqual(IndexSet{1, 2}));
}

TEST_F(IndexSetTest, ArchivesAsThePlatformIndexSet)
{
    for (const IndexSet& set : {IndexSet(), IndexSet{4}, IndexSet::withRange(1, 31), IndexSet{1, 3, 5, 200, 100000},
             IndexSet::withRange(maxIndex - 2, 3)}) {
        platform::Error error;
        const Value decoded = roundTrip(set, &error);
        ASSERT_TRUE(decoded.as<IndexSet>()) << error.toString().toStdString();
        EXPECT_EQ(*decoded.as<IndexSet>(), set) << set.description().toStdString();
    }

    // Several ranges travel as pairs of base-128 numbers, low group first.
    const QByteArray data
        = platform::KeyedArchiver::archivedData(Value(std::make_shared<IndexSet>(IndexSet{2, 3, 200})));
    bool found = false;
    const platform::Array objects
        = platform::PropertyList::read(data).toDictionary().value(QStringLiteral("$objects")).toArray();
    for (const Value& object : objects) {
        const platform::Dictionary set = object.toDictionary();
        if (object.isDictionary() && set.contains(QStringLiteral("NSRangeData"))) {
            found = true;
            EXPECT_EQ(set.value(QStringLiteral("NSRangeCount")).toInteger(), 2);
            const auto at = static_cast<qsizetype>(set.value(QStringLiteral("NSRangeData")).toUid().index);
            EXPECT_EQ(objects.at(at).toData(), QByteArray::fromHex("0202c80101"));
        }
    }
    EXPECT_TRUE(found);

    // The mutable spelling decodes as the same class.
    EXPECT_EQ(platform::ClassRegistry::resolve(QStringLiteral("NSMutableIndexSet")), IndexSet::archivedClassName());
}

TEST_F(IndexSetTest, DamagedArchivesFailCleanly)
{
    struct Case {
        const char* what;
        IndexSet set;
        Damage damage;
    };
    const Case cases[] = {
        {"negative count", IndexSet{4},
            [](platform::Dictionary& d, platform::Array&) {
                d.setValue(QStringLiteral("NSRangeCount"), Value(qint64(-1)));
            }},
        {"negative length", IndexSet{4},
            [](platform::Dictionary& d, platform::Array&) {
                d.setValue(QStringLiteral("NSLength"), Value(qint64(-3)));
            }},
        {"count beyond the data", IndexSet{1, 5},
            [](platform::Dictionary& d, platform::Array&) {
                d.setValue(QStringLiteral("NSRangeCount"), Value(qint64(1) << 40));
            }},
        {"varint running off the end", IndexSet{1, 5},
            [](platform::Dictionary& d, platform::Array& objects) { setRangeData(d, objects, "0180808080"); }},
        {"varint beyond 64 bits", IndexSet{1, 5},
            [](platform::Dictionary& d, platform::Array& objects) {
                setRangeData(d, objects, "ffffffffffffffffff7f01");
            }},
        {"range beyond the largest index", IndexSet{1, 5},
            [](platform::Dictionary& d, platform::Array& objects) {
                setRangeData(d, objects, "ffffffffffffffffff0102");
            }},
    };
    for (const Case& c : cases) {
        platform::Error error;
        const Value decoded = decodeDamaged(c.set, c.damage, &error);
        EXPECT_TRUE(decoded.isNull()) << c.what;
        EXPECT_EQ(error.code, 4864) << c.what << ": " << error.toString().toStdString();
    }

    // Empty ranges and overlapping ranges from another writer are tidied.
    platform::Error error;
    const Value tidied = decodeDamaged(
        IndexSet{1, 5},
        [](platform::Dictionary& d, platform::Array& objects) {
            d.setValue(QStringLiteral("NSRangeCount"), Value(qint64(3)));
            setRangeData(d, objects,
                "0203"
                "0900"
                "0302");
        },
        &error);
    ASSERT_TRUE(tidied.as<IndexSet>()) << error.toString().toStdString();
    EXPECT_EQ(*tidied.as<IndexSet>(), IndexSet::withRange(2, 3));
}
