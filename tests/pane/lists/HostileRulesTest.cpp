/*
 * Feeds damaged, oversized and wrongly typed rule archives to the lists by paste and by drop, and
 * checks that they end in a refusal alert while the rules of two folders stay as they were.
 * payloads() builds the archives and pairs them with a word to look for in the refusal; the tests
 * loop over them and call expectRefusal() and expectNothingChanged() after an attempt. The alerts
 * land in the pane that windowPane() hands to the fixture. One test sends good data the same two
 * ways, and the last follows the reason's text into the translator.
 */
#include "tests/pane/lists/DragDropFixture.h"

#include "pane/lists/RulePasteboard.h"
#include "platform/predicates/CompoundPredicate.h"
#include "tests/model/rules/ArchiveEditing.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/ScriptedAlertService.h"
#include "tests/support/RecordingTranslator.h"

#include <functional>

namespace {

// The window's alerts go to the alert service, which records them here.
class AlertServicePane : public RecordingPane {
public:
    void showAlert(const QString& title, const QString& text) override
    {
        // The answer is dropped: a lone OK decides nothing, and the tests read just the recorded
        // request.
        service.ask(nullptr, {title, text, {QStringLiteral("OK")}}, [](int) {});
    }
    platform::ui::ScriptedAlertService service;
};

// A keyed archive whose root list holds itself.
QByteArray cyclicList()
{
    using platform::Uid;
    // An entry's position here is its uid: 0 is the null marker, 1 the list, 2 the list's class.
    // The list's one element is Uid 1, its own entry, so following references leads from 1 back to
    // 1.
    const platform::Array objects{
        "$null",
        platform::Dictionary{{"$class", Uid{2}}, {"NS.objects", platform::Array{Uid{1}}}},
        platform::Dictionary{{"$classname", "NSArray"}, {"$classes", platform::Array{"NSArray", "NSObject"}}},
    };
    // The root is uid 1, so reading starts right at the list that holds itself.
    const platform::Dictionary archive{{"$version", 100000},
                                       {"$archiver", "NSKeyedArchiver"},
                                       {"$top", platform::Dictionary{{"root", Uid{1}}}},
                                       {"$objects", objects}};
    return platform::PropertyList::write(archive, platform::PropertyListFormat::Binary);
}

// A rule the decoder reads without failing the whole paste, but damaged
// inside: its archive edited by `damage`, given the rule's entry.
QByteArray damagedRule(const std::function<void(ArchiveEditing&, std::uint64_t rule)>& damage,
                       const platform::Value& extra = {})
{
    platform::Array list{platform::Value(ruletest::stampRule(QStringLiteral("Damaged"), QStringLiteral("d")))};
    // An extra value joins the root list so that its entries exist in the archive and `damage` can
    // point references at them.
    if (!extra.isNull())
        list.append(extra);
    ArchiveEditing archive(platform::KeyedArchiver::archivedData(platform::Value(list)));
    // The list holds one rule unless `extra` brings more, so the first entry of the rule class is
    // the one to damage.
    const std::uint64_t rule = archive.entriesOfClass(ComVantorel_FerloRule::archivedClassName()).first();
    damage(archive, rule);
    return archive.bytes();
}

// A rule whose one condition is NOT nested `depth` times.
QByteArray deeplyNestedRule(int depth)
{
    auto rule = ruletest::stampRule(QStringLiteral("Deep"), QStringLiteral("d"));
    platform::PredicatePtr condition = rule->criteriaList().front();
    // Each turn wraps the condition so far in one more NOT: depth 2 gives NOT (NOT c), and depth 0
    // leaves the rule's own first condition.
    for (int level = 0; level < depth; ++level)
        condition = platform::CompoundPredicate::notPredicateWithSubpredicate(condition);
    rule->setCriteria(platform::Array{platform::Value(condition)});
    return platform::KeyedArchiver::archivedData(platform::Value(platform::Array{platform::Value(rule)}));
}

// One archive to refuse. The name labels failures through SCOPED_TRACE; the reason is looked for
// inside the alert's text, not compared with the whole of it.
struct Hostile {
    const char* name;
    QByteArray data;
    const char* reason; // a word of the refusal the user reads
};

} // namespace

// Rule archives from the clipboard or from a drop out of another program:
// what cannot be read is refused with a message that says why, and no rule
// list changes.
class HostileRulesTest : public DragDropFixture {
protected:
    void SetUp() override
    {
        DragDropFixture::SetUp();
        inbox = addToTab(QStringLiteral("Inbox"), 2);
        desk = addToTab(QStringLiteral("Desk"), 1);
        // With the inbox current and its first row selected, copying takes "Inbox 1" and a paste
        // has a place to go.
        tab->folders().setCurrentFolder(inbox);
        tab->rules().selectVisibleRows({0});
        // The set-up's own edits are flushed here, so that a dirty mask other than 0 later on can
        // only come from the paste or drop under test.
        ASSERT_TRUE(ComVantorel_FerloRuleSet::flushRuleSets());
    }

    ComVantorel_FerloListsPane& windowPane() override { return alerts; }

    std::vector<Hostile> payloads()
    {
        // This folder is not added to the tab; it exists to be archived beside a rule.
        const auto folder = watchedFolder(QStringLiteral("Elsewhere"));
        // The big payload is 50 << 20 = 52,428,800 bytes, that is 50 times 1,048,576.
        return {
            {"a list holding itself", cyclicList(), "cycle"},
            {"a folder among the rules",
             platform::KeyedArchiver::archivedData(platform::Value(platform::Array{
                 platform::Value(ruletest::stampRule(QStringLiteral("Decoy"), QStringLiteral("x"))), platform::Value(folder)})),
             "not allowed"},
            {"50 MB", QByteArray(qsizetype(50) << 20, 'r'), "50 MB"},
            {"a list of texts", platform::KeyedArchiver::archivedData(platform::Value(platform::Array{"Inbox 1"})),
             "other than a list of rules"},
            {"no archive at all", QByteArrayLiteral("bplist00 but not really"), ""},
            {"a rule whose conditions hold the rule itself",
             damagedRule([](ArchiveEditing& archive, std::uint64_t rule) {
                 // The rule's criteria now hold the rule's own entry, so decoding its conditions
                 // leads back to the rule being decoded.
                 archive.setElements(archive.referenceOf(rule, QStringLiteral("criteria")), {rule});
             }),
             "Damaged"},
            {"a rule whose action is a rule set",
             damagedRule(
                 [](ArchiveEditing& archive, std::uint64_t rule) {
                     // The set came into the archive as the extra value; it is looked up by class,
                     // as its uid is not known beforehand.
                     const std::uint64_t set = archive.entriesOfClass(ComVantorel_FerloRuleSet::archivedClassName()).first();
                     // Once the actions refer to the set, the root list must lose it, or the
                     // refusal could be about the list instead of the rule. The loop knows the
                     // root by its two elements, rule and set.
                     archive.setElements(archive.referenceOf(rule, QStringLiteral("actions")), {set});
                     // The root list holds the rule alone.
                     for (std::uint64_t uid = 0; uid < std::uint64_t(archive.count()); ++uid)
                         if (archive.entry(uid).value(QStringLiteral("NS.objects")).toArray().count() == 2)
                             archive.setElements(uid, {rule});
                 },
                 platform::Value(std::make_shared<ComVantorel_FerloRuleSet>())),
             "Damaged"},
            {"conditions nested 100 deep", deeplyNestedRule(100), "nested"},
        };
    }

    void expectNothingChanged()
    {
        // The names show that no rule came, went or moved; the masks below show that no other edit
        // is waiting to be saved.
        EXPECT_EQ(namesOf(inbox), (QStringList{"Inbox 1", "Inbox 2"}));
        EXPECT_EQ(namesOf(desk), QStringList{"Desk 1"});
        EXPECT_EQ(ComVantorel_FerloRuleSet::ruleSetForFolder(inbox)->dirtyMask(), 0u);
        EXPECT_EQ(ComVantorel_FerloRuleSet::ruleSetForFolder(desk)->dirtyMask(), 0u);
    }

    void expectRefusal(const QString& title, const Hostile& payload)
    {
        // A failure here leaves this helper alone, before last() is called on an empty list; the
        // calling test goes on.
        ASSERT_FALSE(alerts.service.asked().isEmpty()) << "no alert";
        const auto& asked = alerts.service.asked().last().request;
        EXPECT_EQ(asked.title, title);
        EXPECT_TRUE(asked.text.startsWith(QStringLiteral("Ferlo cannot read these rules: "))) << asked.text.toStdString();
        EXPECT_TRUE(asked.text.contains(QLatin1String(payload.reason))) << asked.text.toStdString();
        EXPECT_EQ(asked.buttons, QStringList{QStringLiteral("OK")});
    }

    // As a member it is constructed before SetUp() runs, and each test starts with an empty
    // record.
    AlertServicePane alerts;
    ComVantorel_FerloFolder::Ptr inbox, desk;
};

TEST_F(HostileRulesTest, APastedHostileArchiveIsRefusedWithAClearMessage)
{
    for (const Hostile& payload : payloads()) {
        SCOPED_TRACE(payload.name);
        // The record keeps the alerts of earlier payloads, so the count is taken anew: one paste
        // must add exactly one alert.
        const qsizetype before = alerts.service.asked().size();
        tab->rules().pasteData(payload.data);
        EXPECT_EQ(alerts.service.asked().size(), before + 1);
        expectRefusal(ComVantorel_FerloRulePasteboard::pasteErrorTitle(), payload);
        expectNothingChanged();
    }
}

TEST_F(HostileRulesTest, ADroppedHostileArchiveIsRefusedOnEitherList)
{
    for (const Hostile& payload : payloads()) {
        SCOPED_TRACE(payload.name);
        QMimeData mime;
        mime.setData(ComVantorel_FerloRulePasteboard::rulesType, payload.data);
        EXPECT_FALSE(drop(tab->ruleView(), &mime, 0));
        expectRefusal(ComVantorel_FerloRulePasteboard::dropErrorTitle(), payload);
        // Row 1 of the folder list is Desk, so this drop aims at a folder other than the current
        // one.
        EXPECT_FALSE(drop(tab->folderView(), &mime, 1));
        expectRefusal(ComVantorel_FerloRulePasteboard::dropErrorTitle(), payload);
        expectNothingChanged();
    }
}

TEST_F(HostileRulesTest, CopiedRulesStillPasteAndDrop)
{
    const QByteArray copied = tab->rules().copyData();
    ASSERT_FALSE(copied.isEmpty());
    tab->rules().pasteData(copied);
    // The paste lands right after the selected rule and is renamed; the drop below goes to the end
    // of the other folder and keeps the name.
    EXPECT_EQ(namesOf(inbox), (QStringList{"Inbox 1", "Copy of Inbox 1", "Inbox 2"}));
    QMimeData mime;
    mime.setData(ComVantorel_FerloRulePasteboard::rulesType, copied);
    EXPECT_TRUE(drop(tab->folderView(), &mime, 1));
    EXPECT_EQ(namesOf(desk), (QStringList{"Desk 1", "Inbox 1"}));
    EXPECT_TRUE(alerts.service.asked().isEmpty());
}

// Why the rules were refused reaches the user in the user's language, as
// the words around it do.
TEST_F(HostileRulesTest, TheReasonOfARefusalIsTranslated)
{
    ferlotest::RecordingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    const QString context = QStringLiteral("ComVantorel_FerloRulePasteboard");
    const struct {
        const char* name;
        QByteArray data;
        const char* text;
    } cases[] = {
        {"50 MB", QByteArray(qsizetype(50) << 20, 'r'), "the data is %1 MB, more than rules ever take."},
        {"a list of texts", platform::KeyedArchiver::archivedData(platform::Value(platform::Array{"Inbox 1"})),
         "the data holds something other than a list of rules."},
        {"conditions nested 100 deep", deeplyNestedRule(100),
         "the conditions of the rule \"%1\" are nested more than %2 levels deep."},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.name);
        tab->rules().pasteData(refused.data);
        ASSERT_FALSE(alerts.service.asked().isEmpty());
        const QString text = alerts.service.asked().last().request.text;
        const QString source = QString::fromUtf8(refused.text);
        // The translator must be asked for the text with its placeholders still in it; a text with
        // the numbers already filled in would match no translation.
        EXPECT_TRUE(translator.wasAsked(context, source));
        // The translation up to its first placeholder, inside the refusal's words.
        const QString translated = ferlotest::RecordingTranslator::quoted(source).section(QLatin1Char('%'), 0, 0);
        // The alert has its placeholders filled in, so just the part ahead of the first % can be
        // compared. The second case has no % and is compared whole.
        EXPECT_TRUE(text.contains(translated)) << text.toStdString();
        expectNothingChanged();
    }
    // Other tests expect the untranslated words, so the translator must not stay installed.
    QCoreApplication::removeTranslator(&translator);
}
