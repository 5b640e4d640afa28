#include "platform/core/Clock.h"
#include "platform/core/Value.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace platform;

namespace {

class Thing final : public Object {
public:
    explicit Thing(int n) : n(n) {}
    QString className() const override { return QStringLiteral("Thing"); }
    bool isEqual(const Object& other) const override
    {
        auto* t = dynamic_cast<const Thing*>(&other);
        return t && t->n == n;
    }
    std::size_t hash() const override { return static_cast<std::size_t>(n); }
    ObjectPtr copy() const override { return std::make_shared<Thing>(n); }
    int n;
};

} // namespace

TEST(Value, NumbersCompareAndHashAcrossKinds)
{
    struct Case { Value a, b; bool equal; };
    const Case cases[] = {
        {1, 1.0, true}, {true, 1, true}, {false, 0.0, true}, {2, 2.5, false},
        {qint64(1) << 53, double(qint64(1) << 53), true}, {"1", 1, false}, {Value(), Value(), true},
        {Value(), 0, false}, {QByteArray("a"), "a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.isEqual(c.b), c.equal) << c.a.description().toStdString() << " vs " << c.b.description().toStdString();
        if (c.equal) {
            EXPECT_EQ(c.a.hash(), c.b.hash());
        }
    }
}

TEST(Value, ConversionsAnswerFallbackForOtherKinds)
{
    EXPECT_EQ(Value(3.9).toInteger(), 3);
    EXPECT_EQ(Value(-3.9).toInteger(), -3);
    EXPECT_EQ(Value(1e300).toInteger(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(Value("x").toInteger(7), 7);
    EXPECT_EQ(Value(5).toString(QStringLiteral("f")), QStringLiteral("f"));
    EXPECT_TRUE(Value(QByteArray()).isData());
    EXPECT_TRUE(Value(ObjectPtr()).isNull());
}

TEST(Value, CollectionsHaveReferenceSemantics)
{
    Array shared;
    Value holder(shared);
    shared.append(1);
    EXPECT_EQ(holder.toArray().count(), 1);

    Dictionary d{{"a", 1}};
    Value dv(d);
    dv.toDictionary().setValue("b", 2);
    EXPECT_EQ(d.count(), 2);

    Value shallow = dv.copy();
    shallow.toDictionary().setValue("c", 3);
    EXPECT_FALSE(d.contains("c"));
}

TEST(Value, DeepCopyCopiesNestedCollectionsAndObjects)
{
    Array inner{1, 2};
    auto thing = std::make_shared<Thing>(4);
    Dictionary outer{{"list", inner}, {"thing", thing}};
    Dictionary shallow = outer.copy();
    Dictionary deep = outer.deepCopy();
    inner.append(3);
    EXPECT_EQ(shallow.value("list").toArray().count(), 3);
    EXPECT_EQ(deep.value("list").toArray().count(), 2);
    EXPECT_NE(deep.value("thing").toObject(), thing);
    EXPECT_TRUE(deep.value("thing").isEqual(Value(thing)));
}

// A walk's mark on a record: seen through every handle, never copied nor compared.
TEST(Value, ADictionarysMarkIsSharedByItsHandlesButNotCopiedNorCompared)
{
    Dictionary record{{"a", 1}};
    EXPECT_FALSE(record.isMarked());
    Dictionary handle = Value(record).toDictionary();
    handle.setMarked(true);
    EXPECT_TRUE(record.isMarked());
    EXPECT_EQ(record.count(), 1);
    EXPECT_FALSE(record.copy().isMarked());
    EXPECT_FALSE(record.deepCopy().isMarked());
    EXPECT_TRUE(record.isEqual(Dictionary{{"a", 1}}));
    record.clear();
    EXPECT_TRUE(handle.isMarked());
    handle.setMarked(false);
    EXPECT_FALSE(record.isMarked());
}

TEST(Value, DictionaryKeepsInsertionOrderButComparesUnordered)
{
    Dictionary a{{"z", 1}, {"a", 2}, {"m", 3}};
    Dictionary b{{"a", 2}, {"m", 3}, {"z", 1}};
    EXPECT_EQ(a.keys(), (std::vector<QString>{"z", "a", "m"}));
    EXPECT_TRUE(a.isEqual(b));
    a.remove("a");
    EXPECT_EQ(a.keys(), (std::vector<QString>{"z", "m"}));
    EXPECT_EQ(a.value("m").toInteger(), 3);
    EXPECT_TRUE(a.value("a").isNull());
    a.setValue("z", 9);
    EXPECT_EQ(a.keys().front(), QStringLiteral("z"));
}

// Descriptions enter signatures: these strings are frozen.
TEST(Value, DescriptionIsCanonical)
{
    struct Case { Value value; const char* text; };
    const Case cases[] = {
        {Value(), "<null>"},
        {true, "1"},
        {-42, "-42"},
        {0.1, "0.1"},
        {1e21, "1e+21"},
        {"plain text", "plain text"},
        {Date(0), "2001-01-01 00:00:00 +0000"},
        {Date::never(), "never"},
        {QByteArray::fromHex("0102030405"), "<01020304 05>"},
        {Array{1, "two words", Array{}}, "(1, \"two words\", ())"},
        {Dictionary{{"b", 2}, {"a", Dictionary{{"k", "v\"q"}}}}, "{a = {k = \"v\\\"q\";}; b = 2;}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.description().toStdString(), c.text);
}

TEST(Clock, ScopedClockReplacesAndRestoresNow)
{
    ManualClock manual(Date(100));
    {
        ScopedClock scope(manual);
        EXPECT_EQ(Clock::currentDate(), Date(100));
        manual.advance(5);
        EXPECT_EQ(Clock::currentDate(), Date(105));
    }
    EXPECT_GT(Clock::currentDate().timeIntervalSinceReferenceDate(), 700000000.0);
}

// Dictionaries search small ones by scanning and big ones through an index;
// every operation must answer the same on both sides of the threshold, and
// keep the order in which keys were first set.
TEST(Value, DictionariesBehaveAlikeAtEverySize)
{
    for (int size : {0, 1, 15, 16, 17, 40}) {
        Dictionary d;
        std::vector<QString> order;
        for (int i = size - 1; i >= 0; --i) {
            order.push_back(QStringLiteral("key %1").arg(i));
            d.setValue(order.back(), i);
        }
        if (size > 0)
            d.setValue(QStringLiteral("key 0"), QStringLiteral("replaced")); // keeps its place
        ASSERT_EQ(d.count(), size) << size;
        EXPECT_EQ(d.keys(), order) << size;
        for (int i = 0; i < size; ++i) {
            const QString key = QString::fromUtf8(QStringLiteral("key %1").arg(i).toUtf8()); // not shared
            ASSERT_TRUE(d.contains(key)) << size << " " << i;
            EXPECT_TRUE(d.value(key).isEqual(i == 0 ? Value("replaced") : Value(i))) << size << " " << i;
        }
        EXPECT_FALSE(d.contains(QStringLiteral("key")));
        EXPECT_TRUE(d.value(QStringLiteral("absent")).isNull());

        Dictionary copy = d.copy();
        EXPECT_TRUE(copy.isEqual(d) && d.isEqual(copy)) << size;
        if (size == 0)
            continue;
        // Removing the first key set moves every later one down a place.
        d.remove(order.front());
        order.erase(order.begin());
        EXPECT_EQ(d.keys(), order) << size;
        for (const QString& key : order)
            EXPECT_TRUE(d.contains(key)) << size << " " << key.toStdString();
        EXPECT_FALSE(d.contains(QStringLiteral("key %1").arg(size - 1)));
        EXPECT_FALSE(copy.isEqual(d)) << size;
        EXPECT_EQ(copy.count(), size) << "a copy is its own dictionary";
        d.clear();
        EXPECT_TRUE(d.isEmpty());
        d.setValue(QStringLiteral("again"), 1);
        EXPECT_EQ(d.value(QStringLiteral("again")).toInteger(), 1);
    }
}

// Many keys leave in one sweep; the rest keep their order and are found,
// whether the dictionary ends above, at or below the size that indexes keys.
TEST(Value, ManyKeysLeaveInOneSweepAtEverySize)
{
    struct Case {
        int size;
        int keepEvery; // keys whose number is a multiple of this stay; 0: none stays
    };
    for (const Case c : {Case{0, 2}, Case{10, 2}, Case{17, 2}, Case{40, 3}, Case{40, 0}, Case{5000, 2}, Case{5000, 1}}) {
        Dictionary d;
        for (int i = 0; i < c.size; ++i)
            d.setValue(QStringLiteral("key %1").arg(i), i);
        QSet<QString> doomed;
        std::vector<QString> kept;
        for (int i = 0; i < c.size; ++i) {
            const QString key = QStringLiteral("key %1").arg(i);
            if (c.keepEvery != 0 && i % c.keepEvery == 0)
                kept.push_back(key);
            else
                doomed.insert(key);
        }
        doomed.insert(QStringLiteral("never there"));
        EXPECT_EQ(d.removeKeys(doomed), c.size - qsizetype(kept.size())) << c.size;
        EXPECT_EQ(d.keys(), kept) << c.size;
        for (const QString& key : kept)
            ASSERT_EQ(d.value(QString::fromUtf8(key.toUtf8())).toInteger(), key.mid(4).toInt()) << c.size;
        for (const QString& key : doomed)
            ASSERT_FALSE(d.contains(key)) << c.size;
        d.setValue(QStringLiteral("added"), -1);
        EXPECT_EQ(d.keys().back(), QStringLiteral("added")) << c.size;
        EXPECT_EQ(d.value(QStringLiteral("added")).toInteger(), -1) << c.size;

        int asked = 0;
        EXPECT_EQ(d.removeIf([&](const Dictionary::Entry& entry) {
            ++asked;
            return entry.second.toInteger() < 0;
        }), 1);
        EXPECT_EQ(asked, qsizetype(kept.size()) + 1) << "each entry is asked once";
        EXPECT_EQ(d.keys(), kept) << c.size;
    }
}

// A key looked up to be read and maybe written is found or appended in one
// lookup: a present key answers its own value in place, an absent one a
// null appended last, written through the answer, on either side of the
// size that indexes keys, as it crosses it, and after removals moved keys.
TEST(Value, FindOrInsertFindsAPresentKeyAndAppendsAnAbsentOne)
{
    struct Case {
        const char* what;
        int size;
        int removed; // the first keys set, removed before the lookup
        int key;     // the number of the key looked up
    };
    const Case cases[] = {
        {"empty", 0, 0, 0},
        {"small, present", 5, 0, 3},
        {"small, absent", 5, 0, 9},
        {"absent, the key that makes an index", 16, 0, 16},
        {"present at the threshold", 16, 0, 15},
        {"indexed, present", 17, 0, 0},
        {"indexed, absent", 17, 0, 99},
        {"absent, the key that grows the index", 32, 0, 32},
        {"large, present", 5000, 0, 4999},
        {"large, absent", 5000, 0, 5000},
        {"present after removals", 5000, 10, 11},
        {"absent after removals, a removed key", 5000, 10, 3},
        {"removals back below the threshold", 40, 30, 2},
        {"removals back below the threshold, present", 40, 30, 35},
    };
    for (const Case& c : cases) {
        Dictionary d;
        Dictionary expected;
        for (int i = 0; i < c.size; ++i) {
            d.setValue(QStringLiteral("key %1").arg(i), i);
            expected.setValue(QStringLiteral("key %1").arg(i), i);
        }
        for (int i = 0; i < c.removed; ++i) {
            d.remove(QStringLiteral("key %1").arg(i));
            expected.remove(QStringLiteral("key %1").arg(i));
        }
        const QString key = QString::fromUtf8(QStringLiteral("key %1").arg(c.key).toUtf8()); // not shared
        const bool present = expected.contains(key);
        Value& found = d.findOrInsert(key);
        if (present) {
            EXPECT_EQ(found.toInteger(), c.key) << c.what;
        } else {
            EXPECT_TRUE(found.isNull()) << c.what;
            EXPECT_EQ(d.keys().back(), key) << c.what;
        }
        found = Value(QStringLiteral("written"));
        expected.setValue(key, QStringLiteral("written"));
        EXPECT_EQ(d.keys(), expected.keys()) << c.what;
        EXPECT_TRUE(d.isEqual(expected)) << c.what;
        for (const QString& each : expected.keys())
            ASSERT_TRUE(d.value(QString::fromUtf8(each.toUtf8())).isEqual(expected.value(each))) << c.what;
        EXPECT_EQ(&d.findOrInsert(key), &found) << c.what << ": found again, not appended twice";
        EXPECT_EQ(d.count(), expected.count()) << c.what;
    }
}

// Keys appended one after another only through find-or-insert, the index
// made and grown on the way, are each found afterwards at their place.
TEST(Value, FindOrInsertAloneBuildsAFindableDictionary)
{
    Dictionary d;
    std::vector<QString> order;
    for (int i = 0; i < 3000; ++i) {
        order.push_back(QStringLiteral("name-%1.txt").arg(i));
        ASSERT_TRUE(d.findOrInsert(order.back()).isNull()) << i;
        d.findOrInsert(order.back()) = i;
    }
    EXPECT_EQ(d.keys(), order);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(d.value(QString::fromUtf8(order[std::size_t(i)].toUtf8())).toInteger(), i) << i;
    EXPECT_FALSE(d.contains(QStringLiteral("name-3000.txt")));
}

// A large dictionary whose keys leave one at a time, scattered over its
// index: every other key stays findable at its place in the order.
TEST(Value, KeysRemovedOneByOneLeaveTheRestFindable)
{
    constexpr int size = 3000;
    Dictionary d;
    std::vector<QString> order;
    for (int i = 0; i < size; ++i) {
        order.push_back(QStringLiteral("k%1").arg(i));
        d.setValue(order.back(), i);
    }
    for (int step = 0; step < size; ++step) {
        const QString gone = QStringLiteral("k%1").arg(step * 7 % size);
        d.remove(gone);
        order.erase(std::find(order.begin(), order.end(), gone));
        ASSERT_FALSE(d.contains(gone)) << step;
        if (step % 100 != 99 && step < size - 20)
            continue;
        ASSERT_EQ(d.keys(), order) << step;
        for (const QString& key : order)
            ASSERT_EQ(d.value(key).toInteger(), key.mid(1).toInt()) << step << " " << key.toStdString();
    }
    EXPECT_TRUE(d.isEmpty());
}

// A Value keeps a string's or data's buffer itself; every way a QString or
// QByteArray can hold its characters must come back exactly, unaffected by
// later changes to the original.
TEST(Value, KeepsStringsAndDataExactlyWhateverTheirBuffer)
{
    static const char16_t raw[] = u"raw characters";
    QString offset = QStringLiteral("abcdefgh").repeated(3);
    offset.remove(0, 3); // the characters now start inside their buffer
    QString grown = QStringLiteral("x");
    grown.reserve(100);
    const QString strings[] = {QString(), QString(QLatin1String("")), QStringLiteral("literal"),
                               QString::fromRawData(reinterpret_cast<const QChar*>(raw), 3), offset, grown,
                               QStringLiteral("äöü 😀").repeated(50)};
    for (const QString& s : strings) {
        QString original = s;
        const Value value(original);
        original.append(u'!');
        EXPECT_EQ(value.toString(), s);
        EXPECT_EQ(value.toString().isNull(), s.isNull());
        EXPECT_EQ(value.hash(), Value(QString(s)).hash());
        EXPECT_TRUE(value.isEqual(Value(QString(s.constData(), s.size()))));
        EXPECT_FALSE(value.isEqual(Value(s + u'?')));
    }
    QByteArray bytesOffset = QByteArray("0123456789").repeated(4);
    bytesOffset.remove(0, 5);
    const QByteArray datas[] = {QByteArray(), QByteArray(""), QByteArray("\x00\x01\xff", 3), bytesOffset,
                                QByteArray::fromRawData("raw", 3)};
    for (const QByteArray& d : datas) {
        QByteArray original = d;
        const Value value(original);
        original.append('!');
        EXPECT_EQ(value.toData(), d);
        EXPECT_EQ(value.toData().isNull(), d.isNull());
        EXPECT_TRUE(value.isEqual(Value(QByteArray(d.constData(), d.size()))));
        EXPECT_FALSE(value.isEqual(Value(QString::fromLatin1(d))));
    }
}

TEST(Value, CopiesMovesAndAssignmentsKeepEveryKind)
{
    const Value kinds[] = {Value(), true, 7, 2.5, QStringLiteral("text"), Date(12.5), QByteArray("data"), Uid{9},
                           Array{Value(1)}, Dictionary{{QStringLiteral("k"), 1}}, Value(std::make_shared<Thing>(3))};
    for (const Value& kind : kinds) {
        Value copy = kind;
        EXPECT_TRUE(copy.isEqual(kind));
        Value moved = std::move(copy);
        EXPECT_TRUE(moved.isEqual(kind));
        for (const Value& other : kinds) {
            Value assigned = other;
            assigned = kind;
            EXPECT_TRUE(assigned.isEqual(kind));
            assigned = std::move(moved);
            moved = assigned;
        }
        Value& self = moved;
        moved = self;
        EXPECT_TRUE(moved.isEqual(kind));
    }
    Array list{Value(1)};
    const Value holder(list);
    list.append(Value(2)); // the Value holds the same list, not a copy
    EXPECT_EQ(holder.toArray().count(), 2);
    EXPECT_TRUE(holder.toArray().isSameObject(list));
}

// A key is found by the address of its characters when it shares them, and
// by the characters otherwise: the same text in another buffer (copied,
// literal, raw) is found, and one of the same length that differs in its
// first, a middle or its last unit is not, in a scanned and an indexed
// dictionary alike.
TEST(Value, KeysAreFoundByTheirTextWhateverHoldsIt)
{
    static const char16_t rawUnits[] = u"record-key";
    const QString literal = QStringLiteral("record-key");
    struct Case { QString key; bool found; };
    const Case cases[] = {
        {literal, true},
        {QString::fromUtf8("record-key"), true},
        {QString::fromRawData(reinterpret_cast<const QChar*>(rawUnits), 10), true},
        {QStringLiteral("record-kez"), false},
        {QStringLiteral("Record-key"), false},
        {QStringLiteral("recorD-key"), false},
        {QStringLiteral("record-ke"), false},
        {QStringLiteral("record-keys"), false},
        {QString(), false},
    };
    for (int size : {3, 40}) {
        Dictionary d;
        for (int i = 0; i + 1 < size; ++i)
            d.setValue(QStringLiteral("record-%1").arg(i, 3, 10, QLatin1Char('0')), i);
        d.setValue(literal, QStringLiteral("found"));
        for (const Case& c : cases) {
            const std::string where = std::to_string(size) + " " + c.key.toStdString();
            EXPECT_EQ(d.contains(c.key), c.found) << where;
            EXPECT_EQ(d.value(c.key).toString() == QStringLiteral("found"), c.found) << where;
        }
        // An empty key is one key, whether null or empty.
        d.setValue(QString(), 1);
        d.setValue(QString::fromUtf8(""), 2);
        EXPECT_EQ(d.count(), size + 1) << size;
        EXPECT_EQ(d.value(QLatin1String("")).toInteger(), 2) << size;
    }
}
