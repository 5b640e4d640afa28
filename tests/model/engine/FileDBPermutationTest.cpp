// The file database's lookup when the user permutes the names of a folder's
// files: whatever the permutation (a swap, a cycle, a rotation with a new
// file at its start, a chain of renames into new names) and whichever order
// the walk meets the names in, each record follows its item and a new item
// gets a new record.

#include "model/engine/FileDB.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

using DB = ComVantorel_FerloFileDB;
using Keys = DB::Keys;
using platform::Dictionary;
using platform::Value;

namespace {

struct Permutation {
    const char* name;
    // The names before, each file holding its own name as its text.
    QStringList before;
    // Renames in order (through a name aside where a cycle needs one).
    std::vector<std::pair<QString, QString>> renames;
    // New files made after the renames.
    QStringList made;
    // Of those, the ones written beside a backup of the file they replace
    // (renamed to "<name>.bak", "<name>~", ...): the same file rewritten,
    // which keeps the name's record; the backup, the item the rules were
    // done on, knows them too.
    QStringList rewritten = {};
};

void PrintTo(const Permutation& permutation, std::ostream* os) { *os << permutation.name; }

class FileDBPermutationTest : public ::testing::TestWithParam<Permutation> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        root = QDir(temp.path()).canonicalPath();
    }

    // A file at `name` holding `text`.
    bool make(const QString& name, const QByteArray& text) const
    {
        QFile file(root + QLatin1Char('/') + name);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }
    QString textAt(const QString& name) const
    {
        QFile file(root + QLatin1Char('/') + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    Dictionary lookUp(const QString& name) { return DB::fileDBEntryForName(contents, map, root, name, nullptr); }

    QTemporaryDir temp;
    QString root;
    Dictionary contents;
    Dictionary map;
};

TEST_P(FileDBPermutationTest, EachRecordFollowsItsItemInWhicheverOrderTheWalkMeetsTheNames)
{
    const Permutation& permutation = GetParam();
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "names met last to first" : "names met first to last");
        contents = Dictionary();
        map = Dictionary();
        for (const QString& name : QDir(root).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::remove(root + QLatin1Char('/') + name));
        for (const QString& name : permutation.before) {
            ASSERT_TRUE(make(name, name.toUtf8()));
            // Each record knows the rule done on its item by the item's first name.
            lookUp(name).setValue(Keys::ruleSignature, platform::Array{name});
        }
        for (const auto& [from, to] : permutation.renames)
            ASSERT_EQ(::rename(QFile::encodeName(root + QLatin1Char('/') + from).constData(),
                               QFile::encodeName(root + QLatin1Char('/') + to).constData()),
                      0);
        for (const QString& name : permutation.made)
            ASSERT_TRUE(make(name, "new"));

        QStringList names = QDir(root).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        if (backwards)
            std::reverse(names.begin(), names.end());
        // The record each name is to find: its item's, known by the item's
        // first name; none for a new item.
        const auto expected = [&](const QString& name) {
            if (permutation.rewritten.contains(name))
                return name;
            const QString text = textAt(name);
            return text == QLatin1String("new") ? QString() : text;
        };
        for (const QString& name : names) {
            const platform::Array known = lookUp(name).value(Keys::ruleSignature).toArray();
            EXPECT_EQ(known.at(0).toString(), expected(name)) << name.toStdString();
        }
        // Met again, each name finds the same record.
        for (const QString& name : names) {
            const platform::Array known = lookUp(name).value(Keys::ruleSignature).toArray();
            EXPECT_EQ(known.at(0).toString(), expected(name)) << name.toStdString() << " met again";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Permutations, FileDBPermutationTest,
    ::testing::Values(
        Permutation{"Swap", {"a", "b"}, {{"a", ".x"}, {"b", "a"}, {".x", "b"}}, {}},
        Permutation{"CycleOfThree", {"a", "b", "c"}, {{"a", ".x"}, {"c", "a"}, {"b", "c"}, {".x", "b"}}, {}},
        Permutation{"LogRotation",
                    {"app.log", "app.log.1", "app.log.2"},
                    {{"app.log.2", "app.log.3"}, {"app.log.1", "app.log.2"}, {"app.log", "app.log.1"}},
                    {"app.log"}},
        Permutation{"ChainIntoNewNames", {"a", "b"}, {{"b", "c"}, {"a", "b"}}, {"a"}},
        Permutation{"RenamedOverAnother", {"a", "b"}, {{"b", "a"}}, {}},
        Permutation{"RewrittenBesideABackup", {"a.txt"}, {{"a.txt", "a.txt.bak"}}, {"a.txt"}, {"a.txt"}},
        Permutation{"SavedBesideAnEditorsBackup", {"notes", "b"}, {{"notes", "notes~"}}, {"notes"}, {"notes"}},
        Permutation{"TaggedBesideItsOriginal",
                    {"IMG_1.jpg"},
                    {{"IMG_1.jpg", "IMG_1.jpg_original"}},
                    {"IMG_1.jpg"},
                    {"IMG_1.jpg"}},
        Permutation{"RenamedToALikeNameWithNothingLeft", {"a.txt"}, {{"a.txt", "a.txt.bak"}}, {}}),
    [](const ::testing::TestParamInfo<Permutation>& info) { return std::string(info.param.name); });

} // namespace
