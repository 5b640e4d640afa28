// The file data object: identity, URL and paths, record and context, caches
// and their invalidation, the value cache, key-value access and its threads.

#include "model/files/Array.h"
#include "model/files/Date.h"
#include "model/files/FileData.h"
#include "model/files/IdentifiedRule.h"
#include "model/files/NumberProxy.h"
#include "model/files/String.h"
#include "platform/core/Clock.h"
#include "platform/core/FerloException.h"
#include "tests/model/files/FileTreeFixture.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

using platform::Date;
using platform::Dictionary;
using platform::Value;

namespace {

using FileData = ComVantorel_FerloFileData;

class TestRule final : public platform::Object, public ComVantorel_FerloIdentifiedRule {
public:
    explicit TestRule(QString identifier) : identifier_(std::move(identifier)) {}
    QString className() const override { return QStringLiteral("TestRule"); }
    QString identifierString() const override { return identifier_; }

private:
    QString identifier_;
};

class FileDataTest : public FileTreeFixture {
protected:
    std::shared_ptr<FileData> file(const QString& path)
    {
        auto data = FileData::fileDataWithPath(path);
        data->setFerloAttributes(record);
        data->setExecutionContext(context);
        return data;
    }

    Dictionary record;
    Dictionary context{{FileData::ContextKeys::processTime, Date(700000000.0)}};
};

TEST_F(FileDataTest, objectsForOneURLAreEqualWhateverTheirRecords)
{
    auto first = FileData::fileDataWithPath(tree.plain);
    auto second = FileData::fileDataWithURL(QUrl::fromLocalFile(tree.plain));
    first->setFerloAttributes(Dictionary{{QStringLiteral("Mark"), 1}});
    EXPECT_TRUE(first->isEqual(*second));
    EXPECT_EQ(first->hash(), second->hash());
    EXPECT_FALSE(first->isEqual(*FileData::fileDataWithPath(tree.tagged)));
    EXPECT_FALSE(first->isEqual(*ComVantorel_FerloString::ferloStringWithString(tree.plain)));
    EXPECT_TRUE(first->description().endsWith(QStringLiteral("> ") + tree.plain));
    EXPECT_TRUE(first->description().startsWith(QStringLiteral("<ComVantorel_FerloFileData: 0x")));
}

TEST_F(FileDataTest, linksAboveTheItemAreResolvedButTheItemItselfIsNot)
{
    const QString linkedFolder = tree.root + QStringLiteral("/via");
    ASSERT_TRUE(QFile::link(tree.folder, linkedFolder));
    const QString given = linkedFolder + QStringLiteral("/child.txt");
    auto data = FileData::fileDataWithPath(given);
    EXPECT_EQ(data->path(), tree.child);
    EXPECT_EQ(data->originalPath(), given);
    EXPECT_EQ(data->originalDirectoryPath(), linkedFolder);

    auto link = FileData::fileDataWithPath(tree.link);
    EXPECT_EQ(link->path(), tree.link);
    EXPECT_TRUE(link->isAlias());
}

TEST_F(FileDataTest, savedPathsAreRestoredOnceAndTheFirstWins)
{
    auto data = file(tree.plain);
    data->restorePath();
    EXPECT_EQ(data->path(), tree.plain) << "nothing saved, nothing changes";

    data->savePath();
    data->setURL(QUrl::fromLocalFile(tree.tagged));
    data->savePath();
    data->setURL(QUrl::fromLocalFile(tree.child));
    data->restorePath();
    EXPECT_EQ(data->path(), tree.plain);
    data->setURL(QUrl::fromLocalFile(tree.child));
    data->restorePath();
    EXPECT_EQ(data->path(), tree.child) << "forgotten after restoring";
    EXPECT_EQ(data->originalPath(), tree.plain);
}

TEST_F(FileDataTest, invalidationRereadsTheItemButKeepsTheSubitemCount)
{
    auto data = file(tree.folder);
    auto item = file(tree.tagged);
    EXPECT_EQ(data->size(), 9u);
    EXPECT_EQ(data->subitemCount()->numberValue().toInteger(), 2);
    EXPECT_EQ(item->finderComment()->stringValue(), FileTree::comment);
    EXPECT_EQ(item->dateAdded()->dateValue(), Date(700000000.0));
    const qint64 bytes = item->_metadataValue(QStringLiteral("kMDItemFSSize")).toInteger();
    item->setCachedTextContent(QStringLiteral("text"));

    ASSERT_TRUE(FileTree::writeFile(tree.child, "child and more"));
    ASSERT_TRUE(FileTree::writeFile(tree.folder + QStringLiteral("/new.txt"), "n"));
    ASSERT_TRUE(FileTree::writeFile(tree.tagged, "tagged and longer\n"));
    ASSERT_TRUE(FileTree::setXattr(tree.tagged, "user.xdg.comment", "changed"));
    record.setValue(FileData::RecordKeys::dateAdded, Date(1000.0));
    EXPECT_EQ(data->size(), 9u) << "cached until invalidation";
    item->setFinderComment(QStringLiteral("set by an action"));

    data->invalidateCachedData();
    item->invalidateCacheIncludingURL(false);
    EXPECT_EQ(data->size(), 19u);
    EXPECT_EQ(data->subitemCount()->numberValue().toInteger(), 2) << "kept for the object's life";
    EXPECT_EQ(item->finderComment()->stringValue(), QStringLiteral("changed"));
    EXPECT_EQ(item->dateAdded()->dateValue(), Date(1000.0));
    EXPECT_NE(item->_metadataValue(QStringLiteral("kMDItemFSSize")).toInteger(), bytes);
    EXPECT_TRUE(item->cachedTextContent().isNull());
}

TEST_F(FileDataTest, aCopySharesRecordAndContextAndKeepsSomeCaches)
{
    auto data = file(tree.folder);
    data->setSubfolderLevel(3);
    data->setSizesInvisibleFiles(true);
    EXPECT_EQ(data->size(), 12u);
    data->setFinderComment(QStringLiteral("remembered"));
    data->setCachedTextContent(QStringLiteral("not copied"));

    const auto copy = std::dynamic_pointer_cast<FileData>(data->copy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, data);
    EXPECT_TRUE(copy->isEqual(*data));
    EXPECT_TRUE(copy->ferloAttributes()->isSameObject(record));
    EXPECT_TRUE(copy->executionContext()->isSameObject(context));
    EXPECT_EQ(copy->subfolderLevel(), 3u);
    EXPECT_TRUE(copy->sizesInvisibleFiles());
    EXPECT_EQ(copy->finderComment()->stringValue(), QStringLiteral("remembered"));
    EXPECT_TRUE(copy->cachedTextContent().isNull());
    EXPECT_FALSE(copy->parentContentsDB().has_value());
    ASSERT_TRUE(FileTree::writeFile(tree.child, "child grown"));
    EXPECT_EQ(copy->size(), 12u) << "the cached size came along";

    data->setURL(QUrl::fromLocalFile(tree.tagged));
    auto moved = data->copyFileData();
    EXPECT_EQ(moved->originalPath(), tree.tagged) << "a copy starts at the current path";
}

TEST_F(FileDataTest, recordAndContextStayUnsetUntilGiven)
{
    auto data = FileData::fileDataWithPath(tree.plain);
    EXPECT_FALSE(data->ferloAttributes());
    EXPECT_FALSE(data->executionContext());
    EXPECT_FALSE(data->currentValueCache());
    data->setLastErrorMessage(QStringLiteral("nowhere to go"));
    EXPECT_EQ(data->lastErrorMessage()->stringValue(), QStringLiteral(""));
    EXPECT_TRUE(data->watchedDirectory()->stringValue().isEmpty());
}

TEST_F(FileDataTest, valueCacheIsMadeLevelByLevelPerRule)
{
    auto data = file(tree.plain);
    EXPECT_FALSE(data->currentValueCache()) << "no current rule";
    EXPECT_TRUE(record.value(FileData::RecordKeys::valueCache).isDictionary());
    EXPECT_TRUE(context.value(FileData::ContextKeys::isDirty).toBool());

    context.remove(FileData::ContextKeys::isDirty);
    context.setValue(FileData::ContextKeys::currentRule, std::make_shared<TestRule>(QString()));
    EXPECT_FALSE(data->currentValueCache()) << "a rule without identifier";
    EXPECT_FALSE(context.contains(FileData::ContextKeys::isDirty)) << "nothing new was made";

    const QString id = QStringLiteral("0F4C2D5A-8B7E-4B8C-9A52-6C1E1E9D2F11");
    context.setValue(FileData::ContextKeys::currentRule, std::make_shared<TestRule>(id));
    std::optional<Dictionary> cache = data->currentValueCache();
    ASSERT_TRUE(cache);
    EXPECT_TRUE(context.value(FileData::ContextKeys::isDirty).toBool());
    cache->setValue(QStringLiteral("name"), QStringLiteral("plain.txt"));

    context.remove(FileData::ContextKeys::isDirty);
    std::optional<Dictionary> again = data->currentValueCache();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isSameObject(*cache));
    EXPECT_FALSE(context.contains(FileData::ContextKeys::isDirty));
    EXPECT_EQ(record.value(FileData::RecordKeys::valueCache).toDictionary().value(id).toDictionary().value(
                  QStringLiteral("name")),
              Value(QStringLiteral("plain.txt")));
}

TEST_F(FileDataTest, errorsAreKeptInTheRecord)
{
    auto data = file(tree.plain);
    data->setLastError(std::nullopt);
    EXPECT_FALSE(record.contains(FileData::RecordKeys::lastError));

    data->setLastError(platform::Error{QStringLiteral("NSPOSIXErrorDomain"), ENOSPC, QString()});
    const std::optional<platform::Error> error = data->lastError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, QStringLiteral("NSPOSIXErrorDomain"));
    EXPECT_EQ(error->code, ENOSPC);
    EXPECT_EQ(error->description, QString::fromLocal8Bit(std::strerror(ENOSPC)));

    data->setLastError(platform::Error{QStringLiteral("Ferlo"), 901, QStringLiteral("Bad archive")});
    EXPECT_EQ(data->lastError()->description, QStringLiteral("Bad archive"));
    const Value byKey = data->valueForKey(QStringLiteral("lastError"));
    EXPECT_EQ(byKey.toDictionary().value(QStringLiteral("code")), Value(901));

    record.setValue(FileData::RecordKeys::lastError, Dictionary{{QStringLiteral("domain"), QStringLiteral("Ferlo")}});
    EXPECT_FALSE(data->lastError()) << "no code, no error";

    data->setLastErrorTime(Date(42.0));
    data->setLastErrorMessage(QStringLiteral("It failed"));
    EXPECT_EQ(data->lastErrorTime()->dateValue(), Date(42.0));
    EXPECT_EQ(data->lastErrorMessage()->stringValue(), QStringLiteral("It failed"));
    data->setLastErrorTime(std::nullopt);
    data->setLastErrorMessage(QString());
    EXPECT_TRUE(data->lastErrorTime()->isNullDate());
    EXPECT_FALSE(record.contains(FileData::RecordKeys::lastErrorMessage));
}

TEST_F(FileDataTest, prefixedAndUnknownKeys)
{
    auto data = file(tree.jpeg);
    const auto viaPrefix = data->valueForKey(QStringLiteral("ferlobuiltin:dateTaken")).as<ComVantorel_FerloDate>();
    const auto direct = data->valueForKey(QStringLiteral("dateTaken")).as<ComVantorel_FerloDate>();
    ASSERT_TRUE(viaPrefix && direct);
    EXPECT_EQ(viaPrefix->dateValue(), direct->dateValue());
    EXPECT_FALSE(direct->isNullDate());

    const auto spot = data->valueForKey(QStringLiteral("ferlospot:kMDItemFSName")).as<ComVantorel_FerloString>();
    ASSERT_TRUE(spot);
    EXPECT_EQ(spot->stringValue(), QStringLiteral("photo.jpg"));
    EXPECT_EQ(spot->key(), QStringLiteral("ferlospot:kMDItemFSName"));

    for (const QString& key : {QStringLiteral("noSuchAttribute"), QStringLiteral("ferlobuiltin:noSuchAttribute"),
                               QStringLiteral(""), QStringLiteral("Name")}) {
        try {
            data->valueForKey(key);
            ADD_FAILURE() << "no exception for " << key.toStdString();
        } catch (const platform::FerloException& e) {
            EXPECT_EQ(e.name(), FileData::undefinedKeyException);
        }
    }
    EXPECT_TRUE(FileData::hasAttributeKey(QStringLiteral("tags")));
    EXPECT_FALSE(FileData::hasAttributeKey(QStringLiteral("ferlospot:kMDItemFSName")));
    for (const QString& key : FileData::attributeKeys())
        EXPECT_TRUE(FileData::hasAttributeKey(key));
}

TEST_F(FileDataTest, filesCompareByDateAdded)
{
    auto older = file(tree.plain);
    auto newer = FileData::fileDataWithPath(tree.tagged);
    newer->setFerloAttributes(Dictionary{{FileData::RecordKeys::dateAdded, Date(800000000.0)}});
    EXPECT_EQ(older->compareByDateAdded(*newer), -1);
    EXPECT_EQ(newer->compareByDateAdded(*older), 1);
    EXPECT_EQ(older->compareByDateAdded(*older), 0);
}

TEST_F(FileDataTest, fileDataViewAnswersPlainPaths)
{
    context.setValue(FileData::ContextKeys::watchedDirectory, tree.root);
    auto data = file(tree.deep);
    const ComVantorel_FerloFileDataView& view = *data;
    EXPECT_EQ(view.filePath(), tree.deep);
    EXPECT_EQ(view.directoryPath(), tree.nested);
    EXPECT_EQ(view.originalDirectoryPath(), tree.nested);
    EXPECT_EQ(view.watchedDirectoryPath(), tree.root);
    const ComVantorel_FerloFileItem& item = *data;
    EXPECT_EQ(item.displayName(), QStringLiteral("deep.txt"));
    EXPECT_EQ(item.displayPath(), QStringLiteral("~/work/tree/folder/nested/deep.txt"));
}

TEST_F(FileDataTest, wrappersDoNotKeepTheirFileAlive)
{
    std::shared_ptr<ComVantorel_FerloString> name;
    {
        auto data = file(tree.plain);
        name = data->name();
        EXPECT_EQ(name->fileData(), data);
    }
    EXPECT_FALSE(name->fileData());
    EXPECT_EQ(name->stringValue(), QStringLiteral("plain.txt"));
    EXPECT_EQ(name->key(), QStringLiteral("name"));
}

// The attributes of the path alone are kept between reads, yet always those
// of the current path: after a rename, a restored path and an invalidation.
TEST_F(FileDataTest, attributesOfThePathFollowEveryChangeOfPath)
{
    std::shared_ptr<ComVantorel_FerloString> kept;
    {
        auto data = file(tree.plain);
        const auto expectCurrent = [&] {
            const QString path = data->path();
            const std::pair<const char*, QString> expected[] = {
                {"path", path},
                {"displayName", data->displayName()},
                {"name", data->name()->stringValue()},
                {"basename", data->basename()->stringValue()},
                {"extension", data->extension()->stringValue()},
                {"directory", data->directoryPath()},
            };
            for (const auto& [key, value] : expected) {
                SCOPED_TRACE(key);
                for (int read = 0; read < 2; ++read) {
                    const auto wrapper = data->valueForKey(QLatin1String(key)).as<ComVantorel_FerloString>();
                    ASSERT_TRUE(wrapper);
                    EXPECT_EQ(wrapper->stringValue(), value) << path.toStdString();
                    EXPECT_EQ(wrapper->key(), QLatin1String(key));
                    EXPECT_EQ(wrapper->fileData(), data);
                }
            }
        };
        expectCurrent();
        data->savePath();
        data->setURL(QUrl::fromLocalFile(tree.child));
        expectCurrent();
        data->restorePath();
        expectCurrent();
        ASSERT_TRUE(QFile::rename(tree.plain, tree.plain + QStringLiteral(".bak")));
        data->setURL(QUrl::fromLocalFile(tree.plain + QStringLiteral(".bak")));
        expectCurrent();
        data->invalidateCachedData();
        expectCurrent();
        ASSERT_TRUE(QFile::rename(tree.plain + QStringLiteral(".bak"), tree.plain));
        kept = data->valueForKey(QStringLiteral("name")).as<ComVantorel_FerloString>();
    }
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->fileData()) << "a kept attribute does not keep its file alive";
}

// Two threads read the guarded caches and properties while a third drops the
// caches and replaces the context; run under the sanitizers, a missing lock
// shows as a use after free or a torn value.
TEST_F(FileDataTest, cachesAreReadWhileAnotherThreadInvalidates)
{
    record.setValue(FileData::RecordKeys::dateAdded, Date(123.0));
    auto data = file(tree.tagged);
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    const auto reader = [&] {
        for (int round = 0; round < 150; ++round) {
            if (data->size() != 7u)
                ++failures;
            if (data->finderComment()->stringValue() != FileTree::comment)
                ++failures;
            if (data->dateAdded()->dateValue() != Date(123.0))
                ++failures;
            if (data->tags()->strings() != FileTree::tags)
                ++failures;
            if (data->_metadataValue(QStringLiteral("kMDItemFSName")).toString() != QStringLiteral("tagged.txt"))
                ++failures;
            if (!data->creationDate() || data->modificationDate()->isNullDate())
                ++failures;
            if (data->path() != tree.tagged || !data->executionContext())
                ++failures;
            const QString text = data->cachedTextContent();
            if (!text.isNull() && text != QStringLiteral("extracted"))
                ++failures;
            data->valueForKey(QStringLiteral("name"));
            (void)data->sizeObject();
        }
    };
    std::thread first(reader);
    std::thread second(reader);
    std::thread invalidator([&] {
        while (!stop.load()) {
            data->invalidateCachedData();
            data->setCachedTextContent(QStringLiteral("extracted"));
            data->setExecutionContext(Dictionary{{FileData::ContextKeys::processTime, Date(1.0)}});
            data->setSizeCalculatingThread(std::this_thread::get_id());
            std::this_thread::yield();
        }
    });
    first.join();
    second.join();
    stop.store(true);
    invalidator.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
