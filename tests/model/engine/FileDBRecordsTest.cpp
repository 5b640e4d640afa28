// The ways a walk's records are kept cheaply, each against the plain way on
// real files: item identifiers answered from what the caller holds or spelled
// a moment ago, the lines of the journal of completed actions, and garbage
// collection that reads each record once and drops stale entries by position.

#include "model/engine/FileDB.h"
#include "model/engine/RuleEngine.h"

#include "platform/core/Clock.h"
#include "tests/support/ScopedMount.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

using DB = ComVantorel_FerloFileDB;
using Engine = ComVantorel_FerloRuleEngine;
using Keys = DB::Keys;
using platform::Dictionary;
using platform::Value;

namespace {

class FileDBRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        root = QDir(temp_.path()).canonicalPath() + QStringLiteral("/watched");
        ASSERT_TRUE(QDir().mkpath(root));
        journalPath = temp_.path() + QStringLiteral("/folder.ferlodb.journal");
    }

    QString item(const QString& name) const { return root + QLatin1Char('/') + name; }

    static bool write(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
    }

    static std::optional<struct statx> statOf(const QString& path)
    {
        struct statx info {};
        if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW,
                    STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
            return std::nullopt;
        return info;
    }

    QString root;
    QString journalPath;
    platform::ManualClock clock{platform::Date(800000000.0)};
    platform::ScopedClock scopedClock{clock};

private:
    QTemporaryDir temp_;
};

// Whatever identifier the caller holds, and in whatever order items are
// asked for (more of them than are remembered), the answer is the one the
// item's path gives; one the caller holds that still names the item is
// answered itself, shared, and one that does not is never answered.
TEST_F(FileDBRecordsTest, IdentifiersFromAStatAreThoseOfThePath)
{
    std::vector<QString> names;
    for (int i = 0; i < 7; ++i) {
        names.push_back(QStringLiteral("item %1").arg(i));
        ASSERT_TRUE(write(item(names.back()), QByteArray(i, 'x')));
    }
    const QString foreign = Engine::fileIDForPath(item(names.front())) + QStringLiteral("0");
    enum class Held { nothing, itsOwn, itsOwnCopied, anotherItems, aLiteral };
    const Held helds[] = {Held::nothing, Held::itsOwn, Held::itsOwnCopied, Held::anotherItems, Held::aLiteral};
    // Forwards, backwards, and each item twice in a row.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < names.size(); ++i)
        order.push_back(i);
    for (std::size_t i = names.size(); i-- > 0;)
        order.insert(order.end(), {i, i});

    for (const Held held : helds) {
        for (const std::size_t index : order) {
            const QString path = item(names[index]);
            const QString expected = Engine::fileIDForPath(path);
            ASSERT_FALSE(expected.isEmpty());
            const std::optional<struct statx> info = statOf(path);
            ASSERT_TRUE(info);
            QString known;
            std::vector<char16_t> literal(expected.utf16(), expected.utf16() + expected.size());
            switch (held) {
            case Held::nothing: break;
            case Held::itsOwn: known = expected; break;
            case Held::itsOwnCopied: known = QString(expected.constData(), expected.size()); break;
            case Held::anotherItems: known = foreign; break;
            case Held::aLiteral:
                known = QString::fromRawData(reinterpret_cast<const QChar*>(literal.data()), expected.size());
                break;
            }
            const QString answered = Engine::fileIDForStat(root, names[index], *info, known);
            ASSERT_EQ(answered, expected) << names[index].toStdString() << " held " << int(held);
            EXPECT_EQ(Engine::fileIDForStat(path, *info), expected);
            if (held == Held::itsOwnCopied) {
                EXPECT_EQ(answered.constData(), known.constData()) << "the held identifier is answered itself";
            }
            if (held == Held::aLiteral) {
                EXPECT_NE(answered.constData(), known.constData()) << "characters only pointed at are not kept";
                std::fill(literal.begin(), literal.end(), u'x');
                EXPECT_EQ(Engine::fileIDForStat(root, names[index], *info), expected);
            }
        }
    }

    // A renamed item keeps its identifier; a new item in its place has another.
    const QString before = Engine::fileIDForPath(item(names[0]));
    ASSERT_TRUE(QFile::rename(item(names[0]), item(QStringLiteral("renamed"))));
    EXPECT_EQ(Engine::fileIDForStat(root, QStringLiteral("renamed"), *statOf(item(QStringLiteral("renamed"))), before),
              before);
    ASSERT_TRUE(write(item(names[0]), "new"));
    const std::optional<struct statx> newcomer = statOf(item(names[0]));
    ASSERT_TRUE(newcomer);
    EXPECT_NE(Engine::fileIDForStat(root, names[0], *newcomer, before), before);
    EXPECT_EQ(Engine::fileIDForStat(root, names[0], *newcomer, before), Engine::fileIDForPath(item(names[0])));
}

// On a volume that keeps no birth times (ext4 with 128-byte inodes), the
// identifier still tells a file from a new one given its freed inode, and
// still follows it through a rename; read from a held descriptor of the
// item, or of a symbolic link itself, it is the one its path gives. Such
// identifiers are lasting: stored, they name no other item later. Records an
// earlier version stored there under the inode alone keep what they know.
TEST_F(FileDBRecordsTest, WithoutBirthTimesAnIdentifierTellsANewFileGivenAFreedInode)
{
    const QString volume = root + QStringLiteral("/../volume");
    ferlotest::ScopedMount mount =
        ferlotest::ScopedMount::ext4Image(root + QStringLiteral("/../volume.img"), volume, 128);
    if (!mount.isMounted())
        GTEST_SKIP() << mount.why().toStdString();
    const QString first = volume + QStringLiteral("/first");
    ASSERT_TRUE(write(first, "1"));
    const std::optional<struct statx> firstStat = statOf(first);
    ASSERT_TRUE(firstStat);
    ASSERT_FALSE(firstStat->stx_mask & STATX_BTIME) << "the volume keeps birth times";
    const QString firstID = Engine::fileIDForPath(first);
    EXPECT_TRUE(Engine::fileIDIsLasting(firstID)) << firstID.toStdString();

    const QString renamed = volume + QStringLiteral("/renamed");
    ASSERT_EQ(::rename(QFile::encodeName(first).constData(), QFile::encodeName(renamed).constData()), 0);
    EXPECT_EQ(Engine::fileIDForPath(renamed), firstID);
    const int held = ::open(QFile::encodeName(renamed).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const std::optional<struct statx> renamedStat = statOf(renamed);
    ASSERT_TRUE(renamedStat);
    EXPECT_EQ(Engine::fileIDForHeldItem(held, volume, *renamedStat), firstID);
    ::close(held);

    // A record an earlier version stored there under the inode alone, of a
    // file with a second name: each name keeps its record, which takes the
    // identifier as spelled now.
    const QString twin = volume + QStringLiteral("/twin");
    ASSERT_EQ(::link(QFile::encodeName(renamed).constData(), QFile::encodeName(twin).constData()), 0);
    const QString inodeOnly = firstID.left(firstID.indexOf(QLatin1Char('-'))) + firstID.mid(firstID.indexOf(u'@'));
    EXPECT_FALSE(Engine::fileIDIsLasting(inodeOnly));
    Dictionary contents;
    std::optional<Dictionary> map = Dictionary();
    for (const QString& name : {QStringLiteral("renamed"), QStringLiteral("twin")}) {
        Dictionary record;
        record.setValue(Keys::fileID, inodeOnly);
        record.setValue(Keys::ruleSignature, platform::Array{Value(name)});
        contents.setValue(name, record);
    }
    for (const QString& name : {QStringLiteral("renamed"), QStringLiteral("twin")}) {
        const Dictionary record = DB::fileDBEntryForName(contents, map, volume, name, nullptr);
        EXPECT_EQ(record.value(Keys::fileID).toString(), firstID) << name.toStdString();
        const platform::Array signatures = record.value(Keys::ruleSignature).toArray();
        ASSERT_EQ(signatures.count(), 1);
        EXPECT_EQ(signatures.at(0).toString(), name);
    }
    ASSERT_TRUE(QFile::remove(twin));

    const QString link = volume + QStringLiteral("/link");
    ASSERT_EQ(::symlink("renamed", QFile::encodeName(link).constData()), 0);
    const QString linkID = Engine::fileIDForPath(link);
    EXPECT_TRUE(Engine::fileIDIsLasting(linkID));
    EXPECT_NE(linkID, firstID);

    ASSERT_TRUE(QFile::remove(renamed));
    const QString second = volume + QStringLiteral("/second");
    ASSERT_TRUE(write(second, "2"));
    const std::optional<struct statx> secondStat = statOf(second);
    ASSERT_TRUE(secondStat);
    if (secondStat->stx_ino != firstStat->stx_ino)
        GTEST_SKIP() << "the new file was not given the freed inode";
    EXPECT_NE(Engine::fileIDForPath(second), firstID);
    EXPECT_NE(Engine::fileIDForStat(volume, QStringLiteral("second"), *secondStat, firstID), firstID);
}

// Each field of a journal line is percent-encoded as Qt encodes it, with the
// same bytes kept, whatever the name holds; the lines read back as written.
// A held identifier is read in place against the item rather than spelled
// anew: for inodes and birth times at their edges, with and without a birth
// time, it is answered itself exactly when it spells the item, and a text
// off by a character, a case, a leading zero or a part gets the spelling.
TEST_F(FileDBRecordsTest, AHeldIdentifierIsAnsweredItselfOnlyWhenItSpellsTheItem)
{
    const QString name = QStringLiteral("edge");
    ASSERT_TRUE(write(item(name), "x"));
    const std::optional<struct statx> real = statOf(item(name));
    ASSERT_TRUE(real);
    struct Facts {
        const char* what;
        quint64 inode;
        bool born;
        qint64 seconds;
        quint32 nanoseconds;
    };
    const Facts cases[] = {
        {"as read", real->stx_ino, bool(real->stx_mask & STATX_BTIME), real->stx_btime.tv_sec, real->stx_btime.tv_nsec},
        {"inode zero, born at the epoch", 0, true, 0, 0},
        {"the largest inode, no birth time", ~quint64(0), false, 0, 0},
        {"born late, in hex letters", 0xabcdef, true, 4000000000, 999999999},
    };
    // Identifiers spelled a moment ago are remembered whole; others are
    // spelled in between, so that the held one is read against the item.
    quint64 other = 1000;
    const auto forgetRecent = [&] {
        for (int i = 0; i < 8; ++i) {
            struct statx filler = *real;
            filler.stx_ino = other++;
            Engine::fileIDForStat(root, name, filler, QString());
        }
    };
    for (const Facts& c : cases) {
        SCOPED_TRACE(c.what);
        struct statx info = *real;
        info.stx_ino = c.inode;
        info.stx_mask = c.born ? info.stx_mask | STATX_BTIME : info.stx_mask & ~unsigned(STATX_BTIME);
        info.stx_btime.tv_sec = c.seconds;
        info.stx_btime.tv_nsec = c.nanoseconds;
        const QString spelled = Engine::fileIDForStat(root, name, info, QString());
        const qsizetype at = spelled.indexOf(QLatin1Char('@'));
        ASSERT_GT(at, 0);
        forgetRecent();
        const QString same(spelled.constData(), spelled.size());
        const QString answered = Engine::fileIDForStat(root, name, info, same);
        EXPECT_EQ(answered, spelled);
        EXPECT_EQ(answered.constData(), same.constData());

        const qsizetype dash = spelled.indexOf(QLatin1Char('-'));
        QStringList nearMisses = {QStringLiteral("0") + spelled, QStringLiteral("1") + spelled, spelled + u'0',
                                  spelled.chopped(1), spelled.left(at) + u'#' + spelled.mid(at + 1),
                                  spelled.left(at + 1), QStringLiteral("@") + spelled.mid(at + 1), spelled.toUpper(),
                                  spelled.left(at).toUpper() + spelled.mid(at),
                                  spelled.left(at) + QStringLiteral("-0") + spelled.mid(at)};
        if (dash > 0) {
            nearMisses << spelled.left(dash + 1) + u'0' + spelled.mid(dash + 1) << spelled.left(dash) + spelled.mid(at)
                       << spelled.left(dash) + u'+' + spelled.mid(dash + 1);
        }
        QString lastChanged = spelled;
        lastChanged.back() = lastChanged.back() == u'0' ? u'1' : u'0';
        nearMisses << lastChanged;
        for (const QString& miss : nearMisses) {
            if (miss == spelled)
                continue;
            SCOPED_TRACE(miss.toStdString());
            forgetRecent();
            const QString held(miss.constData(), miss.size());
            const QString fresh = Engine::fileIDForStat(root, name, info, held);
            EXPECT_EQ(fresh, spelled);
            EXPECT_NE(fresh.constData(), held.constData());
        }
    }
}

TEST_F(FileDBRecordsTest, JournalLinesAreSpelledAsThePercentEncodingOfTheirFields)
{
    const QByteArray kept("/ ()[]{},:;=+-_.!@#$&'~");
    const auto encoded = [&kept](const QString& text) { return text.toUtf8().toPercentEncoding(kept); };
    struct Case {
        QString name;
        QString itemID;
        QString signature;
        QString output; // "" for none
    };
    const std::vector<Case> cases{
        {QStringLiteral("plain.txt"), QStringLiteral("12-abc@1a2b3c4d"), QStringLiteral("{sig}"), QString()},
        {QStringLiteral("a b%c\td\ne"), QString(), QStringLiteral("{tab\there}"), QString()},
        {QStringLiteral("déjà vu 日本"), QStringLiteral("9@ff"), QStringLiteral("{ü}"), QStringLiteral("neu ü")},
        {QString::fromUtf8("😀 smile"), QStringLiteral("1-2@3"), QStringLiteral("{sig}"), QStringLiteral("sub/moved 😀")},
        {QStringLiteral("same"), QStringLiteral("5@5"), QStringLiteral("{sig}"), QStringLiteral("same")},
        {QStringLiteral("out"), QStringLiteral("6@6"), QStringLiteral("{sig}"), QStringLiteral("/elsewhere/out")},
    };
    QByteArray expected;
    // A rule is declared once, before the first line that names it by its key.
    QSet<QString> declared;
    const auto key = [](const QString& signature) {
        return '~' + QCryptographicHash::hash(signature.toUtf8(), QCryptographicHash::Sha256).left(8).toHex();
    };
    {
        auto database = DB::initWithPath(root);
        database->setJournalPath(journalPath);
        for (const Case& line : cases) {
            const QString output = line.output.isEmpty()        ? QString()
                                   : line.output.startsWith(u'/') ? line.output
                                                                  : item(line.output);
            ASSERT_TRUE(database->journalCompletedAction(item(line.name), line.itemID, line.signature, output));
            if (!declared.contains(line.signature)) {
                declared.insert(line.signature);
                expected += key(line.signature) + '\t' + encoded(line.signature) + "\t\trule\t0\n";
            }
            expected += encoded(line.name) + '\t' + key(line.signature);
            if (!line.itemID.isEmpty())
                expected += '\t' + encoded(line.itemID);
            expected += '\n';
            if (!line.output.isEmpty() && line.output != line.name && !line.output.startsWith(u'/'))
                expected += encoded(line.output) + '\t' + key(line.signature) + '\n';
        }
        // Outside the root, nothing is written at all.
        EXPECT_FALSE(database->journalCompletedAction(QStringLiteral("/elsewhere/x"), QStringLiteral("1@1"),
                                                      QStringLiteral("{sig}")));
    }
    QFile journal(journalPath);
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_EQ(journal.readAll(), expected);
}

// Records of every shape garbage collection meets: keys of the lengths of
// the ones it reads ("Date Added" beside "Date Moved" and "ValueCache"),
// marks by flag and by key, true and false, covers on kept entries, and a
// disposal block that changes the table under the walk.
TEST_F(FileDBRecordsTest, GarbageCollectionReadsEachKindOfRecordAsALookupWould)
{
    const double now = platform::Clock::currentDate().timeIntervalSinceReferenceDate();
    const platform::Date recent(now - 10);
    const platform::Date old(now - 5000);
    struct Case {
        const char* name;
        Dictionary record;
        bool flagged; // marked by the walk
        bool kept;
        std::vector<QString> keysAfter;
    };
    const Dictionary cache{{QStringLiteral("R1"), Dictionary{{QStringLiteral("size"), 1}}}};
    std::vector<Case> cases{
        {"added recently, unseen", Dictionary{{Keys::dateAdded, recent}}, false, false, {}},
        {"moved recently, unseen", Dictionary{{Keys::dateAdded, old}, {Keys::dateMoved, recent}}, false, true,
         {Keys::dateAdded, Keys::dateMoved}},
        {"moved long ago, unseen", Dictionary{{Keys::dateMoved, old}}, false, false, {}},
        {"moved recently, as a number", Dictionary{{Keys::dateMoved, now}}, false, false, {}},
        {"seen, covered", Dictionary{{Keys::cover, true}, {Keys::dateAdded, recent}}, true, true, {Keys::dateAdded}},
        {"seen, cover false", Dictionary{{Keys::cover, false}, {Keys::fileID, QStringLiteral("1@1")}}, true, true,
         {Keys::fileID}},
        {"marked by a key", Dictionary{{Keys::fileID, QStringLiteral("2@2")}, {Keys::mark, true}}, false, true,
         {Keys::fileID}},
        {"a false mark key", Dictionary{{Keys::mark, false}}, false, false, {}},
        {"a false mark key, flagged", Dictionary{{Keys::mark, false}, {Keys::name, QStringLiteral("x")}}, true, true,
         {Keys::name}},
        {"a cache, seen", Dictionary{{Keys::valueCache, cache}, {Keys::dateAdded, recent}}, true, true,
         {Keys::valueCache, Keys::dateAdded}},
        {"a cache that is no table", Dictionary{{Keys::valueCache, 3}}, true, true, {Keys::valueCache}},
        {"contents without a cover", Dictionary{{Keys::contents, Dictionary{{QStringLiteral("c"), Dictionary{}}}}},
         true, true, {Keys::contents}},
    };
    for (const bool disposalChangesTheTable : {false, true}) {
        auto database = DB::initWithPath(root);
        Dictionary contents = database->root().value(Keys::contents).toDictionary();
        for (const Case& entry : cases) {
            Dictionary record = entry.record.deepCopy();
            record.setMarked(entry.flagged);
            contents.setValue(QString::fromLatin1(entry.name), record);
        }
        // Appended under the walk, from its last entry, which is stale.
        contents.setValue(QStringLiteral("zz last, unseen"), Dictionary{});
        DB::DisposalBlock disposal;
        if (disposalChangesTheTable) {
            disposal = [contents](const QString& name, Dictionary&) mutable {
                if (name == QLatin1String("zz last, unseen"))
                    contents.setValue(QStringLiteral("appended by the block"), Dictionary{{Keys::mark, true}});
                return false;
            };
        }
        database->collectGarbageWithRuleIDs({QStringLiteral("R1")}, {QStringLiteral("size")}, disposal);

        for (const Case& entry : cases) {
            const QString name = QString::fromLatin1(entry.name);
            ASSERT_EQ(contents.contains(name), entry.kept) << entry.name << " " << disposalChangesTheTable;
            if (!entry.kept)
                continue;
            const Dictionary record = contents.value(name).toDictionary();
            EXPECT_EQ(record.keys(), entry.keysAfter) << entry.name;
            EXPECT_FALSE(DB::isMarked(record)) << entry.name;
        }
        EXPECT_FALSE(contents.contains(QStringLiteral("zz last, unseen")));
        EXPECT_EQ(contents.contains(QStringLiteral("appended by the block")), disposalChangesTheTable);
    }
}

} // namespace
