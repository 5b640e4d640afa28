#include "tests/model/files/DescendantFixture.h"

#include "platform/core/Clock.h"
#include "platform/core/FerloException.h"

#include <functional>

using platform::Dictionary;
using platform::Value;

namespace {

// What a pass sees of one item.
struct Offered {
    QString path;
    quint64 level = 0;
    Dictionary record;
    std::optional<Dictionary> parentContents;
};

struct Pass {
    std::vector<Offered> items;
    Dictionary rootRecord;
    std::optional<Dictionary> context;
};

class WalkedItemJoinTest : public DescendantFixture {
protected:
    struct Case {
        const char* what;
        QStringList files;
        // The root's "Contents" before the pass (copied for each pass).
        Dictionary contents;
        // The folder walked, relative to the watched one ("" for itself).
        QString walked;
        bool inPass = true;
        // Done to the root's record right after the item of that path is offered.
        QString touchAfter;
        std::function<void(Dictionary& rootRecord)> touch;
    };

    FileDataPtr rootFor(const Case& c)
    {
        const QString folder = c.walked.isEmpty() ? root : at(c.walked);
        if (!c.inPass)
            return FileData::fileDataWithPath(folder);
        FileDataPtr data = passRoot(c.contents.deepCopy(), false, folder);
        // The watched folder stays the fixture's, whatever is walked.
        data->executionContext()->setValue(Keys::watchedDirectory, root);
        return data;
    }

    void touchIfDue(const Case& c, const FileDataPtr& rootData, const QString& path)
    {
        if (c.touch && path == at(c.touchAfter)) {
            Dictionary record = *rootData->ferloAttributes();
            c.touch(record);
        }
    }

    static Offered offered(const FileDataPtr& item)
    {
        return Offered{item->path(), item->subfolderLevel(), item->ferloAttributes().value_or(Dictionary()),
                       item->parentContentsDB()};
    }

    // The walk, joining each item as it goes.
    Pass walked(const Case& c)
    {
        FileDataPtr rootData = rootFor(c);
        Pass pass;
        auto enumerator = rootData->enumeratorForDescendants();
        while (FileDataPtr item = enumerator->nextObject()) {
            pass.items.push_back(offered(item));
            touchIfDue(c, rootData, item->path());
        }
        pass.rootRecord = rootData->ferloAttributes().value_or(Dictionary());
        pass.context = rootData->executionContext();
        return pass;
    }

    // The same items looked up by path, one after another, in the same order.
    Pass lookedUp(const Case& c, const std::vector<Offered>& order)
    {
        FileDataPtr rootData = rootFor(c);
        Pass pass;
        for (const Offered& item : order) {
            FileDataPtr found = rootData->fileDataForDescendantAtPath(item.path);
            pass.items.push_back(offered(found));
            touchIfDue(c, rootData, item.path);
        }
        pass.rootRecord = rootData->ferloAttributes().value_or(Dictionary());
        pass.context = rootData->executionContext();
        return pass;
    }

    // The record under `path` in `rootRecord`'s tree of "Contents" tables.
    static Value entryAt(const Dictionary& rootRecord, const QString& relativePath)
    {
        Value current(rootRecord);
        for (const QString& name : relativePath.split(QLatin1Char('/'))) {
            const Value contents = current.toDictionary().value(RecordKeys::contents);
            current = contents.isDictionary() ? contents.toDictionary().value(name) : Value();
        }
        return current;
    }
};

} // namespace

TEST_F(WalkedItemJoinTest, AWalkJoinsEveryItemAsTheLookupByPathDoes)
{
    const QStringList tree = {"a.txt", "sub/b.txt", "sub/deeper/c.txt", "sub/deeper/more/d.txt", "sub/e.txt",
                              "z/f.txt", "\xc3\xa9t\xc3\xa9/g.txt"};
    const Dictionary known{{QStringLiteral("Rule Signature"), QStringLiteral("sig")}};
    const auto folderRecord = [](Dictionary contents) { return Dictionary{{RecordKeys::contents, contents}}; };
    const Case cases[] = {
        {"a new tree", tree, {}, {}, true, {}, nullptr},
        {"some records known, a folder without contents",
         tree,
         Dictionary{{QStringLiteral("a.txt"), known},
                    {QStringLiteral("sub"), folderRecord(Dictionary{{QStringLiteral("b.txt"), known}})},
                    {QStringLiteral("z"), Dictionary()}},
         {},
         true,
         {},
         nullptr},
        {"a folder whose record tells of a move",
         tree,
         Dictionary{{QStringLiteral("sub"), Dictionary{{RecordKeys::dateMoved, platform::Date(processTime)}}}},
         {},
         true,
         {},
         nullptr},
        {"a folder's record replaced once it was offered",
         tree,
         {},
         {},
         true,
         QStringLiteral("sub/deeper"),
         [](Dictionary& rootRecord) {
             Dictionary sub = rootRecord.value(RecordKeys::contents).toDictionary().value(QStringLiteral("sub")).toDictionary();
             sub.value(RecordKeys::contents).toDictionary().setValue(QStringLiteral("deeper"), Dictionary());
         }},
        {"a folder's record taken away once it was offered",
         tree,
         {},
         {},
         true,
         QStringLiteral("sub"),
         [](Dictionary& rootRecord) { rootRecord.value(RecordKeys::contents).toDictionary().remove(QStringLiteral("sub")); }},
        {"a folder below the watched one", tree, {}, QStringLiteral("sub"), true, {}, nullptr},
        {"a folder outside any pass", tree, {}, {}, false, {}, nullptr},
    };
    // An item outside any pass is added now.
    platform::ManualClock clock;
    clock.setNow(platform::Date(processTime + 60));
    const platform::ScopedClock fixed(clock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& file : c.files)
            addFile(file);
        const Pass walk = walked(c);
        const Pass paths = lookedUp(c, walk.items);
        ASSERT_EQ(walk.items.size(), paths.items.size());
        ASSERT_GE(walk.items.size(), 5u);
        const QString base = c.walked.isEmpty() ? root : at(c.walked);
        for (std::size_t i = 0; i < walk.items.size(); ++i) {
            const Offered& fast = walk.items[i];
            const Offered& slow = paths.items[i];
            SCOPED_TRACE(fast.path.toStdString());
            EXPECT_EQ(fast.path, slow.path);
            EXPECT_EQ(fast.level, slow.level);
            EXPECT_TRUE(fast.record.isEqual(slow.record));
            ASSERT_EQ(fast.parentContents.has_value(), slow.parentContents.has_value());
            if (fast.parentContents) {
                EXPECT_TRUE(fast.parentContents->isEqual(*slow.parentContents));
            }
            // Joined by reference, unless a later touch took the record away.
            const Value stored = entryAt(walk.rootRecord, QDir(base).relativeFilePath(fast.path));
            if (!c.touch) {
                EXPECT_TRUE(stored.isDictionary() && stored.toDictionary().isSameObject(fast.record));
            }
        }
        EXPECT_TRUE(walk.rootRecord.isEqual(paths.rootRecord));
        // The walk alone tells the depth it reached.
        ASSERT_TRUE(walk.context && paths.context);
        Dictionary walkContext = walk.context->copy();
        EXPECT_EQ(quint64(walkContext.value(Keys::maxSubdirLevel).toInteger()),
                  std::max_element(walk.items.begin(), walk.items.end(), [](const Offered& a, const Offered& b) {
                      return a.level < b.level;
                  })->level);
        walkContext.remove(Keys::maxSubdirLevel);
        EXPECT_TRUE(walkContext.isEqual(*paths.context));
        ASSERT_TRUE(QDir(root).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(root));
    }
}

TEST_F(WalkedItemJoinTest, AWalkOfAFolderThatIsNoneByItsOwnAttributesRefusesEveryItemAsTheLookupByPathDoes)
{
    addFile(QStringLiteral("real/item.txt"));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("real")), at(QStringLiteral("link"))));
    // The walk follows the link it is given; the file data describes the link.
    FileDataPtr rootData = passRoot({}, false, at(QStringLiteral("link")));
    auto enumerator = rootData->enumeratorForDescendants();
    ASSERT_TRUE(enumerator);
    EXPECT_THROW(enumerator->nextObject(), platform::FerloException);
    EXPECT_THROW(rootData->fileDataForDescendantAtPath(at(QStringLiteral("link/item.txt"))),
                 platform::FerloException);
}
