#include "platform/core/ClassRegistry.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/PropertyList.h"

#include <gtest/gtest.h>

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
        parent = coder.decodeObjectOfClass<Node>(QStringLiteral("parent"));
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

const QStringList allowNodes{QStringLiteral("TestNode")};

class KeyedArchiverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ClassRegistry::add<Node>();
        ClassRegistry::add<Other>();
        ClassRegistry::add<Singleton>();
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

} // namespace
