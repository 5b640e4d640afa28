// The real program, run after run as the scheduler starts it, cut by a kill
// or a stop, or by a rule's own failure, at the moments where a record could
// be kept apart from what the run knew. Whatever the user does in between
// (downloading a file again, saving over one, keeping the old one under a
// backup name), no rule acts twice on one item, and every new item is acted
// on.

#include "tests/worker/KillTableFixture.h"

#include <QProcess>

using platform::Array;
using platform::Value;

namespace {

using namespace ferlotest;

class OnceEachItemTableTest;

struct OnceRow {
    const char* name;
    void (OnceEachItemTableTest::*play)();
};

void PrintTo(const OnceRow& row, std::ostream* os) { *os << row.name; }

class OnceEachItemTableTest : public KillTableFixture, public ::testing::WithParamInterface<OnceRow> {
public:
    void SetUp() override
    {
        KillTableFixture::SetUp();
        ready = base + QStringLiteral("/ready");
    }

    // A rule on "zz.log", walked after every other file, whose script cuts
    // the run by `signal`: the pass is ended after the files before it.
    ComVantorel_FerloRulePtr cutAtTheEnd(const char* signal) const
    {
        return namedRule(QStringLiteral("Last"), QStringLiteral("log"), {scriptAction(killOnce(signal))});
    }

    // A rule moves three files out of the folder; the pass is cut after it;
    // the user files them away and downloads the same three names again:
    // the new files are moved as the first ones were.
    void newFilesAtNamesAMoveOutLeft(const char* signal)
    {
        const QString out = work + QStringLiteral("/Out");
        const QString kept = work + QStringLiteral("/Kept");
        ASSERT_TRUE(QDir().mkpath(out) && QDir().mkpath(kept));
        const QStringList names{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")};
        for (const QString& name : names)
            makeFile(watched + QLatin1Char('/') + name, "one\n");
        makeFile(watched + QStringLiteral("/zz.log"), "log\n");
        saveRules({namedRule(QStringLiteral("A"), QStringLiteral("txt"), {moveTo(out)}), cutAtTheEnd(signal)});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        ASSERT_EQ(namesBelow(out), names) << logText().toStdString();
        for (const QString& name : names) {
            ASSERT_TRUE(QFile::rename(out + QLatin1Char('/') + name, kept + QLatin1Char('/') + name));
            makeFile(watched + QLatin1Char('/') + name, "two\n");
        }
        run(3);

        EXPECT_EQ(filesBelow(out), (QStringList{QStringLiteral("a.txt=two"), QStringLiteral("b.txt=two"),
                                                QStringLiteral("c.txt=two")}))
            << logText().toStdString();
        EXPECT_EQ(namesBelow(watched), QStringList{QStringLiteral("zz.log")});
    }
    void movedOutThenKilled() { newFilesAtNamesAMoveOutLeft("9"); }
    void movedOutThenStopped() { newFilesAtNamesAMoveOutLeft("15"); }

    // The same inside the folder: the rule files into a subfolder a rule
    // enters (renaming first, or not); after the cut the user renames the
    // filed file and downloads its first name again. The filed file is done
    // under its new name; the new file is filed.
    void newFileAtANameAFilingLeft(const Array& actions, const QString& filedName)
    {
        const QString filed = filedFolder();
        makeFile(watched + QStringLiteral("/a.txt"), "one\n");
        makeFile(watched + QStringLiteral("/zz.log"), "log\n");
        saveRules({entering(QStringLiteral("Filed")), namedRule(QStringLiteral("A"), QStringLiteral("txt"), actions),
                   cutAtTheEnd("9")});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        ASSERT_EQ(namesBelow(filed), QStringList{filedName}) << logText().toStdString();
        ASSERT_TRUE(QFile::rename(filed + QLatin1Char('/') + filedName, filed + QStringLiteral("/mine.txt")));
        makeFile(watched + QStringLiteral("/a.txt"), "two\n");
        run(3);

        QStringList expected{QStringLiteral("Filed/") + filedName + QStringLiteral("=two"),
                             QStringLiteral("Filed/mine.txt=one"), QStringLiteral("zz.log=log")};
        expected.sort();
        EXPECT_EQ(filesBelow(watched), expected) << logText().toStdString();
    }
    // "Filed" in the watched folder, made before a move names it.
    QString filedFolder() const
    {
        const QString filed = watched + QStringLiteral("/Filed");
        EXPECT_TRUE(QDir().mkpath(filed));
        return filed;
    }
    void renamedAndFiledThenKilled()
    {
        newFileAtANameAFilingLeft({prefixRename(QStringLiteral("pA-")), moveTo(filedFolder())},
                                  QStringLiteral("pA-a.txt"));
    }
    void filedThenKilled() { newFileAtANameAFilingLeft({moveTo(filedFolder())}, QStringLiteral("a.txt")); }

    // A killed script that is its rule's last action kept a backup that the
    // rule's condition meets too: it is the script's output, not a new file.
    void killedRewriteKeptABackup(const QString& prefix, const QString& name, const QString& rewriteBody,
                                  const QStringList& expected)
    {
        makeFile(watched + QLatin1Char('/') + name, "line\n");
        saveRules({nameBeginsWith(prefix, {scriptAction(rewriteBody + killOnce())})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        run(2);

        EXPECT_EQ(filesBelow(watched), expected) << logText().toStdString();
    }
    void killedSedAsTheLastAction()
    {
        killedRewriteKeptABackup(QStringLiteral("report"), QStringLiteral("report.txt"), rewrite(),
                                 {QStringLiteral("report.txt.bak=line"), QStringLiteral("report.txt=line x")});
    }
    void killedOriginalKeeperAsTheLastAction()
    {
        // As a metadata tool writes: the original kept as "<name>_original".
        killedRewriteKeptABackup(
            QStringLiteral("IMG_"), QStringLiteral("IMG_1.jpg"),
            QStringLiteral("mv \"$1\" \"$1_original\"\nsed 's/$/ x/' \"$1_original\" > \"$1\"\n"),
            {QStringLiteral("IMG_1.jpg=line x"), QStringLiteral("IMG_1.jpg_original=line")});
    }

    // No kill: the rule fails after its first action; the user saves the
    // file as an editor saves (a new file renamed over it); once the rule
    // can go on it goes on from the action that failed, on the saved file.
    void failedThenSavedOver(const Value& first, const QString& savedName, const QStringList& expected)
    {
        makeFile(watched + QStringLiteral("/a.txt"), "line\n");
        saveRules({extensionRule(QStringLiteral("txt"), {first, scriptAction(failUntil(ready))})});
        startScheduler();
        run(1);
        ASSERT_TRUE(QFileInfo::exists(watched + QLatin1Char('/') + savedName)) << logText().toStdString();
        ASSERT_NO_FATAL_FAILURE(saveOver(watched + QLatin1Char('/') + savedName, "edited\n"));
        ASSERT_TRUE(writeFile(ready, ""));
        run(2);

        EXPECT_EQ(filesBelow(watched), expected) << logText().toStdString();
    }
    void failedAfterARenameThenSavedOver()
    {
        failedThenSavedOver(prefixRename(QStringLiteral("done-")), QStringLiteral("done-a.txt"),
                            {QStringLiteral("done-a.txt=edited")});
    }
    void failedAfterARewriteThenSavedOver()
    {
        failedThenSavedOver(scriptAction(rewrite()), QStringLiteral("a.txt"),
                            {QStringLiteral("a.txt.bak=line"), QStringLiteral("a.txt=edited")});
    }

    // The user keeps the file the rule acted on under a backup name and puts
    // another at its name: the old one is the item the rule handled.
    void userKeepsABackup(const std::function<void(const QString& path, const QString& other)>& keep,
                          const QString& backupName)
    {
        const QString path = watched + QStringLiteral("/report.pdf");
        makeFile(path, "old\n");
        saveRules({nameBeginsWith(QStringLiteral("report"), {appendAction(QStringLiteral("s"))})});
        startScheduler();
        run(1);
        ASSERT_EQ(appendedLines(), QStringList{QStringLiteral("s report.pdf")}) << logText().toStdString();
        const QString other = base + QStringLiteral("/other.pdf");
        makeFile(other, "new\n");
        keep(path, other);
        ASSERT_EQ(readAll(watched + QLatin1Char('/') + backupName), QByteArray("old\ns\n"));
        run(2);

        EXPECT_EQ(appendedLines(), QStringList{QStringLiteral("s report.pdf")}) << logText().toStdString();
        EXPECT_EQ(readAll(watched + QLatin1Char('/') + backupName), QByteArray("old\ns\n"));
    }
    void movedOverWithABackup()
    {
        userKeepsABackup(
            [](const QString& path, const QString& other) {
                ASSERT_EQ(QProcess::execute(QStringLiteral("mv"), {QStringLiteral("--backup=simple"), other, path}), 0);
            },
            QStringLiteral("report.pdf~"));
    }
    void copiedOverWithABackup()
    {
        userKeepsABackup(
            [](const QString& path, const QString& other) {
                ASSERT_EQ(QProcess::execute(QStringLiteral("cp"),
                                            {QStringLiteral("--backup=simple"), QStringLiteral("--suffix=.bak"),
                                             other, path}),
                          0);
            },
            QStringLiteral("report.pdf.bak"));
    }
    void renamedToOrigThenReplaced()
    {
        userKeepsABackup(
            [](const QString& path, const QString& other) {
                ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".orig")));
                ASSERT_TRUE(QFile::rename(other, path));
            },
            QStringLiteral("report.pdf.orig"));
    }

    // The user swaps two names; the next run follows each record to its
    // file, acts on the file new to a rule and is killed: each file keeps
    // the rules done on it, so the one the rule acted on before is not acted
    // on again when the user later gives it a name the rule matches.
    void swappedThenKilled()
    {
        makeFile(watched + QStringLiteral("/a.txt"), "first\n");
        makeFile(watched + QStringLiteral("/b.txt"), "second\n");
        makeFile(watched + QStringLiteral("/zz.log"), "log\n");
        const ComVantorel_FerloRulePtr appendsOnA = nameBeginsWith(QStringLiteral("a"), {appendAction(QStringLiteral("p"))});
        saveRules({appendsOnA});
        startScheduler();
        run(1);
        ASSERT_EQ(appendedLines(), QStringList{QStringLiteral("p a.txt")}) << logText().toStdString();
        ASSERT_TRUE(QFile::rename(watched + QStringLiteral("/a.txt"), watched + QStringLiteral("/t")));
        ASSERT_TRUE(QFile::rename(watched + QStringLiteral("/b.txt"), watched + QStringLiteral("/a.txt")));
        ASSERT_TRUE(QFile::rename(watched + QStringLiteral("/t"), watched + QStringLiteral("/b.txt")));
        saveRules({appendsOnA, cutAtTheEnd("9")});
        ASSERT_NO_FATAL_FAILURE(runKilled());
        ASSERT_TRUE(QFile::rename(watched + QStringLiteral("/b.txt"), watched + QStringLiteral("/a2.txt")));
        run(2);

        EXPECT_EQ(appendedLines(), (QStringList{QStringLiteral("p a.txt"), QStringLiteral("p a.txt")}))
            << logText().toStdString();
        EXPECT_EQ(filesBelow(watched), (QStringList{QStringLiteral("a.txt=second\np"), QStringLiteral("a2.txt=first\np"),
                                                    QStringLiteral("zz.log=log")}));
    }

    // No kill: the rule fails after moving its file into a subfolder no
    // rule enters; it goes on there once it can.
    void failedAfterAMoveIntoAClosedSubfolder()
    {
        const QString sub = watched + QStringLiteral("/Sub");
        ASSERT_TRUE(QDir().mkpath(sub));
        makeFile(watched + QStringLiteral("/a.txt"), "line\n");
        saveRules({extensionRule(QStringLiteral("txt"),
                                 {moveTo(sub), scriptAction(failUntil(ready)), appendAction(QStringLiteral("s"))})});
        startScheduler();
        run(1);
        ASSERT_EQ(namesBelow(watched), QStringList{QStringLiteral("Sub/a.txt")}) << logText().toStdString();
        ASSERT_TRUE(writeFile(ready, ""));
        run(2);

        EXPECT_EQ(filesBelow(watched), QStringList{QStringLiteral("Sub/a.txt=line\ns")}) << logText().toStdString();
        EXPECT_EQ(appendedLines(), QStringList{QStringLiteral("s a.txt")});
    }

    // The rule's first action makes an earlier rule match its file; cut or
    // failing after it, the rule goes on before the earlier rule takes the
    // file, as a run that was not cut completes it first.
    void earlierRuleWaitsForTheCutRule(const QString& cut, bool killed)
    {
        const QString archive = work + QStringLiteral("/Archive");
        ASSERT_TRUE(QDir().mkpath(archive));
        makeFile(watched + QStringLiteral("/scan1.pdf"), "scan\n");
        saveRules({nameBeginsWith(QStringLiteral("done-"), {moveTo(archive)}),
                   nameBeginsWith(QStringLiteral("scan"), {prefixRename(QStringLiteral("done-")), scriptAction(cut),
                                                           appendAction(QStringLiteral("s"))})});
        startScheduler();
        if (killed) {
            ASSERT_NO_FATAL_FAILURE(runKilled());
        } else {
            run(1);
        }
        ASSERT_EQ(namesBelow(watched), QStringList{QStringLiteral("done-scan1.pdf")}) << logText().toStdString();
        ASSERT_TRUE(writeFile(ready, ""));
        run(2);

        EXPECT_EQ(filesBelow(archive), QStringList{QStringLiteral("done-scan1.pdf=scan\ns")}) << logText().toStdString();
        EXPECT_EQ(appendedLines(), QStringList{QStringLiteral("s done-scan1.pdf")});
        EXPECT_EQ(logText().contains(QStringLiteral("cut by a kill")), killed) << logText().toStdString();
    }
    void earlierRuleWaitsForAKilledRule() { earlierRuleWaitsForTheCutRule(killOnce(), true); }
    void earlierRuleWaitsForAFailedRule() { earlierRuleWaitsForTheCutRule(failUntil(ready), false); }

    // A kill from outside lands at some moment of a pass that renames many
    // files, between their renames as likely as in one: whatever the
    // moment, each file is renamed once.
    void killedAtSomeMomentOfManyRenames()
    {
        QStringList names;
        for (int i = 100; i < 500; ++i) {
            names.append(QStringLiteral("f%1.dat").arg(i));
            makeFile(watched + QLatin1Char('/') + names.last(), "data\n");
        }
        makeFile(watched + QStringLiteral("/a.log"), "log\n");
        // Walked first, it sends the kill on its way and ends.
        const QString later = QStringLiteral("[ -e '%1' ] || { : > '%1'; w=$PPID; "
                                             "setsid sh -c \"sleep 0.15; kill -9 $w\" </dev/null >/dev/null 2>&1 & }\n")
                                  .arg(marker);
        saveRules({namedRule(QStringLiteral("Later"), QStringLiteral("log"), {scriptAction(later)}),
                   namedRule(QStringLiteral("Prefix"), QStringLiteral("dat"), {prefixRename(QStringLiteral("p-"))})});
        startScheduler();
        ASSERT_NO_FATAL_FAILURE(runKilled());
        run(2);

        QStringList expected{QStringLiteral("a.log")};
        for (const QString& name : names)
            expected.append(QStringLiteral("p-") + name);
        EXPECT_EQ(namesBelow(watched), expected) << logText().toStdString();
    }

    QString ready;
};

TEST_P(OnceEachItemTableTest, NoRuleActsTwiceAndEveryNewItemIsActedOn)
{
    (this->*GetParam().play)();
    // Nothing of a rule's is ever made twice, wherever it lies.
    for (const QString& name : namesBelow(work)) {
        for (const char* twice : {"pA-pA-", "done-done-", ".bak.bak", "_original_original", " 2."})
            EXPECT_FALSE(name.contains(QLatin1String(twice))) << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    OnceEachItem, OnceEachItemTableTest,
    ::testing::Values(OnceRow{"MovedOutThenKilled", &OnceEachItemTableTest::movedOutThenKilled},
                      OnceRow{"MovedOutThenStopped", &OnceEachItemTableTest::movedOutThenStopped},
                      OnceRow{"RenamedAndFiledThenKilled", &OnceEachItemTableTest::renamedAndFiledThenKilled},
                      OnceRow{"FiledThenKilled", &OnceEachItemTableTest::filedThenKilled},
                      OnceRow{"KilledSedAsTheLastAction", &OnceEachItemTableTest::killedSedAsTheLastAction},
                      OnceRow{"KilledOriginalKeeperAsTheLastAction",
                              &OnceEachItemTableTest::killedOriginalKeeperAsTheLastAction},
                      OnceRow{"FailedAfterARenameThenSavedOver", &OnceEachItemTableTest::failedAfterARenameThenSavedOver},
                      OnceRow{"FailedAfterARewriteThenSavedOver",
                              &OnceEachItemTableTest::failedAfterARewriteThenSavedOver},
                      OnceRow{"MovedOverWithABackup", &OnceEachItemTableTest::movedOverWithABackup},
                      OnceRow{"CopiedOverWithABackup", &OnceEachItemTableTest::copiedOverWithABackup},
                      OnceRow{"RenamedToOrigThenReplaced", &OnceEachItemTableTest::renamedToOrigThenReplaced},
                      OnceRow{"FailedAfterAMoveIntoAClosedSubfolder",
                              &OnceEachItemTableTest::failedAfterAMoveIntoAClosedSubfolder},
                      OnceRow{"KilledAtSomeMomentOfManyRenames",
                              &OnceEachItemTableTest::killedAtSomeMomentOfManyRenames},
                      OnceRow{"SwappedThenKilled", &OnceEachItemTableTest::swappedThenKilled},
                      OnceRow{"EarlierRuleWaitsForAKilledRule", &OnceEachItemTableTest::earlierRuleWaitsForAKilledRule},
                      OnceRow{"EarlierRuleWaitsForAFailedRule",
                              &OnceEachItemTableTest::earlierRuleWaitsForAFailedRule}),
    [](const ::testing::TestParamInfo<OnceRow>& info) { return std::string(info.param.name); });

} // namespace
