/*
 * Brings the conditions and actions of a rule set's rules from older stored forms to newer ones,
 * one step per method. Shared walkers go through the convertible rules, hand comparisons, actions
 * or pattern tokens to a step's lambda, and put what it returns back into the rule; a null
 * condition or token means "keep the old one". Steps build on each other's output: "fileType"
 * becomes "contentTypes" and then "typeObject", "extension" becomes "displayExtension" and then
 * "displayExtensions", and "size" must be "sizeObject" before its value can be converted. Run in
 * another order, they would leave conditions half converted.
 */
#include "model/rules/RuleConversion.h"

#include "model/actions/Action.h"
#include "model/actions/AddFinderCommentAction.h"
#include "model/actions/AddKeywordsAction.h"
#include "model/actions/AddOpenMetaTagsAction.h"
#include "model/actions/AddTagsAction.h"
#include "model/actions/PhotosAction.h"
#include "model/actions/RemoveTagsAction.h"
#include "model/files/Common.h"
#include "model/actions/iTunesAction.h"
#include "model/rules/CompoundPredicate.h"
#include "model/rules/Operator.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/RuleSet.h"
#include "model/rules/Selectors.h"
#include "model/scripts/OSAScript.h"
#include "model/tokens/CounterFormatToken.h"
#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Pattern.h"

#include "pemmet/FileAlias.h"
#include "pemmet/Logging.h"
#include "pemmet/MediaContainerSpecifier.h"
#include "pemmet/SecureSelector.h"

#include "platform/predicates/CompoundPredicate.h"
#include "platform/predicates/Expression.h"
#include "platform/predicates/ValuePredicate.h"

#include <QRegularExpression>

using platform::ComparisonPredicate;
using platform::CompoundPredicate;
using platform::Expression;
using platform::PredicatePtr;
using Op = ComVantorel_FerloOperator;
using Target = ComVantorel_FerloCompoundPredicate;
using ActionPtr = ComVantorel_FerloRule::ActionPtr;
using Rewritten = ComVantorel_FerloRuleConversion::Rewritten;

namespace {

// What older token archives stored for "the whole list".
constexpr qint64 oldWholeList = -2;

// ------------------------------------------------------------ comparisons

// The value side as a rebuilt comparison takes it: the constant itself, or
// the expression (a key path stays a key path).
platform::Value valueOf(const ComparisonPredicate& comparison)
{
    const platform::ExpressionPtr& right = comparison.rightExpression();
    // A comparison without a right side gives a null value, which
    // convertDateValuesAndEmptyConditions() relies on to recognise an empty condition.
    if (!right)
        return {};
    if (right->expressionType() == Expression::ConstantValue)
        return right->constantValue();
    return platform::Value(std::static_pointer_cast<platform::Object>(right));
}

// Gives a null string when the left side is missing or is not a plain key path, so the steps can
// compare the result with a name directly and pass over computed attributes.
QString keyPathOf(const ComparisonPredicate& comparison)
{
    const platform::ExpressionPtr& left = comparison.leftExpression();
    return left && left->expressionType() == Expression::KeyPath ? left->keyPath() : QString();
}

// Tells a literal text from an expression or another kind of constant; the steps that cut or
// unescape the text must not touch those.
bool hasStringConstant(const ComparisonPredicate& comparison)
{
    const platform::ExpressionPtr& right = comparison.rightExpression();
    return right && right->expressionType() == Expression::ConstantValue && right->constantValue().isString();
}

Op operatorOf(const ComparisonPredicate& comparison)
{
    return *ferloOperator(comparison);
}

// Whether every comparison of `node` may run. A rebuilt node is made in
// code and so runs: one that would send a selector outside the rule
// vocabulary is not rebuilt, and its decoded original stays disabled.
bool sendsOnlySecureSelectors(const PredicatePtr& node)
{
    // The walk covers compounds too, because building one condition can yield more than one node.
    // Compounds themselves pass; the first comparison whose selector is refused ends the walk.
    bool secure = true;
    node->pemmetEnumerateSubpredicatesUsingBlock([&](const platform::Predicate& part, bool* stop) {
        const auto* comparison = dynamic_cast<const ComparisonPredicate*>(&part);
        if (comparison && !PemmetIsSecureSelector(comparison->customSelector())) {
            secure = false;
            *stop = true;
        }
    });
    return secure;
}

// Null in two cases: the condition could not be made, which is logged, or it would send a selector
// outside the vocabulary, which is not. The walkers answer null by keeping the old condition, so a
// failed conversion never removes one from its rule.
PredicatePtr rebuild(const platform::Value& attribute, const Op& op, const platform::Value& value)
{
    platform::Error error;
    PredicatePtr made = ferloPredicateWithAttribute(attribute, op, value, &error);
    if (!made)
        PemmetLog(QStringLiteral("Could not convert a condition: %1").arg(error.description));
    return made && sendsOnlySecureSelectors(made) ? made : nullptr;
}

// Keeps the left side but not the old operator: the new one has the direct modifier, whatever
// modifier (any, all) the comparison had before.
PredicatePtr withSelector(const ComparisonPredicate& comparison, const QString& selector, const platform::Value& value)
{
    return rebuild(ferloAttribute(comparison), Op(Op::customSelector, Op::direct, selector), value);
}

// The pointer is borrowed from `node` and is good only as long as that node is held. A null node
// gives null.
const CompoundPredicate* compoundOf(const PredicatePtr& node)
{
    return dynamic_cast<const CompoundPredicate*>(node.get());
}

bool isNegation(const PredicatePtr& node)
{
    const CompoundPredicate* compound = compoundOf(node);
    return compound && compound->compoundPredicateType() == CompoundPredicate::Not;
}

// A NOT of the same class (and target) as `original` over `inner`.
PredicatePtr negationLike(const PredicatePtr& original, PredicatePtr inner)
{
    if (const auto* targeted = dynamic_cast<const Target*>(original.get()))
        return Target::make(CompoundPredicate::Not, targeted->predicateTarget(), {std::move(inner)});
    return CompoundPredicate::notPredicateWithSubpredicate(std::move(inner));
}

// A null node does not rank, so callers need not check first.
bool ranks(const PredicatePtr& node)
{
    return node && ferloDoesComputeRank(*node);
}

// ------------------------------------------------------------ actions

// An action of a kind this system no longer runs: the editor is told
// (`note`) that the conversion removed one.
template <typename Kind>
bool isRetiredKind(const ActionPtr& action, void (*note)())
{
    // The cast also accepts classes derived from Kind. On true the callers return an empty list,
    // which makes rewriteActions() take the action out of the rule.
    if (!dynamic_cast<const Kind*>(action.get()))
        return false;
    note();
    return true;
}

// The change is made in the dictionary handed in and nothing is returned, so this counts on
// action->options() sharing its contents with the action.
void renameOption(platform::Dictionary options, const QString& old, const QString& current)
{
    // Without the old name nothing is touched, so the same rename can be asked for in several
    // steps: "BringFront" is renamed both in renameActionOptions() and in
    // convertTokensAndMediaActions().
    if (!options.contains(old))
        return;
    options.setValue(current, options.value(old));
    options.remove(old);
}

// ------------------------------------------------------------ tokens

platform::Array rewrittenPattern(const platform::Array& pattern,
                                 const std::function<platform::ObjectPtr(const platform::ObjectPtr&)>& rewrite)
{
    platform::Array result;
    // An element without an object, or one for which `rewrite` gives null, goes over as it is, so
    // the pattern keeps its order and length. `rewrite` may also change a token in place and still
    // return null.
    for (const platform::Value& element : pattern) {
        const platform::ObjectPtr object = element.toObject();
        const platform::ObjectPtr replaced = object ? rewrite(object) : nullptr;
        result.append(replaced ? platform::Value(replaced) : element);
    }
    return result;
}

// How a token shows its value, carried over to the token that replaces it.
void carryFormatOptions(const ComVantorel_FerloFormatToken& from, ComVantorel_FerloFormatToken& to)
{
    to.setStringCase(from.stringCase());
    to.setListSelection(from.listSelection());
    to.setIntegerDigits(from.integerDigits());
    to.setTextReplacements(from.textReplacements());
    to.setValueAdjustment(from.valueAdjustment());
}

// The same, and what the token reads and shows, where the old token says
// anything (texts not archived come from the new class's own token).
void carryFormatting(const ComVantorel_FerloFormatToken& from, ComVantorel_FerloFormatToken& to)
{
    const auto carry = [](const QString& text, auto&& set) {
        if (!text.isEmpty())
            set(text);
    };
    carry(from.valueKey(), [&](const QString& text) { to.setValueKey(text); });
    carry(from.ownDisplayValue(), [&](const QString& text) { to.setDisplayValue(text); });
    carry(from.formattedValue(), [&](const QString& text) { to.setFormattedValue(text); });
    carry(from.helpText(), [&](const QString& text) { to.setHelpText(text); });
    carryFormatOptions(from, to);
}

// Format tokens among `attributes` that meant "the whole list" by -2.
void widenOldListSelections(const platform::Array& attributes)
{
    // The tokens are changed in place, so whatever holds them sees the new selection and the
    // script around them need not be rebuilt. Attributes that are not format tokens are passed
    // over.
    for (const platform::Value& attribute : attributes)
        if (const auto token = attribute.as<ComVantorel_FerloFormatToken>())
            if (token->listSelection() == oldWholeList)
                token->setListSelection(ComVantorel_FerloFormatToken::wholeList);
}

// The value of a script condition as an OSA script, or null (logged) for
// a value of no known kind; a value that already is a script stays.
platform::Value scriptValue(const platform::Value& value)
{
    // Only raw data and a file alias are turned into a script here; the caller tests for a ready
    // script before it calls.
    if (value.isData())
        return platform::Value(std::static_pointer_cast<platform::Object>(
            ComVantorel_FerloOSAScript::scriptWithData(value.toData())));
    if (const auto alias = value.as<ComVantorel_PemmetFileAlias>())
        return platform::Value(std::static_pointer_cast<platform::Object>(ComVantorel_FerloOSAScript::scriptWithAlias(alias)));
    PemmetLog(QStringLiteral("Error converting unknown condition AppleScript storage type: %1").arg(value.description()));
    return {};
}

} // namespace

// ------------------------------------------------------------ walking

std::vector<ComVantorel_FerloRulePtr> ComVantorel_FerloRuleConversion::convertibleRules() const
{
    // Rules kept as stored have no conditions or actions to convert and are written back as they
    // were read, so they are left out. Each walk asks for this list anew, which matters after
    // copyRules(): pointers fetched before it still lead to the replaced rules.
    std::vector<ComVantorel_FerloRulePtr> rules;
    for (const ComVantorel_FerloRulePtr& rule : set_.ruleList())
        if (!rule->isKeptAsStored())
            rules.push_back(rule);
    return rules;
}

// Reaches a rule's top-level comparisons and those directly under a top-level NOT, which are
// rewritten with `negated` true. Comparisons inside other groups are not visited; rewriteTree() is
// the walker for those.
void ComVantorel_FerloRuleConversion::rewriteTopLevel(const TopLevelRewrite& rewrite)
{
    for (const ComVantorel_FerloRulePtr& rule : convertibleRules()) {
        platform::Array criteria;
        bool changed = false;
        for (const PredicatePtr& condition : rule->criteriaList()) {
            PredicatePtr result = condition;
            if (const auto* comparison = dynamic_cast<const ComparisonPredicate*>(condition.get())) {
                if (PredicatePtr node = rewrite(*comparison, false).node)
                    result = node;
            } else if (isNegation(condition) && !compoundOf(condition)->subpredicates().empty()) {
                // The check for an empty list above is what allows back() here. A NOT over another
                // group is not looked into, as the cast then gives null.
                const PredicatePtr& inner = compoundOf(condition)->subpredicates().back();
                if (const auto* comparison = dynamic_cast<const ComparisonPredicate*>(inner.get())) {
                    const Rewritten rewritten = rewrite(*comparison, true);
                    // The NOT is put back around the new node unless the rewrite has taken the
                    // negation into the operator. Example: NOT (name like "a") may come back as
                    // name != "a" with dropsNegation set, and a NOT kept around that would turn
                    // its meaning round.
                    if (rewritten.node)
                        result = rewritten.dropsNegation ? rewritten.node : negationLike(condition, rewritten.node);
                }
            }
            // The formatted texts are built only when they will be logged, since this runs for
            // each condition of each rule.
            if (result != condition && logsRewrites_ && pemmetDebugOn()) {
                PemmetLog(QStringLiteral("DEBUG: Original predicate: %1").arg(condition->predicateFormat()));
                PemmetLog(QStringLiteral("DEBUG: Converted predicate: %1").arg(result->predicateFormat()));
            }
            // Compared by identity, not by content: a rebuilt node counts as a change even if it
            // reads the same as the old one.
            changed = changed || result != condition;
            criteria.append(platform::Value(std::static_pointer_cast<platform::Object>(result)));
        }
        // setCriteria() drops the rule's combined condition, search text and cached validity, so a
        // rule in which nothing was rewritten is spared that.
        if (changed)
            rule->setCriteria(criteria);
    }
}

// Visits comparisons at every depth. Groups go back to ferloConvertUsingBlock() as they are, and
// so does a comparison for which `rewrite` gives null.
void ComVantorel_FerloRuleConversion::rewriteTree(const TreeRewrite& rewrite)
{
    for (const ComVantorel_FerloRulePtr& rule : convertibleRules()) {
        platform::Array criteria;
        for (const PredicatePtr& condition : rule->criteriaList()) {
            PredicatePtr result = ferloConvertUsingBlock(condition, [&](const PredicatePtr& node, quint64) {
                const auto* comparison = dynamic_cast<const ComparisonPredicate*>(node.get());
                if (!comparison)
                    return node;
                PredicatePtr converted = rewrite(*comparison);
                return converted ? converted : node;
            });
            if (result)
                criteria.append(platform::Value(std::static_pointer_cast<platform::Object>(result)));
        }
        // Set even when nothing was converted, unlike in rewriteTopLevel(), so each such pass
        // drops what the rule had cached from its conditions.
        rule->setCriteria(criteria);
    }
}

// What `rewrite` returns decides the action's fate: the same action alone keeps it, an empty list
// removes it, and other actions take its place in the order given.
void ComVantorel_FerloRuleConversion::rewriteActions(const ActionRewrite& rewrite)
{
    for (const ComVantorel_FerloRulePtr& rule : convertibleRules()) {
        std::vector<ActionPtr> actions = rule->actionList();
        bool changed = false;
        // Goes from the end so that a replacement of another length does not shift the places
        // still to be visited, and inserted actions are not rewritten again. With [A, B, C] and B
        // becoming {R, B}, index 1 makes it [A, R, B, C] and index 0 is still A.
        for (std::size_t i = actions.size(); i-- > 0;) {
            std::vector<ActionPtr> replacement = rewrite(actions[i]);
            // Identity again: an action that `rewrite` edited in place and handed back counts as
            // unchanged, and the rule's list is not set for it.
            if (replacement.size() == 1 && replacement.front() == actions[i])
                continue;
            changed = true;
            actions.erase(actions.begin() + qsizetype(i));
            actions.insert(actions.begin() + qsizetype(i), replacement.begin(), replacement.end());
        }
        if (!changed)
            continue;
        platform::Array list;
        for (const ActionPtr& action : actions)
            list.append(platform::Value(std::static_pointer_cast<platform::Object>(action)));
        // Goes through setActions() rather than editing the rule's list, because that also points
        // newly made actions at this rule.
        rule->setActions(list);
    }
}

void ComVantorel_FerloRuleConversion::rewritePatternTokens(
    const std::function<platform::ObjectPtr(const platform::ObjectPtr& token)>& rewrite)
{
    // The pattern is swapped inside the action and the action itself returned, so the rule keeps
    // its list. Actions without patterns, or whose parameter is not a list, are left alone.
    rewriteActions([&](const ActionPtr& action) {
        const platform::Value parameter = action->parameter();
        if (action->usesPatterns() && parameter.isArray())
            action->setParameter(rewrittenPattern(parameter.toArray(), rewrite));
        return std::vector<ActionPtr>{action};
    });
}

// ------------------------------------------------------------ steps

void ComVantorel_FerloRuleConversion::renameOldSelectors()
{
    // Only the selector's name changes; attribute and value go over as they were. An empty result,
    // as for all other selectors, leaves the condition in place.
    rewriteTopLevel([](const ComparisonPredicate& c, bool) -> Rewritten {
        if (c.customSelector() == QLatin1String("isInTheLast:"))
            return {withSelector(c, ComVantorel_FerloSelectors::isInTheLast, valueOf(c))};
        if (c.customSelector() == QLatin1String("containsObjectThatContainsDomain:"))
            return {withSelector(c, QStringLiteral("ferloContainsObjectThatContainsDomain:"), valueOf(c))};
        return {};
    });
}

// Two rewrites in one pass, the second also acting on what the first made: fileType ==
// "NSFileTypeDirectory" first becomes ANY contentTypes == "public.folder" and then, as its value
// is a string, ANY contentTypes like "public.folder".
void ComVantorel_FerloRuleConversion::convertFileTypesAndEquality()
{
    rewriteTopLevel([](const ComparisonPredicate& c, bool negated) -> Rewritten {
        platform::Value attribute = ferloAttribute(c);
        platform::Value value = valueOf(c);
        Op op = operatorOf(c);
        bool changed = false;
        if (keyPathOf(c) == QLatin1String("fileType")) {
            static const QHash<QString, QString> types = {
                {QStringLiteral("NSFileTypeDirectory"), QStringLiteral("public.folder")},
                {QStringLiteral("NSFileTypeRegular"), QStringLiteral("public.content")},
                {QStringLiteral("NSFileTypeSymbolicLink"), QStringLiteral("com.apple.alias-file")},
            };
            // A file type outside the table, or a value that is not a string, leaves the whole
            // condition as it was, its equality included.
            const auto found = types.constFind(value.toString());
            if (!value.isString() || found == types.constEnd())
                return {};
            attribute = QStringLiteral("contentTypes");
            value = *found;
            // The new attribute can hold several types for one file, so one match among them has
            // to be enough.
            op.setModifier(Op::any);
            changed = true;
        }
        if (value.isString()) {
            if (op.operatorType() == Op::equalTo) {
                op.setOperatorType(Op::like);
                changed = true;
            } else if (op.operatorType() == Op::notEqualTo) {
                // "Not equal" is put as a negated "like". With a list the modifier has to follow:
                // ALL x != "a" says that no element is "a", which is NOT (ANY x like "a"), while
                // NOT (ALL x like "a") would already hold when a single element differs.
                op.setOperatorType(Op::like);
                op.setNegated(true);
                if (op.modifier() == Op::all)
                    op.setModifier(Op::any);
                changed = true;
            } else if (negated && op.operatorType() == Op::like && op.modifier() == Op::all) {
                // Under a NOT, ALL is turned into ANY, so the condition then holds when no element
                // matches, rather than as soon as one does not.
                op.setModifier(Op::any);
                changed = true;
            }
        }
        // With nothing changed the result is null, and the original node stays instead of an equal
        // rebuilt one.
        return {changed ? rebuild(attribute, op, value) : nullptr};
    });
}

void ComVantorel_FerloRuleConversion::convertWildcardLikeToContains()
{
    // Has to run before convertLikeToEqual(), which takes over any direct "like" with a literal
    // text and would leave no wildcard condition to be recognised here.
    rewriteTopLevel([](const ComparisonPredicate& c, bool) -> Rewritten {
        const QString text = valueOf(c).toString();
        // At least two characters are needed, because in a lone "*" the same asterisk would count
        // as both the first and the last.
        if (c.predicateOperatorType() != ComparisonPredicate::Like || c.comparisonPredicateModifier() != ComparisonPredicate::Direct
            || !hasStringConstant(c) || text.size() < 2 || !text.startsWith(QLatin1Char('*')) || !text.endsWith(QLatin1Char('*')))
            return {};
        // Cuts one asterisk from each end: "*abc*" has 5 characters, so mid(1, 3) gives "abc".
        // Further asterisks inside the text stay.
        return {withSelector(c, QStringLiteral("ferloContainsObject:"), text.mid(1, text.size() - 2))};
    });
}

void ComVantorel_FerloRuleConversion::convertSizeAndTypeKeyPaths()
{
    rewriteTopLevel([](const ComparisonPredicate& c, bool) -> Rewritten {
        if (keyPathOf(c) == QLatin1String("size"))
            return {rebuild(QStringLiteral("sizeObject"), operatorOf(c), valueOf(c))};
        // The comparison's own operator and modifier are replaced by isType:, so only a NOT around
        // the comparison survives, put back by rewriteTopLevel(). This also picks up the
        // "contentTypes" conditions that convertFileTypesAndEquality() makes.
        if (keyPathOf(c) == QLatin1String("contentTypes"))
            return {rebuild(QStringLiteral("typeObject"), Op(Op::customSelector, Op::direct, QStringLiteral("isType:")),
                            valueOf(c))};
        return {};
    });
}

void ComVantorel_FerloRuleConversion::copyPatternParameters()
{
    // Gives each pattern action a list and tokens of its own. Later steps change tokens in place,
    // such as their list selection, and with a shared token that would show in another action as
    // well.
    rewriteActions([](const ActionPtr& action) {
        const platform::Value parameter = action->parameter();
        if (action->usesPatterns() && parameter.isArray())
            action->setParameter(parameter.toArray().deepCopy());
        return std::vector<ActionPtr>{action};
    });
}

void ComVantorel_FerloRuleConversion::copyRules()
{
    // The copies are put into this array and it is not handed back to the set, so the step counts
    // on rules() giving the set's own list.
    platform::Array rules = set_.rules();
    for (qsizetype i = 0; i < rules.count(); ++i) {
        const auto rule = rules.at(i).as<ComVantorel_FerloRule>();
        if (!rule || rule->isKeptAsStored())
            continue;
        auto copy = std::static_pointer_cast<ComVantorel_FerloRule>(rule->copy());
        // The identifier keys the rule's switch and the files' records: a
        // copy made only to part it from shared values keeps it.
        copy->setIdentifier(rule->identifier());
        // Replaces at the same index, so the order and number of rules stay and the loop's bounds
        // hold.
        rules.replace(i, platform::Value(std::static_pointer_cast<platform::Object>(copy)));
    }
}

void ComVantorel_FerloRuleConversion::convertKeywordsAndComments()
{
    rewriteTopLevel([](const ComparisonPredicate& c, bool) -> Rewritten {
        // The operator and value stay; only the attribute moves to the Spotlight name, prefixed
        // the way filename tokens prefix such attributes.
        if (keyPathOf(c) != QLatin1String("keywords"))
            return {};
        const QString attribute = ComVantorel_FerloFilenameFormatToken::spotlightPrefix + QStringLiteral("kMDItemKeywords");
        return {rebuild(attribute, operatorOf(c), valueOf(c))};
    });
    rewriteActions([](const ActionPtr& action) -> std::vector<ActionPtr> {
        // The empty list takes the action out of the rule; the note has been made by then.
        if (isRetiredKind<ComVantorel_FerloAddKeywordsAction>(action, &ComVantorel_FerloRuleSet::noteFoundKeywordActions))
            return {};
        const platform::Value parameter = action->parameter();
        if (dynamic_cast<const ComVantorel_FerloAddFinderCommentAction*>(action.get()) && parameter.isString()) {
            // A plain text becomes a pattern. When replacing, it is the text alone; otherwise the
            // present comment comes first, so "done" becomes the finderComment token followed by "
            // done". A parameter that is already a list is not a string and is not wrapped a
            // second time.
            if (action->options().value(ComVantorel_FerloAction::replaceExistingKey).toBool())
                action->setParameter(platform::Array{parameter});
            else
                action->setParameter(platform::Array{
                    platform::Value(std::static_pointer_cast<platform::Object>(
                        ComVantorel_FerloFilenameFormatToken::initWithName(QStringLiteral("finderComment")))),
                    platform::Value(QStringLiteral(" ") + parameter.toString())});
        }
        return {action};
    });
}

void ComVantorel_FerloRuleConversion::convertLikeToEqual()
{
    rewriteTopLevel([](const ComparisonPredicate& c, bool negated) -> Rewritten {
        if (c.predicateOperatorType() != ComparisonPredicate::Like || c.comparisonPredicateModifier() != ComparisonPredicate::Direct
            || !hasStringConstant(c))
            return {};
        QString text = valueOf(c).toString();
        // In a "like" text \* stands for a literal asterisk, but equality knows no escapes, so
        // "50\*" has to become "50*" to match the same name.
        text.replace(QStringLiteral("\\*"), QStringLiteral("*"));
        // The negation moves into the operator, and returning `negated` as the second field tells
        // rewriteTopLevel() to drop the NOT. Should the rebuild fail, the node is null and the
        // original stays with its NOT.
        const Op op(negated ? Op::notEqualTo : Op::equalTo, Op::direct);
        return {rebuild(ferloAttribute(c), op, text), negated};
    });
}

void ComVantorel_FerloRuleConversion::convertDisplayNames()
{
    // Applies at every depth, and leaves attributes outside the table alone.
    rewriteTree([](const ComparisonPredicate& c) -> PredicatePtr {
        static const QHash<QString, QString> names = {
            {QStringLiteral("basename"), QStringLiteral("displayBasename")},
            {QStringLiteral("name"), QStringLiteral("displayName")},
            {QStringLiteral("extension"), QStringLiteral("displayExtension")},
        };
        const auto found = names.constFind(keyPathOf(c));
        if (found == names.constEnd())
            return nullptr;
        platform::Value value = valueOf(c);
        if (value.isString()) {
            // Names on disk hold a colon where the name shown to the user has a slash, so texts
            // written for the old attributes are respelled for the display ones.
            value = value.toString().replace(QLatin1Char(':'), QLatin1Char('/'));
        } else if (c.customSelector() == ComVantorel_FerloSelectors::matchesPattern && value.isArray()) {
            // Only the literal texts of the pattern are respelled; its tokens go over as they are.
            // A new list is filled, so the old condition's value is not altered.
            platform::Array elements;
            for (const platform::Value& element : value.toArray())
                elements.append(element.isString() ? platform::Value(element.toString().replace(QLatin1Char(':'), QLatin1Char('/')))
                                                    : element);
            value = elements;
        }
        return rebuild(*found, operatorOf(c), value);
    });
}

void ComVantorel_FerloRuleConversion::renameActionOptions()
{
    static const QList<std::pair<QString, QString>> renames = {
        {QStringLiteral("Throw Away Dupes"), QStringLiteral("throwAwayDupes")},
        {QStringLiteral("Replace Existing"), QStringLiteral("replaceExisting")},
        {QStringLiteral("Make Sticky"), QStringLiteral("makeSticky")},
        {QStringLiteral("BringFront"), QStringLiteral("bringFront")},
    };
    // The options are changed inside the action and the same action is returned, so no rule gets a
    // new action list from this step.
    rewriteActions([](const ActionPtr& action) {
        for (const auto& [old, current] : renames)
            renameOption(action->options(), old, current);
        return std::vector<ActionPtr>{action};
    });
}

void ComVantorel_FerloRuleConversion::convertSourcesAndLike()
{
    // Needs an asterisk at both ends: "*example*" captures "example", while a single "*" does not
    // match and falls through to plain equality.
    static const QRegularExpression wildcarded(QStringLiteral("^\\*(.*)\\*$"));
    rewriteTree([](const ComparisonPredicate& c) -> PredicatePtr {
        if (c.predicateOperatorType() != ComparisonPredicate::Like)
            return nullptr;
        const platform::Value value = valueOf(c);
        if (keyPathOf(c) == QLatin1String("sources") && value.isString()) {
            const QRegularExpressionMatch match = wildcarded.match(value.toString());
            if (match.hasMatch())
                return withSelector(c, QStringLiteral("ferloContainsObjectThatContainsObject:"), match.captured(1));
        }
        // Only the operator type is replaced, so a modifier such as ANY is kept. Unlike
        // convertLikeToEqual(), this reaches comparisons at every depth, leaves a NOT where it is
        // and does not unescape the text.
        Op op = operatorOf(c);
        op.setOperatorType(Op::equalTo);
        return rebuild(ferloAttribute(c), op, value);
    });
}

void ComVantorel_FerloRuleConversion::convertDateValuesAndEmptyConditions()
{
    rewriteTree([](const ComparisonPredicate& c) -> PredicatePtr {
        const platform::Value attribute = ferloAttribute(c);
        const platform::Value value = valueOf(c);
        // A condition with neither attribute nor value becomes one that is always true: it has no
        // effect among conditions that must all hold, but satisfies a group of which any one is
        // enough.
        if (attribute.isNull() && value.isNull())
            return platform::ValuePredicate::predicateWithValue(true);
        // The text names another attribute of the file, so it is made into a key path:
        // "dateCreated" is then read from the file instead of being compared as a word. A value
        // that is a key path already is no string and is passed over.
        if (attribute.isString() && attribute.toString().startsWith(QLatin1String("date")) && value.isString())
            return rebuild(attribute, operatorOf(c),
                           platform::Value(std::static_pointer_cast<platform::Object>(
                               Expression::expressionForKeyPath(value.toString()))));
        return nullptr;
    });
}

void ComVantorel_FerloRuleConversion::convertTargetsAndListOperators()
{
    for (const ComVantorel_FerloRulePtr& rule : convertibleRules()) {
        // A rule with another target gets its conditions gathered into one group that carries that
        // target, while the rule itself goes back to testing the file. Once done, the rule is
        // skipped here.
        if (rule->predicateTarget() == Target::file)
            continue;
        // The list and type are read before the rule is changed, as the group is built from them.
        std::vector<PredicatePtr> old = rule->criteriaList();
        const quint64 type = rule->predicateType();
        PredicatePtr group = type == CompoundPredicate::Not
            ? Target::make(CompoundPredicate::Not, rule->predicateTarget(),
                           {CompoundPredicate::orPredicateWithSubpredicates(std::move(old))})
            : Target::make(CompoundPredicate::Type(type), rule->predicateTarget(), std::move(old));
        rule->setPredicateTarget(Target::file);
        rule->setCriteria(platform::Array{platform::Value(std::static_pointer_cast<platform::Object>(group))});
    }
    rewriteTree([](const ComparisonPredicate& c) -> PredicatePtr {
        platform::Value attribute = ferloAttribute(c);
        Op op = operatorOf(c);
        bool changed = false;
        // The new attribute is a list, which is why the operators below are turned into their list
        // forms. The switch is not limited to extensions, though: it changes these operators for
        // every attribute.
        if (keyPathOf(c) == QLatin1String("displayExtension")) {
            attribute = QStringLiteral("displayExtensions");
            changed = true;
        }
        switch (op.operatorType()) {
        case Op::equalTo:
        case Op::beginsWith:
        case Op::endsWith: op.setModifier(Op::any); changed = true; break;
        case Op::notEqualTo:
            // With a list, ANY x != "gz" would hold for a file whose extensions are "gz" and
            // "tar.gz", since one of them differs. NOT (ANY x == "gz") is false for it, as "is
            // not" should be.
            op.setOperatorType(Op::equalTo);
            op.setModifier(Op::any);
            op.setNegated(true);
            changed = true;
            break;
        case Op::customSelector:
            // These two selectors test a single value; each is exchanged for the one that looks
            // through a list's elements.
            if (op.operatorSelector() == QLatin1String("ferloContainsObject:")) {
                op.setOperatorSelector(QStringLiteral("ferloContainsObjectThatContainsObject:"));
                changed = true;
            } else if (op.operatorSelector() == ComVantorel_FerloSelectors::matchesPattern) {
                op.setOperatorSelector(ComVantorel_FerloSelectors::containsObjectThatMatchesPattern);
                changed = true;
            }
            break;
        default: break;
        }
        return changed ? rebuild(attribute, op, valueOf(c)) : nullptr;
    });
    // Match tokens in action patterns give way to the token they offer for formatting; one that
    // offers none stays.
    rewritePatternTokens([](const platform::ObjectPtr& token) -> platform::ObjectPtr {
        const auto* match = dynamic_cast<const ComVantorel_FerloMatchToken*>(token.get());
        if (!match)
            return nullptr;
        const std::shared_ptr<ComVantorel_FerloFormatToken> formatting = match->tokenForFormatting();
        if (!formatting)
            return nullptr;
        // The alternate format index is not among what carryFormatOptions() copies, so it is
        // carried over separately.
        formatting->setAlternateFormatIndex(match->alternateFormatIndex());
        carryFormatOptions(*match, *formatting);
        return formatting;
    });
}

void ComVantorel_FerloRuleConversion::splitReplacingTags()
{
    rewriteActions([](const ActionPtr& action) -> std::vector<ActionPtr> {
        if (!dynamic_cast<const ComVantorel_FerloAddTagsAction*>(action.get())
            || !action->options().value(ComVantorel_FerloAction::replaceExistingKey).toBool())
            return {action};
        // Taken out of the action itself, so a second run finds no replacing action to split
        // again.
        action->options().remove(ComVantorel_FerloAction::replaceExistingKey);
        auto removeAll = std::make_shared<ComVantorel_FerloRemoveTagsAction>();
        removeAll->setParameter(platform::Array{platform::Value()});
        // The removal has to come first, as actions run in order: after the adding action it would
        // act on the tags just added.
        return {removeAll, action};
    });
}

void ComVantorel_FerloRuleConversion::convertScriptsAndFixCustomTokens()
{
    rewriteTree([](const ComparisonPredicate& c) -> PredicatePtr {
        if (c.customSelector() != QLatin1String("passesAppleScript:"))
            return nullptr;
        const platform::Value value = valueOf(c);
        // A value that is a script already is left alone, so the step can be repeated without
        // building new scripts.
        if (value.as<ComVantorel_FerloOSAScript>())
            return nullptr;
        const platform::Value script = scriptValue(value);
        // A value of unknown kind has been logged by scriptValue(); the condition then stays with
        // its old value.
        return script.isNull() ? nullptr : rebuild(ferloAttribute(c), operatorOf(c), script);
    });
    // A separate loop after the tree pass, so the tokens are fixed against the conditions that
    // pass has set.
    for (const ComVantorel_FerloRulePtr& rule : convertibleRules())
        rule->fixCustomMatchTokens();
}

void ComVantorel_FerloRuleConversion::convertTokensAndMediaActions()
{
    rewritePatternTokens([](const platform::ObjectPtr& token) -> platform::ObjectPtr {
        auto* filename = dynamic_cast<ComVantorel_FerloFilenameFormatToken*>(token.get());
        if (!filename)
            return nullptr;
        // Done before the counter is made, so that the copy takes over the widened selection. For
        // other filename tokens this change in place is all that happens, as null keeps them in
        // the pattern.
        if (filename->listSelection() == oldWholeList)
            filename->setListSelection(ComVantorel_FerloFormatToken::wholeList);
        // A general filename token named "counter" is exchanged for one of the counter's own
        // class; a token that has that class already is left, with its settings.
        if (filename->name() != QLatin1String("counter")
            || dynamic_cast<const ComVantorel_FerloCounterFormatToken*>(filename))
            return nullptr;
        auto counter = ComVantorel_FerloCounterFormatToken::initWithName(filename->name(), filename->ownDisplayValue());
        carryFormatting(*filename, *counter);
        return counter;
    });
    rewriteActions([](const ActionPtr& action) -> std::vector<ActionPtr> {
        if (isRetiredKind<ComVantorel_FerloAddOpenMetaTagsAction>(action, &ComVantorel_FerloRuleSet::noteFoundOpenMetaActions))
            return {};
        const platform::Value parameter = action->parameter();
        if (dynamic_cast<const ComVantorel_FerloiTunesAction*>(action.get()) && parameter.isString()) {
            // No media library on this system holds playlists to find.
            if (parameter.toString() != QLatin1String("Library"))
                PemmetLog(QStringLiteral("Could not find iTunes playlist %1 during rule conversion.").arg(parameter.toString()));
            // The text goes in as the specifier's second argument here and as the first for the
            // Photos action below, the other being a null string. A parameter that is no longer a
            // string is not wrapped again.
            action->setParameter(platform::Value(std::static_pointer_cast<platform::Object>(
                std::make_shared<ComVantorel_PemmetMediaContainerSpecifier>(QString(), parameter.toString()))));
        } else if (dynamic_cast<const ComVantorel_FerloPhotosAction*>(action.get()) && parameter.isString()) {
            action->setParameter(platform::Value(std::static_pointer_cast<platform::Object>(
                std::make_shared<ComVantorel_PemmetMediaContainerSpecifier>(parameter.toString(), QString()))));
        }
        renameOption(action->options(), QStringLiteral("BringFront"), QStringLiteral("bringFront"));
        return {action};
    });
}

void ComVantorel_FerloRuleConversion::widenScriptListSelections()
{
    for (const ComVantorel_FerloRulePtr& rule : convertibleRules()) {
        // Works on the scripts' tokens in place, so no condition is rebuilt and the rule's list is
        // not set. Only values that are script objects are reached, not scripts still held as
        // data.
        const std::vector<PredicatePtr> criteria = rule->criteriaList();
        for (auto condition = criteria.rbegin(); condition != criteria.rend(); ++condition)
            (*condition)->pemmetEnumerateSubpredicatesUsingBlock([](const platform::Predicate& node, bool*) {
                const auto* comparison = dynamic_cast<const ComparisonPredicate*>(&node);
                if (!comparison)
                    return;
                if (const auto script = valueOf(*comparison).as<ComVantorel_FerloOSAScript>())
                    widenOldListSelections(script->inputAttributes());
            });
    }
}

void ComVantorel_FerloRuleConversion::convertRankingConditions()
{
    for (const ComVantorel_FerloRulePtr& rule : convertibleRules()) {
        platform::Array criteria;
        for (const PredicatePtr& condition : rule->criteriaList()) {
            PredicatePtr converted = ferloConvertUsingBlock(condition, [&](const PredicatePtr& node, quint64 depth) {
                if (const auto* c = dynamic_cast<const ComparisonPredicate*>(node.get())) {
                    const platform::Value value = valueOf(*c);
                    // A condition that holds a pattern object already has no list as its value and
                    // is returned as it is, so lists are wrapped just once.
                    if (!ferloHasPatternValue(*c) || !value.isArray())
                        return node;
                    PredicatePtr made = rebuild(ferloAttribute(*c), operatorOf(*c),
                                                platform::Value(std::static_pointer_cast<platform::Object>(
                                                    ComVantorel_FerloPattern::patternWithArray(value.toArray()))));
                    return made ? made : node;
                }
                // Only "all" groups of this program's own class are taken apart; plain compounds
                // and "any" or "none" groups go back untouched.
                const auto* group = dynamic_cast<const Target*>(node.get());
                if (!group || group->compoundPredicateType() != CompoundPredicate::And)
                    return node;
                std::vector<PredicatePtr> parts;
                for (const PredicatePtr& part : group->subpredicates()) {
                    // A ranking part gets a group of its own, so it no longer stands directly
                    // beside the others. With r ranking, [a, r, b] becomes [a, AND(r), b] at depth
                    // 0 or 1; deeper down the list stays [a, r, b] and the failure is remembered.
                    if (!ranks(part))
                        parts.push_back(part);
                    else if (depth <= 1)
                        parts.push_back(Target::andPredicateWithSubpredicates({part}));
                    else {
                        rankingFailed_ = true;
                        parts.push_back(part);
                    }
                }
                return PredicatePtr(Target::make(CompoundPredicate::And, group->predicateTarget(), std::move(parts)));
            });
            if (!converted)
                continue;
            // The rule's own "all" joins its top-level conditions just as a group would, but the
            // walk above never sees it as a node, so ranking conditions are set apart here.
            if (rule->predicateType() == CompoundPredicate::And && ranks(converted))
                converted = Target::andPredicateWithSubpredicates({converted});
            criteria.append(platform::Value(std::static_pointer_cast<platform::Object>(converted)));
        }
        rule->setCriteria(criteria);
    }
    // Checked after the loop over the rules, so the message is logged once for the pass, however
    // many conditions could not be set apart.
    if (rankingFailed_)
        PemmetLog(QStringLiteral("How \"is among the\" is used in conditions has changed. While Ferlo tried to convert "
                                 "your rules to maintain the old behavior, it failed in at least one case. Please "
                                 "contact support for more assistance with this."));
}

void ComVantorel_FerloRuleConversion::moveTargetsInsideNegations()
{
    for (const ComVantorel_FerloRulePtr& rule : convertibleRules()) {
        platform::Array criteria;
        for (const PredicatePtr& condition : rule->criteriaList()) {
            PredicatePtr converted = ferloConvertUsingBlock(condition, [](const PredicatePtr& node, quint64) {
                const auto* negation = dynamic_cast<const Target*>(node.get());
                // Takes only a NOT of this program's own class with exactly one operand that the
                // editor can configure; other nodes stay as they are.
                if (!negation || negation->compoundPredicateType() != CompoundPredicate::Not
                    || negation->subpredicates().size() != 1 || !ferloIsConfigurable(*node))
                    return node;
                // A NOT directly over a comparison has no group inside to take the target, so it
                // keeps it.
                const auto* inner = compoundOf(negation->subpredicates().front());
                if (!inner)
                    return node;
                // With target t, NOT[t](OR(a, b)) becomes NOT(OR[t](a, b)): the inner group keeps
                // its type and conditions and takes the target of the NOT. The outer NOT is then a
                // plain compound, which a second run passes over.
                PredicatePtr moved = Target::make(inner->compoundPredicateType(), negation->predicateTarget(),
                                                  inner->subpredicates());
                return PredicatePtr(CompoundPredicate::notPredicateWithSubpredicate(moved));
            });
            if (converted)
                criteria.append(platform::Value(std::static_pointer_cast<platform::Object>(converted)));
        }
        rule->setCriteria(criteria);
    }
}

bool ComVantorel_FerloRuleConversion::convertSizesToSI()
{
    bool changed = false;
    rewriteTopLevel([&](const ComparisonPredicate& c, bool) -> Rewritten {
        const platform::Value value = valueOf(c);
        // Expects the attribute name that convertSizeAndTypeKeyPaths() gives. Negative sizes are
        // skipped, as the cast below would turn -1 into 18446744073709551615.
        if (keyPathOf(c) != QLatin1String("sizeObject") || !value.isInteger() || value.toInteger() < 0)
            return {};
        const quint64 bytes = quint64(value.toInteger());
        const quint64 si = ComVantorel_FerloCommon::convertBinaryDataCapacityValueToSI(bytes);
        // A size that the conversion leaves alone is no change, so it neither rebuilds the
        // condition nor touches the set.
        if (si == bytes)
            return {};
        PredicatePtr converted = rebuild(ferloAttribute(c), operatorOf(c), platform::Value(qint64(si)));
        // Counted only once the new condition exists: after a failed rebuild the old one stays,
        // and the caller must not be told of a change.
        if (converted) {
            changed = true;
            set_.dirty();
        }
        return {converted};
    });
    // True when at least one size in any of the rules was converted.
    return changed;
}
