// The real program, unforced, on a volume whose file system keeps no birth
// times (ext4 with 128-byte inodes): a file's creation date there is no
// later than its last write or change, so a file saved now is after a date
// three years ago and never before it, and one last written in 2019 is
// before it. Each row tests that date under another of its names: the
// vocabulary's "Date Created" and the file system's metadata attribute.

#include "tests/worker/OwnOutputFixture.h"

#include "model/rules/Operator.h"

#include <sys/stat.h>

using platform::Array;
using platform::Value;

namespace {

using namespace ferlotest;
using Op = ComVantorel_FerloOperator;

struct CreationRow {
    const char* name;
    const char* attribute;
};

void PrintTo(const CreationRow& row, std::ostream* os) { *os << row.name; }

class CreationDateProgramTest : public OwnOutputFixture, public ::testing::WithParamInterface<CreationRow> {
protected:
    // A rule whose script notes "<label> <name>" for each file whose
    // creation date compares with `type` against `date`.
    ComVantorel_FerloRulePtr notingRule(const QString& label, Op::Type type, platform::Date date) const
    {
        auto rule = ComVantorel_FerloRule::initWithName(label);
        rule->setCriteria(Array{Value(ruletest::leaf(GetParam().attribute, Op(type, Op::direct), Value(date)))});
        rule->setActions(Array{Value(
            shellScriptAction(QStringLiteral("echo \"%1 $(basename \"$1\")\" >> '%2'\n").arg(label, ranLog)))});
        return rule;
    }
};

TEST_P(CreationDateProgramTest, AFileSavedNowIsAfterADateYearsAgoAndOneLastWrittenThenIsBefore)
{
    QString why;
    ASSERT_NO_FATAL_FAILURE(watchOnAVolumeWithoutBirthTimes(&why));
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    makeFile(watched + QStringLiteral("/new.txt"), "saved now\n");
    const QString old = makeFile(watched + QStringLiteral("/old.txt"), "kept\n", 7 * 365 * 86400.0);
    struct statx info {};
    ASSERT_EQ(::statx(AT_FDCWD, QFile::encodeName(old).constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &info), 0);
    ASSERT_FALSE(info.stx_mask & STATX_BTIME) << "the volume keeps birth times";

    const platform::Date threeYearsAgo = clock.now().addingTimeInterval(-3 * 365 * 86400.0);
    saveRules({notingRule(QStringLiteral("before"), Op::lessThan, threeYearsAgo),
               notingRule(QStringLiteral("after"), Op::greaterThan, threeYearsAgo)});
    startScheduler();
    runUnforced(realWorker, 2);

    QStringList noted = ran();
    noted.sort();
    EXPECT_EQ(noted, (QStringList{QStringLiteral("after new.txt"), QStringLiteral("before old.txt")}));
}

INSTANTIATE_TEST_SUITE_P(Rows, CreationDateProgramTest,
                         ::testing::Values(CreationRow{"DateCreated", "creationDate"},
                                           CreationRow{"MetadataCreationDate", "ferlospot:kMDItemFSCreationDate"}),
                         [](const ::testing::TestParamInfo<CreationRow>& info) { return std::string(info.param.name); });

} // namespace
