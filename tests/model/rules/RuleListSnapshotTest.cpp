// A set's rules as a pass reads them once per item: kept between calls, yet
// always the rules the array holds now, though the pane and sets sharing a
// file edit that array in place; a list already handed out stays as it was.

#include "model/rules/RuleSet.h"

#include "platform/core/Value.h"

#include <gtest/gtest.h>

#include <functional>

using platform::Value;

namespace {

ComVantorel_FerloRulePtr rule(const char* name)
{
    return ComVantorel_FerloRule::initWithName(QString::fromLatin1(name));
}

QStringList namesIn(const ComVantorel_FerloRuleListSnapshot::List& list)
{
    QStringList names;
    for (const ComVantorel_FerloRuleListSnapshot::Entry& entry : *list) {
        names.append(entry.rule->name());
        // The element names the very rule, so a context can hold it unboxed.
        EXPECT_EQ(entry.value.toObject(), platform::ObjectPtr(entry.rule));
    }
    return names;
}

TEST(RuleListSnapshot, FollowsEveryInPlaceEditOfTheArray)
{
    const auto a = rule("A");
    const auto b = rule("B");
    const auto c = rule("C");
    struct Case {
        const char* edit;
        std::function<void(platform::Array&)> apply;
        QStringList expected;
    };
    const Case cases[] = {
        {"append", [&](platform::Array& rules) { rules.append(Value(c)); }, {"A", "B", "C"}},
        {"remove", [&](platform::Array& rules) { rules.removeAt(0); }, {"B"}},
        {"replace", [&](platform::Array& rules) { rules.replace(1, Value(c)); }, {"A", "C"}},
        {"swap", [&](platform::Array& rules) {
             rules.replace(0, Value(b));
             rules.replace(1, Value(a));
         }, {"B", "A"}},
        {"same rule boxed again", [&](platform::Array& rules) { rules.replace(0, Value(a)); }, {"A", "B"}},
        {"not a rule", [&](platform::Array& rules) { rules.insert(1, Value(QStringLiteral("note"))); }, {"A", "B"}},
        {"clear", [&](platform::Array& rules) { rules.clear(); }, {}},
    };
    for (const Case& edit : cases) {
        SCOPED_TRACE(edit.edit);
        ComVantorel_FerloRuleSet set;
        set.setRules(platform::Array{Value(a), Value(b)});
        const auto before = set.ruleSnapshot();
        ASSERT_EQ(namesIn(before), (QStringList{"A", "B"}));
        EXPECT_EQ(set.ruleSnapshot(), before) << "an unchanged array is not read again";

        platform::Array shared = set.rules();
        edit.apply(shared);

        EXPECT_EQ(namesIn(set.ruleSnapshot()), edit.expected);
        EXPECT_EQ(namesIn(before), (QStringList{"A", "B"})) << "a list handed out stays as it was";
        EXPECT_EQ(namesIn(set.ruleSnapshot()), namesIn([&] {
                      // What the plain list answers, for comparison.
                      auto list = std::make_shared<std::vector<ComVantorel_FerloRuleListSnapshot::Entry>>();
                      for (const auto& r : set.ruleList())
                          list->push_back({r, Value(r)});
                      return ComVantorel_FerloRuleListSnapshot::List(list);
                  }()));
    }
}

TEST(RuleListSnapshot, ANewArrayIsReadAfresh)
{
    ComVantorel_FerloRuleSet set;
    const auto a = rule("A");
    set.setRules(platform::Array{Value(a)});
    ASSERT_EQ(namesIn(set.ruleSnapshot()), (QStringList{"A"}));
    set.setRules(platform::Array{Value(rule("X")), Value(rule("Y"))});
    EXPECT_EQ(namesIn(set.ruleSnapshot()), (QStringList{"X", "Y"}));

    // A copied set answers its own rules, not what the original kept.
    ComVantorel_FerloRuleSet copy(set);
    copy.setRules(platform::Array{Value(a)});
    EXPECT_EQ(namesIn(copy.ruleSnapshot()), (QStringList{"A"}));
    EXPECT_EQ(namesIn(set.ruleSnapshot()), (QStringList{"X", "Y"}));
}

} // namespace
