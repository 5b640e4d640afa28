#include "platform/core/ClassRegistry.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/PropertyList.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

using namespace platform;

namespace {

// A small graph node: strong children, a weak parent, a name.
class Node final : public Object {
public:
    static QString archivedClassName() { return QStringLiteral("TestNode"); }
    QString className() const override { return archivedClassName(); }

    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        coder.encodeObject(QStringLiteral("name"), name);
        coder.encodeObject(QStringLiteral("children"), children);
        coder.encodeConditionalObject(QStringLiteral("parent"), parent.lock());
        coder.encodeInteger(QStringLiteral("weight"), weight);
    }

    bool initWithCoder(KeyedUnarchiver& coder) override
    {
        name = coder.decodeString(QStringLiteral("name"));
        const Value kids = coder.decodeObject(QStringLiteral("children"));
        if (!kids.isNull() && !kids.isArray())
            return false;
        children = kids.toArray();
        parent = coder.decodeWeakObjectOfClasses(QStringLiteral("parent"), {}).as<Node>();
        weight = coder.decodeInteger(QStringLiteral("weight"));
        return !name.isEmpty();
    }

    static std::shared_ptr<Node> make(const QString& name)
    {
        auto n = std::make_shared<Node>();
        n->name = name;
        return n;
    }
    void adopt(const std::shared_ptr<Node>& child)
    {
        children.append(child);
        child->parent = std::static_pointer_cast<Node>(shared_from_this());
    }

    QString name;
    Array children;
    std::weak_ptr<Node> parent;
    qint64 weight = 0;
};

class Other final : public Object {
public:
    static QString archivedClassName() { return QStringLiteral("TestOther"); }
    QString className() const override { return archivedClassName(); }
};

// Decodes to one shared instance, or to nothing when `available` is off.
class Singleton final : public Object {
public:
    static QString archivedClassName() { return QStringLiteral("TestSingleton"); }
    QString className() const override { return archivedClassName(); }
    static std::shared_ptr<Singleton> shared()
    {
        static auto instance = std::make_shared<Singleton>();
        return instance;
    }
    ObjectPtr awakeAfterDecoding() override { return available ? ObjectPtr(shared()) : nullptr; }
    static inline bool available = true;
};

// Reads a "level" up to 3; a higher one is a value it does not know, a
// negative one is damage.
class Leveled final : public Object {
public:
    static QString archivedClassName() { return QStringLiteral("TestLeveled"); }
    QString className() const override { return archivedClassName(); }
    void encodeWithCoder(KeyedArchiver& coder) const override { coder.encodeInteger(QStringLiteral("level"), level); }
    bool initWithCoder(KeyedUnarchiver& coder) override
    {
        level = coder.decodeInteger(QStringLiteral("level"));
        const Error error{QStringLiteral("test"), 1, QStringLiteral("level %1").arg(level)};
        if (level > 3)
            coder.failWithUnknownValue(error);
        else if (level < 0)
            coder.failWithError(error);
        return level >= 0 && level <= 3;
    }
    qint64 level = 0;
};

// Holds a list of anything; keeps itself as stored when the list holds a
// value it does not know.
class Keeper final : public Object {
public:
    static QString archivedClassName() { return QStringLiteral("TestKeeper"); }
    QString className() const override { return archivedClassName(); }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        if (!stored.isEmpty())
            coder.encodeArchivedFields(stored);
        else
            coder.encodeObject(QStringLiteral("items"), items);
        coder.encodeObject(QStringLiteral("label"), QStringLiteral("written"));
    }
    bool initWithCoder(KeyedUnarchiver& coder) override
    {
        unknown = coder.decodeRecoveringFromUnknownValues([&] {
            items = coder.decodeObject(QStringLiteral("items")).toArray();
            return !coder.hasFailed();
        });
        if (unknown.isSet()) {
            stored = coder.archivedObject();
            items = Array();
        }
        return !coder.hasFailed();
    }
    Array items;
    Error unknown;
    KeyedArchivedObject stored;
};

const QStringList allowNodes{QStringLiteral("TestNode")};

class KeyedArchiverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ClassRegistry::add<Node>();
        ClassRegistry::add<Other>();
        ClassRegistry::add<Singleton>();
        ClassRegistry::add<Leveled>();
        ClassRegistry::add<Keeper>();
        ClassRegistry::registerAlias(QStringLiteral("OldTestNode"), QStringLiteral("TestNode"));
    }

    static Value roundTrip(const Value& v, const QStringList& allowed = allowNodes)
    {
        Error error;
        const QByteArray data = KeyedArchiver::archivedData(v, &error);
        EXPECT_FALSE(data.isEmpty()) << error.toString().toStdString();
        const Value back = KeyedUnarchiver::unarchivedObject(data, allowed, &error);
        EXPECT_FALSE(error.isSet()) << error.toString().toStdString();
        return back;
    }

    // A hand-made archive whose $objects the test controls, to show damage.
    static QByteArray craft(const Array& objects, const Value& rootRef = Uid{1})
    {
        const Dictionary archive{{"$version", 100000},
                                 {"$archiver", "NSKeyedArchiver"},
                                 {"$top", Dictionary{{"root", rootRef}}},
                                 {"$objects", objects}};
        return PropertyList::write(archive, PropertyListFormat::Binary);
    }

    static Error decodeError(const QByteArray& data)
    {
        Error error;
        const Value v = KeyedUnarchiver::unarchivedObject(data, allowNodes, &error);
        EXPECT_TRUE(v.isNull());
        return error;
    }
};

TEST_F(KeyedArchiverTest, EveryValueKindRoundTrips)
{
    const Value values[] = {
        Value(), true, false, 0, -1, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
        0.1, -2.5e-300, QString(), QStringLiteral("Grüße \u2603"), QByteArray(), QByteArray("\0\1\2", 3),
        Date(0), Date(-1.25), Date(7.5e8), Date::distantPast(), Date::never(),
        Array{1, Value(), "x", Array{}}, Dictionary{{"a", Dictionary{{"b", Array{Date(3)}}}}, {"n", Value()}},
    };
    for (const Value& v : values) {
        const Value back = roundTrip(v);
        EXPECT_TRUE(back.isEqual(v)) << v.description().toStdString() << " -> " << back.description().toStdString();
        EXPECT_EQ(back.type(), v.type()) << v.description().toStdString();
    }
}

TEST_F(KeyedArchiverTest, LayoutIsThePublicOne)
{
    const QByteArray data = KeyedArchiver::archivedData(Array{Node::make("n")});
    const Dictionary archive = PropertyList::read(data).toDictionary();
    EXPECT_EQ(archive.value("$archiver").toString(), QStringLiteral("NSKeyedArchiver"));
    EXPECT_EQ(archive.value("$version").toInteger(), 100000);
    EXPECT_EQ(archive.value("$top").toDictionary().value("root").toUid().index, 1u);
    const Array objects = archive.value("$objects").toArray();
    EXPECT_EQ(objects.at(0).toString(), QStringLiteral("$null"));
    const Dictionary array = objects.at(1).toDictionary();
    const Dictionary arrayClass = objects.at(static_cast<qsizetype>(array.value("$class").toUid().index)).toDictionary();
    EXPECT_EQ(arrayClass.value("$classname").toString(), QStringLiteral("NSMutableArray"));
    EXPECT_TRUE(arrayClass.value("$classes").isEqual(Array{"NSMutableArray", "NSArray", "NSObject"}));
    EXPECT_TRUE(array.value("NS.objects").isArray());
}

TEST_F(KeyedArchiverTest, SharedObjectsDecodeAsOneAndWeakCyclesSurvive)
{
    auto root = Node::make("root");
    auto child = Node::make("child");
    root->adopt(child);
    root->weight = 7;
    const Dictionary graph{{"first", root}, {"second", child}, {"again", root}};

    const Dictionary back = roundTrip(graph).toDictionary();
    auto root2 = back.value("first").as<Node>();
    auto child2 = back.value("second").as<Node>();
    ASSERT_TRUE(root2 && child2);
    EXPECT_EQ(back.value("again").as<Node>(), root2);
    EXPECT_EQ(root2->children.at(0).as<Node>(), child2);
    EXPECT_EQ(child2->parent.lock(), root2);
    EXPECT_EQ(root2->weight, 7);

    // Shared collections stay shared too.
    Array shared{1, 2};
    const Array twice = roundTrip(Array{shared, shared}).toArray();
    EXPECT_TRUE(twice.at(0).toArray().isSameObject(twice.at(1).toArray()));
}

TEST_F(KeyedArchiverTest, DecodedObjectCanBeReplacedBySingletonOrNothing)
{
    const QStringList allowed{Singleton::archivedClassName()};
    const QByteArray data = KeyedArchiver::archivedData(Array{std::make_shared<Singleton>(), Singleton::shared()});
    Error error;
    const Array back = KeyedUnarchiver::unarchivedObject(data, allowed, &error).toArray();
    ASSERT_EQ(back.count(), 2) << error.toString().toStdString();
    EXPECT_EQ(back.at(0).toObject(), Singleton::shared());
    EXPECT_EQ(back.at(1).toObject(), Singleton::shared());

    Singleton::available = false;
    const Array none = KeyedUnarchiver::unarchivedObject(data, allowed, &error).toArray();
    Singleton::available = true;
    ASSERT_EQ(none.count(), 2);
    EXPECT_TRUE(none.at(0).isNull());
}

TEST_F(KeyedArchiverTest, ConditionalReferenceAloneDecodesAsNull)
{
    auto parent = Node::make("parent");
    auto child = Node::make("child");
    parent->adopt(child);
    auto back = roundTrip(Value(child)).as<Node>();
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->parent.lock());
}

TEST_F(KeyedArchiverTest, ArchivingIsDeterministic)
{
    auto root = Node::make("r");
    root->adopt(Node::make("a"));
    root->adopt(Node::make("b"));
    EXPECT_EQ(KeyedArchiver::archivedData(root), KeyedArchiver::archivedData(root));
}

TEST_F(KeyedArchiverTest, RefusedAndUnknownClassesFailClearly)
{
    const QByteArray data = KeyedArchiver::archivedData(Array{Node::make("n")});
    Error error;
    EXPECT_TRUE(KeyedUnarchiver::unarchivedObject(data, {QStringLiteral("TestOther")}, &error).isNull());
    EXPECT_TRUE(error.description.contains("TestNode")) << error.description.toStdString();
    EXPECT_TRUE(error.description.contains("not allowed")) << error.description.toStdString();

    Error unknown = decodeError(craft(Array{"$null", Dictionary{{"$class", Uid{2}}}, Dictionary{{"$classname", "NoSuchThing"}}}));
    EXPECT_TRUE(unknown.description.contains("NoSuchThing")) << unknown.description.toStdString();

    // An unregistered class cannot be archived either.
    class Stranger final : public Object {
    public:
        QString className() const override { return QStringLiteral("Stranger"); }
    };
    Error archiveError;
    EXPECT_TRUE(KeyedArchiver::archivedData(Array{std::make_shared<Stranger>()}, &archiveError).isEmpty());
    EXPECT_TRUE(archiveError.description.contains("Stranger"));
}

TEST_F(KeyedArchiverTest, AliasDecodesOldClassName)
{
    const QByteArray data = craft(Array{"$null",
                                        Dictionary{{"$class", Uid{3}}, {"name", Uid{2}}},
                                        "legacy",
                                        Dictionary{{"$classname", "OldTestNode"}, {"$classes", Array{"OldTestNode", "NSObject"}}}});
    Error error;
    auto node = KeyedUnarchiver::unarchivedObject(data, allowNodes, &error).as<Node>();
    ASSERT_TRUE(node) << error.toString().toStdString();
    EXPECT_EQ(node->name, QStringLiteral("legacy"));
}

TEST_F(KeyedArchiverTest, DamagedArchivesFailWithoutPartialValues)
{
    const Dictionary nodeClass{{"$classname", "TestNode"}};
    struct Case { const char* what; QByteArray data; };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not a plist", QByteArray("hello world")},
        {"not an archive", PropertyList::write(Dictionary{{"a", 1}}, PropertyListFormat::Binary)},
        {"root out of range", craft(Array{"$null"}, Uid{5})},
        {"root not a reference", craft(Array{"$null", 1}, Value(3))},
        {"no class", craft(Array{"$null", Dictionary{{"name", Uid{0}}}})},
        {"class out of range", craft(Array{"$null", Dictionary{{"$class", Uid{99}}}})},
        {"array holds itself",
         craft(Array{"$null", Dictionary{{"$class", Uid{2}}, {"NS.objects", Array{Uid{1}}}},
                     Dictionary{{"$classname", "NSArray"}}})},
        {"dictionary key not a string",
         craft(Array{"$null", Dictionary{{"$class", Uid{2}}, {"NS.keys", Array{Uid{3}}}, {"NS.objects", Array{Uid{3}}}},
                     Dictionary{{"$classname", "NSDictionary"}}, 5})},
        {"keys and values differ in number",
         craft(Array{"$null", Dictionary{{"$class", Uid{2}}, {"NS.keys", Array{}}, {"NS.objects", Array{Uid{0}}}},
                     Dictionary{{"$classname", "NSDictionary"}}})},
        {"object refuses its fields", craft(Array{"$null", Dictionary{{"$class", Uid{2}}}, nodeClass})},
        {"scalar of the wrong kind",
         craft(Array{"$null", Dictionary{{"$class", Uid{2}}, {"name", Uid{3}}, {"weight", "heavy"}}, nodeClass, "n"})},
        {"date without time", craft(Array{"$null", Dictionary{{"$class", Uid{2}}}, Dictionary{{"$classname", "NSDate"}}})},
    };
    for (const Case& c : cases) {
        const Error error = decodeError(c.data);
        EXPECT_TRUE(error.isSet()) << c.what;
        EXPECT_FALSE(error.description.isEmpty()) << c.what;
    }
}

TEST_F(KeyedArchiverTest, TruncatedAndFlippedBytesNeverCrash)
{
    auto root = Node::make("root");
    for (int i = 0; i < 20; ++i)
        root->adopt(Node::make(QStringLiteral("child %1").arg(i)));
    const QByteArray data = KeyedArchiver::archivedData(Dictionary{{"tree", root}, {"when", Date(12.5)}});
    for (qsizetype cut = 0; cut < data.size(); cut += 7)
        EXPECT_TRUE(decodeError(data.left(cut)).isSet()) << "cut at " << cut;

    std::mt19937 random(42);
    for (int round = 0; round < 300; ++round) {
        QByteArray damaged = data;
        for (int flips = 0; flips < 3; ++flips)
            damaged[static_cast<qsizetype>(random() % damaged.size())] = static_cast<char>(random());
        Error error;
        const Value v = KeyedUnarchiver::unarchivedObject(damaged, allowNodes, &error);
        EXPECT_TRUE(v.isNull() == error.isSet());
    }
}

TEST_F(KeyedArchiverTest, DeepNestingIsRefusedBothWays)
{
    auto top = Node::make("0");
    auto current = top;
    for (int i = 1; i < 400; ++i) {
        auto next = Node::make(QString::number(i));
        current->children.append(next);
        current = next;
    }
    Error error;
    EXPECT_TRUE(KeyedArchiver::archivedData(top, &error).isEmpty());
    EXPECT_TRUE(error.description.contains("deeply"));

    // Hand-made: 700 arrays inside each other.
    Array objects{"$null", Dictionary{{"$classname", "NSArray"}}};
    for (int i = 0; i < 700; ++i)
        objects.append(Dictionary{{"$class", Uid{1}}, {"NS.objects", Array{Uid{static_cast<std::uint64_t>(objects.count() + 1)}}}});
    objects.append(Dictionary{{"$class", Uid{1}}, {"NS.objects", Array{}}});
    EXPECT_TRUE(decodeError(craft(objects, Uid{2})).isSet());
}

// Hand-made graphs of nodes: entry 1 is the root; node entries name their
// children array, arrays list node entries.
class HandMadeGraph {
public:
    HandMadeGraph() : objects_{"$null", Dictionary{{"$classname", "TestNode"}}, Dictionary{{"$classname", "NSArray"}}} {}

    std::uint64_t reserve()
    {
        objects_.append("$null");
        return static_cast<std::uint64_t>(objects_.count() - 1);
    }
    void node(std::uint64_t at, const QList<std::uint64_t>& children, std::optional<std::uint64_t> parent = {})
    {
        Dictionary fields{{"$class", Uid{1}}, {"name", Uid{nameUid()}}, {"children", Uid{array(children)}}};
        if (parent)
            fields.setValue("parent", Uid{*parent});
        objects_.replace(static_cast<qsizetype>(at), fields);
    }
    std::uint64_t array(const QList<std::uint64_t>& elements)
    {
        Array refs;
        for (std::uint64_t element : elements)
            refs.append(Uid{element});
        objects_.append(Dictionary{{"$class", Uid{2}}, {"NS.objects", refs}});
        return static_cast<std::uint64_t>(objects_.count() - 1);
    }
    QByteArray archive(std::uint64_t root) const
    {
        const Dictionary archive{{"$version", 100000},
                                 {"$archiver", "NSKeyedArchiver"},
                                 {"$top", Dictionary{{"root", Uid{root}}}},
                                 {"$objects", objects_}};
        return PropertyList::write(archive, PropertyListFormat::Binary);
    }

private:
    std::uint64_t nameUid()
    {
        if (name_ == 0) {
            objects_.append("node");
            name_ = static_cast<std::uint64_t>(objects_.count() - 1);
        }
        return name_;
    }

    Array objects_;
    std::uint64_t name_ = 0;
};

TEST_F(KeyedArchiverTest, StrongCyclesAreRefusedAndWeakOnesKept)
{
    const auto refused = [](const HandMadeGraph& graph, std::uint64_t root) {
        Error error;
        EXPECT_TRUE(KeyedUnarchiver::unarchivedObject(graph.archive(root), allowNodes, &error).isNull());
        EXPECT_TRUE(error.description.contains("cycle")) << error.toString().toStdString();
    };
    {
        SCOPED_TRACE("a node among its own children");
        HandMadeGraph graph;
        const auto self = graph.reserve();
        graph.node(self, {self});
        refused(graph, self);
    }
    {
        SCOPED_TRACE("two nodes holding each other, reached through an array");
        HandMadeGraph graph;
        const auto a = graph.reserve();
        const auto b = graph.reserve();
        graph.node(a, {b});
        graph.node(b, {a});
        refused(graph, graph.array({a}));
    }
    {
        SCOPED_TRACE("weak references back: to itself and to the node above");
        HandMadeGraph graph;
        const auto top = graph.reserve();
        const auto child = graph.reserve();
        graph.node(top, {child}, top);
        graph.node(child, {}, top);
        Error error;
        const auto decoded = KeyedUnarchiver::unarchivedObject(graph.archive(top), allowNodes, &error).as<Node>();
        ASSERT_TRUE(decoded) << error.toString().toStdString();
        EXPECT_EQ(decoded->parent.lock(), decoded);
        EXPECT_EQ(decoded->children.at(0).as<Node>()->parent.lock(), decoded);
    }
}

TEST_F(KeyedArchiverTest, WalksOfTheDecodedGraphAreBounded)
{
    const auto decode = [](const QByteArray& data, Error* error) {
        return KeyedUnarchiver::unarchivedObject(data, allowNodes, error);
    };
    {
        SCOPED_TRACE("a chain longer than the nesting limit, each link also listed at the top");
        HandMadeGraph graph;
        QList<std::uint64_t> links;
        for (int i = 0; i < 600; ++i)
            links.append(graph.reserve());
        for (int i = 0; i < 600; ++i)
            graph.node(links[i], i + 1 < 600 ? QList<std::uint64_t>{links[i + 1]} : QList<std::uint64_t>{});
        // Decoded from the far end first, so no decode goes deeper than two
        // levels; the chain is still 600 long for whoever walks it.
        QList<std::uint64_t> farEndFirst(links.rbegin(), links.rend());
        Error error;
        EXPECT_TRUE(decode(graph.archive(graph.array(farEndFirst)), &error).isNull());
        EXPECT_TRUE(error.description.contains("deeply")) << error.toString().toStdString();
    }
    {
        SCOPED_TRACE("arrays that each hold the next one twice");
        const auto doubling = [](int levels) {
            HandMadeGraph graph;
            std::uint64_t inner = graph.array({});
            for (int i = 0; i < levels; ++i)
                inner = graph.array({inner, inner});
            return graph.archive(inner);
        };
        Error error;
        EXPECT_TRUE(decode(doubling(40), &error).isNull());
        EXPECT_TRUE(error.description.contains("walking")) << error.toString().toStdString();
        // Sharing within reason decodes, shared.
        const Array shared = decode(doubling(12), &error).toArray();
        ASSERT_EQ(shared.count(), 2) << error.toString().toStdString();
        EXPECT_TRUE(shared.at(0).toArray().isSameObject(shared.at(1).toArray()));
    }
}

TEST_F(KeyedArchiverTest, AnObjectKeepsWhatItCannotReadAndWritesItBackUnchanged)
{
    const QStringList allowed{Keeper::archivedClassName(), Leveled::archivedClassName()};
    const auto leveled = [](qint64 level) {
        auto made = std::make_shared<Leveled>();
        made->level = level;
        return made;
    };
    const auto keeper = [](const Array& items) {
        auto made = std::make_shared<Keeper>();
        made->items = items;
        return made;
    };
    const Array graph{keeper(Array{leveled(1), Array{leveled(9), "text"}}), keeper(Array{leveled(2)}), leveled(3)};
    Error error;
    const QByteArray data = KeyedArchiver::archivedData(graph, &error);
    const Array back = KeyedUnarchiver::unarchivedObject(data, allowed, &error).toArray();
    ASSERT_EQ(back.count(), 3) << error.toString().toStdString();
    const auto kept = back.at(0).as<Keeper>();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->unknown.description, QStringLiteral("level 9"));
    EXPECT_FALSE(kept->stored.isEmpty());
    EXPECT_TRUE(back.at(1).as<Keeper>()->stored.isEmpty()) << "the decode goes on as if nothing happened";
    EXPECT_EQ(back.at(1).as<Keeper>()->items.at(0).as<Leveled>()->level, 2);

    // Written again, the kept object's stored fields come back as they were
    // (its own new fields on top); read again, it is kept again.
    const QByteArray again = KeyedArchiver::archivedData(back, &error);
    int keepers = 0;
    for (const Value& entry : PropertyList::read(again).toDictionary().value("$objects").toArray())
        keepers += entry.toDictionary().contains("items") && entry.toDictionary().contains("label");
    EXPECT_EQ(keepers, 2);
    const Array twice = KeyedUnarchiver::unarchivedObject(again, allowed, &error).toArray();
    ASSERT_EQ(twice.count(), 3) << error.toString().toStdString();
    EXPECT_EQ(twice.at(0).as<Keeper>()->unknown.description, QStringLiteral("level 9"));

    // Nobody keeps an unknown value at the top, and damage is never kept.
    EXPECT_TRUE(KeyedUnarchiver::unarchivedObject(KeyedArchiver::archivedData(leveled(9)), allowed, &error).isNull());
    EXPECT_EQ(error.description, QStringLiteral("level 9"));
    EXPECT_TRUE(KeyedUnarchiver::unarchivedObject(KeyedArchiver::archivedData(keeper(Array{leveled(-1)})), allowed, &error)
                    .isNull());
    EXPECT_EQ(error.description, QStringLiteral("level -1"));
}

TEST_F(KeyedArchiverTest, ScalarsStoredAsNumberObjectsReadAsTheirNumbers)
{
    // A node whose "weight" is `stored`; entry 4 is `entry`.
    const auto node = [](const Value& stored, const Value& entry) {
        Dictionary fields{{"$class", Uid{2}}, {"name", Uid{3}}};
        if (!stored.isNull())
            fields.setValue("weight", stored);
        return craft(Array{"$null", fields,
                           Dictionary{{"$classname", "TestNode"}, {"$classes", Array{"TestNode", "NSObject"}}}, "n",
                           entry});
    };
    const struct {
        const char* what;
        Value stored;
        Value entry;
        std::optional<qint64> weight; // none: the decode fails
    } cases[] = {
        {"inline", 7, "unused", 7},
        {"a number object", Uid{4}, 42, 42},
        {"a negative number object", Uid{4}, -3, -3},
        {"a real number object", Uid{4}, 2.0, 2},
        {"a true object", Uid{4}, true, 1},
        {"the null object", Uid{0}, "unused", 0},
        {"absent", Value(), "unused", 0},
        {"a text object", Uid{4}, "42", std::nullopt},
        {"inline text", "42", "unused", std::nullopt},
        {"an object past the table", Uid{99}, 1, std::nullopt},
        {"a collection", Uid{1}, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Error error;
        const auto decoded = KeyedUnarchiver::unarchivedObject(node(c.stored, c.entry), allowNodes, &error).as<Node>();
        if (!c.weight) {
            EXPECT_FALSE(decoded);
            EXPECT_TRUE(error.isSet());
            continue;
        }
        ASSERT_TRUE(decoded) << error.toString().toStdString();
        EXPECT_EQ(decoded->weight, *c.weight);
    }
}

} // namespace
