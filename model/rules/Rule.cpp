#include "model/rules/Rule.h"

#include "model/actions/Action.h"
#include "model/rules/ConditionTokens.h"
#include "model/rules/FireTimePrediction.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/PredicateProxyToken.h"
#include "model/rules/Registration.h"
#include "model/files/RankToken.h"
#include "model/rules/RuleMatchRecord.h"
#include "model/tokens/FormatToken.h"

#include "pemmet/FileAlias.h"
#include "pemmet/Logging.h"
#include "pemmet/Time.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/KeyedArchiveLayout.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/predicates/PredicateSelectorCheck.h"

#include <QDateTime>
#include <QLocale>

#include <bit>
#include <mutex>

namespace {

const QString nameKey = QStringLiteral("description");
const QString dateLastModifiedKey = QStringLiteral("dateLastModified");
const QString predicateTypeKey = QStringLiteral("predicateType");
const QString predicateTargetKey = QStringLiteral("predicateTarget");
const QString criteriaKey = QStringLiteral("criteria");
const QString actionsKey = QStringLiteral("actions");
const QString noteKey = QStringLiteral("note");
const QString identifierKey = QStringLiteral("identifier");
const QString customAttributesKey = QStringLiteral("customAttributes");
const QString isActiveKey = QStringLiteral("isActive");

constexpr quint64 lastCompoundType = platform::CompoundPredicate::Or;
constexpr quint64 lastTarget = ComVantorel_FerloCompoundPredicate::allSiblings;

platform::Error damaged(const QString& why)
{
    return {QString::fromLatin1(platform::keyedarchive::errorDomain), platform::keyedarchive::errorCodeCorrupt,
            QStringLiteral("A rule in the archive is damaged: ") + why};
}

// Whether every element of `list` is an object of type T.
template <typename T>
bool holdsOnly(const platform::Array& list)
{
    return list.objectsOfClass<T>().size() == static_cast<std::size_t>(list.count());
}

} // namespace

void ComVantorel_FerloRule::registerClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ferloRegisterRuleClasses();
        ComVantorel_FerloAction::registerClasses();
        platform::Uuid::registerClass();
        platform::ClassRegistry::add<ComVantorel_FerloRule>();
        // Older archives name the rule's compound without the prefix.
        platform::ClassRegistry::registerAlias(QStringLiteral("FerloCompoundPredicate"),
                                               ComVantorel_FerloCompoundPredicate::archivedClassName());
    });
}

ComVantorel_FerloRulePtr ComVantorel_FerloRule::initWithName(const QString& name)
{
    auto rule = std::make_shared<ComVantorel_FerloRule>();
    rule->name_ = name;
    rule->identifier_ = platform::Uuid::make();
    return rule;
}

ComVantorel_FerloRule::ComVantorel_FerloRule() : caches_(std::make_unique<Caches>()) {}

ComVantorel_FerloRule::~ComVantorel_FerloRule() = default;

// ------------------------------------------------------------ fields

void ComVantorel_FerloRule::setName(const QString& name)
{
    name_ = name;
    invalidate();
}

void ComVantorel_FerloRule::setNote(const QString& note)
{
    note_ = note;
    invalidate();
}

void ComVantorel_FerloRule::setPredicateType(quint64 type)
{
    predicateType_ = type;
    invalidate();
}

void ComVantorel_FerloRule::setPredicateTarget(quint64 target)
{
    predicateTarget_ = target;
    invalidate();
}

// A replaced list is a different rule: what was derived from the old one,
// its validity included, no longer holds.
void ComVantorel_FerloRule::setCriteria(const platform::Array& criteria)
{
    forgetStored();
    criteria_ = criteria;
    invalidate();
    validate();
}

void ComVantorel_FerloRule::setActions(const platform::Array& actions)
{
    forgetStored();
    actions_ = actions;
    _initializeActions();
    invalidate();
    validate();
}

// A rule kept as stored whose conditions or actions are replaced is the
// rule the user made of it from now on.
void ComVantorel_FerloRule::forgetStored()
{
    stored_ = platform::KeyedArchivedObject();
    storedReason_.clear();
}

std::vector<ComVantorel_FerloRule::ActionPtr> ComVantorel_FerloRule::actionList() const
{
    return actions_.objectsOfClass<ComVantorel_FerloAction>();
}

std::vector<platform::PredicatePtr> ComVantorel_FerloRule::criteriaList() const
{
    return criteria_.objectsOfClass<platform::Predicate>();
}

std::shared_ptr<const platform::Uuid> ComVantorel_FerloRule::identifier() const { return identifier_; }

void ComVantorel_FerloRule::setIdentifier(std::shared_ptr<const platform::Uuid> identifier)
{
    identifier_ = std::move(identifier);
    storedIdentifierUnread_ = false;
}

void ComVantorel_FerloRule::resetIdentifier()
{
    identifier_ = platform::Uuid::make();
    storedIdentifierUnread_ = false;
}

QString ComVantorel_FerloRule::identifierString() const { return identifier_ ? identifier_->uuidString() : QString(); }

void ComVantorel_FerloRule::_initializeActions()
{
    const std::weak_ptr<ComVantorel_FerloRule> self =
        std::static_pointer_cast<ComVantorel_FerloRule>(weak_from_this().lock());
    for (const ActionPtr& action : actionList())
        action->setRule(self);
}

// ------------------------------------------------------------ evaluation

ComVantorel_FerloCompoundPredicatePtr ComVantorel_FerloRule::cachedPredicate() const
{
    bool hasMatchState = true;
    return cachedPredicate(&hasMatchState);
}

ComVantorel_FerloCompoundPredicatePtr ComVantorel_FerloRule::cachedPredicate(bool* hasMatchState,
                                                                          bool* mayChangeByItself) const
{
    std::lock_guard lock(caches_->mutex);
    if (!caches_->predicate) {
        if (predicateType_ == platform::CompoundPredicate::Not) {
            // None of the conditions: NOT over one OR, so that the rule's
            // target applies to the group as a whole.
            auto any = platform::CompoundPredicate::orPredicateWithSubpredicates(criteriaList());
            caches_->predicate = ComVantorel_FerloCompoundPredicate::make(platform::CompoundPredicate::Not,
                                                                          predicateTarget_, {any});
        } else {
            caches_->predicate = ComVantorel_FerloCompoundPredicate::make(
                static_cast<platform::CompoundPredicate::Type>(predicateType_), predicateTarget_, criteriaList());
        }
        ferloPrecache(caches_->predicate);
        // A reset touches only the custom match tokens of the conditions.
        caches_->hasMatchState = !ferloCustomMatchTokens(*caches_->predicate).isEmpty();
        caches_->mayChangeByItself = ComVantorel_FerloFireTimePrediction::mayChangeByItself(*caches_->predicate);
    }
    *hasMatchState = caches_->hasMatchState;
    if (mayChangeByItself)
        *mayChangeByItself = caches_->mayChangeByItself;
    return caches_->predicate;
}

void ComVantorel_FerloRule::resetMatchState(const ComVantorel_FerloCompoundPredicate& predicate,
                                            bool hasMatchState) const
{
    if (hasMatchState)
        ferloResetMatchState(predicate);
    for (const platform::ObjectPtr& token : customAttributes_)
        ComVantorel_FerloConditionTokens::resetMatchState(token);
}

bool ComVantorel_FerloRule::matchesObject(const FilePtr& file) const { return matchesObject(file, nullptr, nullptr); }

bool ComVantorel_FerloRule::matchesObject(const FilePtr& file, double* predictedFireTime, bool* shouldPoll) const
{
    bool hasMatchState = true;
    bool mayChangeByItself = true;
    const ComVantorel_FerloCompoundPredicatePtr predicate = cachedPredicate(&hasMatchState, &mayChangeByItself);
    resetMatchState(*predicate, hasMatchState);
    // A prediction in debug mode logs its steps, so it still runs there.
    if (predictedFireTime && !mayChangeByItself && !pemmetDebugOn()) {
        *predictedFireTime = pemmetMaxTimeInterval;
        return ferloEvaluateWithObject(predicate, file, nullptr, nullptr);
    }
    return ferloEvaluateWithObject(predicate, file, predictedFireTime, shouldPoll);
}

bool ComVantorel_FerloRule::matchesObject(const FilePtr& file, const RecordPtr& record)
{
    bool hasMatchState = true;
    const ComVantorel_FerloCompoundPredicatePtr predicate = cachedPredicate(&hasMatchState);
    resetMatchState(*predicate, hasMatchState);
    const bool matches = ferloEvaluateWithObject(predicate, file, nullptr, nullptr, record);
    if (record) {
        record->setEvaluated(true);
        record->setMatch(matches);
        record->recordTokenValues();
    }
    return matches;
}

bool ComVantorel_FerloRule::processObject(const FilePtr& file)
{
    if (!matchesObject(file))
        return false;
    performActionsOnObject(file, nullptr);
    return true;
}

bool ComVantorel_FerloRule::performActionsOnObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    return runActions(file, runDictionary, false);
}

bool ComVantorel_FerloRule::performActionsOnObject(const FilePtr& file, platform::Dictionary* runDictionary,
                                                   int firstAction, const ActionStep& afterAction)
{
    return runActions(file, runDictionary, false, firstAction, afterAction);
}

bool ComVantorel_FerloRule::performAlwaysRunActionsOnObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    return runActions(file, runDictionary, true);
}

bool ComVantorel_FerloRule::runActions(const FilePtr& file, platform::Dictionary* runDictionary, bool onlyAlwaysRun,
                                       int firstAction, const ActionStep& afterAction)
{
    const std::vector<ActionPtr> actions = actionList();
    const auto stopped = [runDictionary] {
        return runDictionary && runDictionary->value(ComVantorel_FerloAction::stopKey).toBool();
    };
    for (std::size_t index = std::size_t(std::max(firstAction, 0)); index < actions.size(); ++index) {
        const ActionPtr& action = actions[index];
        if (onlyAlwaysRun && !action->alwaysRun())
            continue;
        for (const platform::ObjectPtr& token : action->definedCustomTokens())
            ComVantorel_FerloConditionTokens::resetMatchState(token);
        if (!action->executeWithObject(file, runDictionary))
            return false;
        if (stopped())
            return true;
        // The caller's look at where the action left the file may stop the rule too.
        if (afterAction) {
            afterAction(int(index + 1));
            if (stopped())
                return true;
        }
    }
    return true;
}

platform::Dictionary ComVantorel_FerloRule::handedValues() const
{
    platform::Dictionary values;
    for (const platform::ObjectPtr& token : customAttributes_) {
        const auto held = std::dynamic_pointer_cast<ComVantorel_FerloRankToken>(token);
        if (!held)
            continue;
        const platform::Value value = held->objectValue();
        if (value.isString() || value.isDate() || value.isNumber())
            values.setValue(held->name(), value);
    }
    return values;
}

void ComVantorel_FerloRule::restoreHandedValues(const platform::Dictionary& values)
{
    if (values.isEmpty())
        return;
    for (const platform::ObjectPtr& token : customAttributes_) {
        const auto held = std::dynamic_pointer_cast<ComVantorel_FerloRankToken>(token);
        if (held && values.contains(held->name()))
            held->setObjectValue(values.value(held->name()));
    }
}

void ComVantorel_FerloRule::reset()
{
    for (const platform::PredicatePtr& condition : criteriaList())
        ferloReset(*condition);
}

// ------------------------------------------------------------ object

void ComVantorel_FerloRule::copyValuesBack(const ComVantorel_FerloRule& other)
{
    name_ = other.name_;
    note_ = other.note_;
    active_ = other.active_;
    dateLastModified_ = other.dateLastModified_;
    predicateType_ = other.predicateType_;
    predicateTarget_ = other.predicateTarget_;
    criteria_ = other.criteria_;
    actions_ = other.actions_;
    stored_ = other.stored_;
    storedReason_ = other.storedReason_;
    _initializeActions();
    invalidate();
    validate();
}

bool ComVantorel_FerloRule::isEqual(const platform::Object& other) const
{
    const auto* rule = dynamic_cast<const ComVantorel_FerloRule*>(&other);
    if (!rule)
        return false;
    if (rule == this)
        return true;
    const bool notesEqual = (note_.isNull() && rule->note_.isNull()) || note_ == rule->note_;
    return name_ == rule->name_ && notesEqual && stored_ == rule->stored_ && predicateType_ == rule->predicateType_
        && predicateTarget_ == rule->predicateTarget_ && criteria_.isEqual(rule->criteria_)
        && actions_.isEqual(rule->actions_);
}

std::size_t ComVantorel_FerloRule::hash() const
{
    const auto h = [](const QString& text) { return static_cast<quint64>(qHash(text)); };
    const quint64 value = h(name_) ^ std::rotl(predicateType_, 17) ^ std::rotl(predicateTarget_, 3)
        ^ std::rotl(h(note_), 7) ^ std::rotl(static_cast<quint64>(platform::Value(criteria_).hash()), 13)
        ^ std::rotl(static_cast<quint64>(platform::Value(actions_).hash()), 1);
    return static_cast<std::size_t>(value);
}

QString ComVantorel_FerloRule::debugDescription() const
{
    return QStringLiteral("<%1> %2-%3").arg(className(), name_, identifierString());
}

QString ComVantorel_FerloRule::searchDateText(platform::Date date)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(date.toUnixTime() * 1000.0));
    return QLocale::system().toString(local, QStringLiteral("yyyy MMMM d"));
}

platform::ObjectPtr ComVantorel_FerloRule::copy() const
{
    ComVantorel_FerloRulePtr rule = initWithName(name_);
    rule->note_ = note_;
    rule->active_ = active_;
    rule->dateLastModified_ = dateLastModified_;
    rule->predicateType_ = predicateType_;
    rule->predicateTarget_ = predicateTarget_;
    for (const platform::PredicatePtr& condition : criteriaList())
        rule->criteria_.append(platform::Value(pemmetDeepCopy(condition)));
    platform::Array actions;
    for (const ActionPtr& action : actionList())
        actions.append(platform::Value(action->copy()));
    rule->setActions(actions);
    for (const platform::ObjectPtr& token : customAttributes_)
        rule->customAttributes_.append(token->deepCopy());
    rule->stored_ = stored_;
    rule->storedReason_ = storedReason_;
    rule->fixCustomMatchTokens();
    rule->readCapturesFromOwnTable();
    rule->validate();
    return rule;
}

void ComVantorel_FerloRule::readCapturesFromOwnTable()
{
    // The table holds one token per name, and a capture lands in it.
    for (const platform::ObjectPtr& object : allTokens()) {
        const auto proxy = std::dynamic_pointer_cast<ComVantorel_FerloPredicateProxyToken>(object);
        if (!proxy)
            continue;
        for (const platform::ObjectPtr& entry : customAttributes_) {
            const auto token = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(entry);
            if (token && token->name() == proxy->name()) {
                proxy->setSourceToken(token);
                break;
            }
        }
    }
}

// ------------------------------------------------------------ coding

void ComVantorel_FerloRule::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    if (isKeptAsStored()) {
        // As read, but with what the rule itself knows: its name, note, date
        // and identifier (a copy has an identifier of its own).
        coder.encodeArchivedFields(stored_);
        if (!name_.isNull())
            coder.encodeObject(nameKey, platform::Value(name_));
        if (dateLastModified_)
            coder.encodeObject(dateLastModifiedKey, platform::Value(*dateLastModified_));
        if (!note_.isNull())
            coder.encodeObject(noteKey, platform::Value(note_));
        if (!storedIdentifierUnread_)
            coder.encodeObject(identifierKey, platform::Value(std::const_pointer_cast<platform::Uuid>(identifier_)));
        dirty_ = false;
        return;
    }
    // Identifiers must be unique in what is written; fixing them is the
    // rule's own business, whoever asks for the archive.
    const_cast<ComVantorel_FerloRule*>(this)->fixCustomMatchTokens();
    coder.encodeObject(nameKey, platform::Value(name_));
    if (dateLastModified_)
        coder.encodeObject(dateLastModifiedKey, platform::Value(*dateLastModified_));
    coder.encodeInteger(predicateTypeKey, static_cast<qint32>(predicateType_));
    coder.encodeObject(predicateTargetKey, platform::Value(predicateTarget_));
    coder.encodeObject(criteriaKey, platform::Value(criteria_));
    coder.encodeObject(actionsKey, platform::Value(actions_));
    if (!note_.isNull())
        coder.encodeObject(noteKey, platform::Value(note_));
    if (identifier_)
        coder.encodeObject(identifierKey, platform::Value(std::const_pointer_cast<platform::Uuid>(identifier_)));
    platform::Array tokens;
    for (const platform::ObjectPtr& token : customAttributes_)
        tokens.append(platform::Value(token));
    coder.encodeObject(customAttributesKey, platform::Value(tokens));
    dirty_ = false;
}

bool ComVantorel_FerloRule::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // A rule that cannot be read is one rule lost, not the folder's rules:
    // whatever fails inside it, it is kept as stored and the others run.
    platform::Error unknownValue;
    const platform::Error failure = coder.decodeRecoveringFromFailures([&] {
        if (!decodeOwnFields(coder))
            return false;
        unknownValue = coder.decodeRecoveringFromUnknownValues([&] { return decodeConditionsAndActions(coder); });
        return !coder.hasFailed();
    });
    if (coder.hasFailed())
        return false;
    if (failure.isSet())
        keepAsStored(coder, unreadableReason(failure));
    else if (unknownValue.isSet())
        keepAsStored(coder, unknownValueReason(unknownValue));
    if (!identifier_) {
        identifier_ = platform::Uuid::make();
        // An unreadable stored one stays on disk: writing changes nothing.
        dirty_ = !storedIdentifierUnread_;
    }
    if (ComVantorel_PemmetFileAlias::regenerateBookmarksMode())
        dirty_ = true;
    _initializeActions();
    invalidate();
    validate();
    return true;
}

// Name, date, note, the stored switch and the identifier, each taken when it
// reads, so that a rule kept as stored has what could be read of them and
// writes back over the stored ones only those (see encodeWithCoder).
bool ComVantorel_FerloRule::decodeOwnFields(platform::KeyedUnarchiver& coder)
{
    const platform::Value name = coder.decodeObject(nameKey);
    const platform::Value date = coder.decodeObject(dateLastModifiedKey);
    const platform::Value note = coder.decodeObject(noteKey);
    if (name.isString())
        name_ = name.toString();
    if (note.isString())
        note_ = note.toString();
    if (date.isDate())
        dateLastModified_ = date.toDate();
    active_ = coder.decodeBool(isActiveKey);
    identifier_ =
        coder.decodeObjectOfClasses(identifierKey, {platform::Uuid::archivedClassName()}).as<platform::Uuid>();
    storedIdentifierUnread_ = !identifier_ && coder.containsValue(identifierKey);
    if (coder.hasFailed())
        return false;
    if ((!name.isNull() && !name.isString()) || (!date.isNull() && !date.isDate())
        || (!note.isNull() && !note.isString())) {
        coder.failWithError(damaged(QStringLiteral("a field holds a value of the wrong kind")));
        return false;
    }
    return true;
}

bool ComVantorel_FerloRule::decodeConditionsAndActions(platform::KeyedUnarchiver& coder)
{
    const platform::Value target = coder.decodeObject(predicateTargetKey);
    if (!target.isNull() && !target.isNumber()) {
        coder.failWithError(damaged(QStringLiteral("a field holds a value of the wrong kind")));
        return false;
    }
    const qint64 type = coder.decodeInteger(predicateTypeKey);
    const qint64 targetValue = target.toInteger();
    if (type < 0 || static_cast<quint64>(type) > lastCompoundType || targetValue < 0
        || static_cast<quint64>(targetValue) > lastTarget) {
        coder.failWithUnknownValue(damaged(QStringLiteral("unknown condition type %1 or target %2").arg(type).arg(targetValue)));
        return false;
    }
    predicateType_ = static_cast<quint64>(type);
    predicateTarget_ = static_cast<quint64>(targetValue);
    return decodeCriteria(coder) && decodeActions(coder) && decodeCustomAttributes(coder);
}

QString ComVantorel_FerloRule::unknownValueReason(const platform::Error& unknownValue) const
{
    return QStringLiteral("The rule \"%1\" holds a setting this version of Ferlo does not know, so it is kept "
                          "unchanged and does not run (%2).")
        .arg(name_, unknownValue.description);
}

QString ComVantorel_FerloRule::unreadableReason(const platform::Error& failure) const
{
    return QStringLiteral("The rule \"%1\" could not be read, so it is kept unchanged and does not run (%2).")
        .arg(name_, failure.description);
}

// Keeps the rule as the archive stores it: what was read of its conditions
// and actions is dropped, and "any of no conditions" never matches.
void ComVantorel_FerloRule::keepAsStored(platform::KeyedUnarchiver& coder, const QString& reason)
{
    stored_ = coder.archivedObject();
    storedReason_ = reason;
    PemmetLog(storedReason_);
    predicateType_ = platform::CompoundPredicate::Or;
    predicateTarget_ = ComVantorel_FerloCompoundPredicate::file;
    criteria_ = platform::Array();
    actions_ = platform::Array();
    customAttributes_.clear();
}

bool ComVantorel_FerloRule::decodeCriteria(platform::KeyedUnarchiver& coder)
{
    platform::Value criteria;
    {
        // Every well-formed operator name decodes, so that a rule holding
        // one from outside the vocabulary is kept whole; which conditions
        // may run is decided below, node by node.
        platform::PredicateSelectorCheck::Scope scope([](const QString&) { return true; });
        criteria = coder.decodeObjectOfClasses(criteriaKey, ferloAllowedArchiveClasses());
    }
    if (coder.hasFailed())
        return false;
    if (!criteria.isNull() && (!criteria.isArray() || !holdsOnly<platform::Predicate>(criteria.toArray()))) {
        coder.failWithError(damaged(QStringLiteral("its conditions are not a list of conditions")));
        return false;
    }
    criteria_ = criteria.isArray() ? criteria.toArray() : platform::Array();
    for (const platform::PredicatePtr& condition : criteriaList())
        ferloEnableDecodedCondition(condition, name_);
    return true;
}

bool ComVantorel_FerloRule::decodeActions(platform::KeyedUnarchiver& coder)
{
    const platform::Value actions = coder.decodeObjectOfClasses(
        actionsKey, {QStringLiteral("NSArray"), ComVantorel_FerloAction::archivedClassName()});
    if (coder.hasFailed())
        return false;
    if (!actions.isNull() && (!actions.isArray() || !holdsOnly<ComVantorel_FerloAction>(actions.toArray()))) {
        coder.failWithError(damaged(QStringLiteral("its actions are not a list of actions")));
        return false;
    }
    actions_ = actions.isArray() ? actions.toArray() : platform::Array();
    return true;
}

bool ComVantorel_FerloRule::decodeCustomAttributes(platform::KeyedUnarchiver& coder)
{
    const platform::Value tokens = coder.decodeObjectOfClasses(
        customAttributesKey, {QStringLiteral("NSArray"), QStringLiteral("ComVantorel_FerloMatchToken"),
                              QStringLiteral("ComVantorel_FerloFormatToken")});
    if (coder.hasFailed())
        return false;
    customAttributes_.clear();
    if (tokens.isNull())
        return true;
    if (!tokens.isArray() || !holdsOnly<platform::Object>(tokens.toArray())) {
        coder.failWithError(damaged(QStringLiteral("its custom tokens are not a list of tokens")));
        return false;
    }
    for (const platform::Value& token : tokens.toArray())
        if (!customAttributes_.contains(token.toObject()))
            customAttributes_.append(token.toObject());
    return true;
}
