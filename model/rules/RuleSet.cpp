/*
 * Keeps a folder's list of rules with its options, on/off switches and modification date, and
 * moves the rules and their metadata through keyed archives. Most questions about the set are
 * answered by asking its rules in turn and combining the results. A set may take its rules from a
 * shared file, and then its own switches take precedence over the flags stored in the rules.
 * Reading has two steps that must run in order: initWithCoder() checks and stores the fields, then
 * awakeAfterDecoding() uses the stored version to back up and convert.
 */
#include "model/rules/RuleSet.h"

#include "model/actions/Action.h"
#include "model/rules/ArchiveConversion.h"
#include "model/rules/LocalRulesDatabase.h"
#include "model/rules/QueryGathering.h"
#include "model/rules/RuleConversion.h"
#include "model/rules/RulesFile.h"

#include "pemmet/FileAlias.h"
#include "pemmet/Logging.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/FerloException.h"
#include "platform/core/KeyedArchiveLayout.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <algorithm>
#include <mutex>

using Gather = ComVantorel_FerloQueryGathering;

namespace {

// These names are part of the archive format: with one of them changed, existing archives would
// read as if they lacked that field.
const QString rulesKey = QStringLiteral("rules");
const QString versionKey = QStringLiteral("version");
const QString modificationDateKey = QStringLiteral("modificationDate");
const QString optionsKey = QStringLiteral("options");

// Uses the keyed archive's own domain and corruption code, so callers can treat damaged rules like
// other archive corruption; `why` completes the message.
platform::Error damaged(const QString& why)
{
    return {QString::fromLatin1(platform::keyedarchive::errorDomain), platform::keyedarchive::errorCodeCorrupt,
            QStringLiteral("The rules in the archive are damaged: ") + why};
}

} // namespace

// May be called repeatedly and from several threads, since the once flag lets the registration run
// a single time. The rule classes are registered along with the set because its archive contains
// rules.
void ComVantorel_FerloRuleSet::registerClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ComVantorel_FerloRule::registerClasses();
        platform::ClassRegistry::add<ComVantorel_FerloRuleSet>();
    });
}

ComVantorel_FerloRuleSet::ComVantorel_FerloRuleSet() = default;
ComVantorel_FerloRuleSet::~ComVantorel_FerloRuleSet() = default;

// Builds a new vector on each call and leaves out elements that are not rules. Callers that need
// both begin() and end() must therefore keep the result in a local, as the methods below do.
std::vector<ComVantorel_FerloRulePtr> ComVantorel_FerloRuleSet::ruleList() const
{
    return rules_.objectsOfClass<ComVantorel_FerloRule>();
}

// A null value means removal, so a stored option is never null. The set is marked dirty in either
// case, even when the value was already the same.
void ComVantorel_FerloRuleSet::setOption(const platform::Value& value, const QString& key)
{
    if (value.isNull())
        options_.remove(key);
    else
        options_.setValue(key, value);
    dirty();
}

// The unresolved mark belonged to the previous alias, so it is cleared with the change. The
// remembered switches stay as they are and are consulted only while an alias is set.
void ComVantorel_FerloRuleSet::setRulesFile(std::shared_ptr<ComVantorel_PemmetFileAlias> alias)
{
    rulesFile_ = std::move(alias);
    sharedFileUnresolved_ = false;
}

QString ComVantorel_FerloRuleSet::filePath() const
{
    // A shared file is the file at its path: an old identity found under
    // another name (a sync tool's backup) or in a Trash is never followed.
    if (rulesFile_)
        return rulesFile_->lastResolvedPath();
    // Without a shared file the path follows from the owning folder; a set that has neither
    // answers an empty string.
    const auto owner = folder();
    return owner ? ComVantorel_FerloRulesFile::pathForFolder(*owner) : QString();
}

// While the rules are shared, the set's own switch wins: a rule flagged active in the file but
// switched off here counts as inactive. A rule with no remembered switch, such as one newly added
// to the file, falls back to its own flag.
bool ComVantorel_FerloRuleSet::isRuleActive(const ComVantorel_FerloRule& rule) const
{
    if (rulesFile_) {
        const auto found = activeFlags_.constFind(rule.identifierString());
        if (found != activeFlags_.constEnd())
            return *found;
    }
    return rule.isActive();
}

void ComVantorel_FerloRuleSet::setRuleActive(const ComVantorel_FerloRulePtr& rule, bool active)
{
    if (!rule)
        return;
    rule->setActive(active);
    // isRuleActive() prefers the remembered switch when the rules are shared, so changing the
    // rule's flag alone would have no visible effect.
    if (rulesFile_)
        activeFlags_.insert(rule->identifierString(), active);
    addToDirtyMask(localDatabaseBit);
}

void ComVantorel_FerloRuleSet::rememberActiveFlags()
{
    // From the switches as the set sees them now: its own ones when it
    // already shares its rules, the rules' flags otherwise.
    QHash<QString, bool> flags;
    for (const ComVantorel_FerloRulePtr& rule : ruleList())
        flags.insert(rule->identifierString(), isRuleActive(*rule));
    // Replaced only after the loop, because isRuleActive() reads the old switches while the new
    // ones are gathered; clearing them first would lose them. The swap also drops switches of
    // rules no longer in the set.
    activeFlags_ = std::move(flags);
}

// Counts through isRuleActive(), so for shared rules the number reflects this set's switches and
// not the flags in the file.
quint64 ComVantorel_FerloRuleSet::activeRuleCount() const
{
    const std::vector<ComVantorel_FerloRulePtr> rules = ruleList();
    return static_cast<quint64>(
        std::count_if(rules.begin(), rules.end(), [this](const auto& rule) { return isRuleActive(*rule); }));
}

// An empty set has no inactive rules and answers false.
bool ComVantorel_FerloRuleSet::hasInactiveRules() const
{
    const std::vector<ComVantorel_FerloRulePtr> rules = ruleList();
    return std::any_of(rules.begin(), rules.end(), [this](const auto& rule) { return !isRuleActive(*rule); });
}

void ComVantorel_FerloRuleSet::validateRules()
{
    for (const ComVantorel_FerloRulePtr& rule : ruleList())
        rule->validate();
}

bool ComVantorel_FerloRuleSet::hasRuleUsingFolder(const ComVantorel_FerloFolder& folder) const
{
    const std::vector<ComVantorel_FerloRulePtr> rules = ruleList();
    return std::any_of(rules.begin(), rules.end(), [&](const auto& rule) { return rule->usesFolder(folder); });
}

// The deepest level that some rule needs, or 0 for an empty set. Inactive rules count as well.
quint64 ComVantorel_FerloRuleSet::maxDirectoryDepth() const
{
    quint64 depth = 0;
    for (const ComVantorel_FerloRulePtr& rule : ruleList()) {
        depth = std::max(depth, rule->maxDirectoryDepth());
        // allLevels is taken as the ceiling, so the remaining rules cannot raise the result: after
        // depths 0, 3 and allLevels, a fourth rule is not asked.
        if (depth == ComVantorel_FerloRule::allLevels)
            break;
    }
    return depth;
}

bool ComVantorel_FerloRuleSet::usesSize() const
{
    const std::vector<ComVantorel_FerloRulePtr> rules = ruleList();
    return std::any_of(rules.begin(), rules.end(), [](const auto& rule) { return rule->usesSize(); });
}

bool ComVantorel_FerloRuleSet::convertToSIDataCapacityUnits()
{
    ComVantorel_FerloRuleConversion conversion(*this);
    // Has to be set before the conversion runs, or its rewrites would go by without the logging
    // asked for here.
    conversion.setLogsRewrites(true);
    return conversion.convertSizesToSI();
}

// ------------------------------------------------------------ queries

platform::Array ComVantorel_FerloRuleSet::referencedCriteriaShellScripts() const
{
    // This and the following queries hand over the whole rule list without looking at the
    // switches, so rules that are turned off are asked too.
    return Gather::values(ruleList(), &ComVantorel_FerloRule::referencedCriteriaShellScripts);
}

platform::Array ComVantorel_FerloRuleSet::referencedCriteriaAppleScripts() const
{
    return Gather::values(ruleList(), &ComVantorel_FerloRule::referencedCriteriaAppleScripts);
}

platform::Array ComVantorel_FerloRuleSet::referencedCriteriaJavaScripts() const
{
    return Gather::values(ruleList(), &ComVantorel_FerloRule::referencedCriteriaJavaScripts);
}

QStringList ComVantorel_FerloRuleSet::referencedNonstandardAttributes() const
{
    // The last argument differs between the name queries: false here and for the Spotlight kinds,
    // true for tags and monitored attributes.
    return Gather::names(ruleList(), &ComVantorel_FerloRule::referencedNonstandardAttributes, false);
}

QStringList ComVantorel_FerloRuleSet::referencedSpotlightKinds() const
{
    return Gather::names(ruleList(), &ComVantorel_FerloRule::referencedSpotlightKinds, false);
}

platform::Array ComVantorel_FerloRuleSet::referencedFolders() const
{
    return Gather::values(ruleList(), &ComVantorel_FerloRule::referencedFolders);
}

platform::Array ComVantorel_FerloRuleSet::referencedApps() const
{
    return Gather::values(ruleList(), &ComVantorel_FerloRule::referencedApps);
}

platform::Array ComVantorel_FerloRuleSet::referencedActionAppleScripts() const
{
    return Gather::values(ruleList(), &ComVantorel_FerloRule::referencedActionAppleScripts);
}

platform::Array ComVantorel_FerloRuleSet::referencedActionJavaScripts() const
{
    return Gather::values(ruleList(), &ComVantorel_FerloRule::referencedActionJavaScripts);
}

platform::Array ComVantorel_FerloRuleSet::referencedActionShellScripts() const
{
    return Gather::values(ruleList(), &ComVantorel_FerloRule::referencedActionShellScripts);
}

platform::Array ComVantorel_FerloRuleSet::referencedAutomatorWorkflows() const
{
    return Gather::values(ruleList(), &ComVantorel_FerloRule::referencedAutomatorWorkflows);
}

platform::Array ComVantorel_FerloRuleSet::referencedServers() const
{
    return Gather::values(ruleList(), &ComVantorel_FerloRule::referencedServers);
}

QStringList ComVantorel_FerloRuleSet::referencedTags() const
{
    return Gather::names(ruleList(), &ComVantorel_FerloRule::referencedTags, true);
}

QStringList ComVantorel_FerloRuleSet::monitoredAttributes() const
{
    return Gather::names(ruleList(), &ComVantorel_FerloRule::monitoredAttributes, true);
}

// ------------------------------------------------------------ coding

void ComVantorel_FerloRuleSet::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject(rulesKey, platform::Value(rules_));
    // Writes the current version and not the one that was read, because awakeAfterDecoding() has
    // converted a decoded set by the time it is saved again.
    coder.encodeObject(versionKey, platform::Value(currentArchiveVersion));
    // A set without a modification time leaves the field out, which initWithCoder() accepts as a
    // null date.
    if (lastModificationTime_)
        coder.encodeObject(modificationDateKey, platform::Value(*lastModificationTime_));
}

bool ComVantorel_FerloRuleSet::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // The class lists name what may appear inside each field: rules within the list, and
    // measurements with their units within the options.
    const platform::Value rules = coder.decodeObjectOfClasses(
        rulesKey, {QStringLiteral("NSMutableArray"), ComVantorel_FerloRule::archivedClassName()});
    const platform::Value options = coder.decodeObjectOfClasses(
        optionsKey, {QStringLiteral("NSMutableDictionary"), QStringLiteral("ComVantorel_PemmetMeasurement"),
                     QStringLiteral("ComVantorel_PemmetUnit")});
    const platform::Value version = coder.decodeObject(versionKey);
    const platform::Value date = coder.decodeObject(modificationDateKey);
    // Checked before the values are looked at, since a null left by a failed decode could pass for
    // a field that is merely absent.
    if (coder.hasFailed())
        return false;
    // Each field may be absent, but one that is present must be of the right kind. The members are
    // assigned only after this check and the next, so a rejected archive leaves the set as it was.
    if ((!rules.isNull() && !rules.isArray()) || (!options.isNull() && !options.isDictionary())
        || (!version.isNull() && !version.isNumber()) || (!date.isNull() && !date.isDate())) {
        coder.failWithError(damaged(QStringLiteral("a field holds a value of the wrong kind")));
        return false;
    }
    const platform::Array list = rules.toArray();
    // ruleList() leaves out foreign elements without a word, so a shorter result reveals them
    // here: three elements of which one is a string give 2 against 3, and the archive is refused.
    if (list.objectsOfClass<ComVantorel_FerloRule>().size() != static_cast<std::size_t>(list.count())) {
        coder.failWithError(damaged(QStringLiteral("the rule list holds something other than rules")));
        return false;
    }
    rules_ = list;
    // A set always has an options dictionary, so that an option set on a
    // set read from an older archive is stored.
    options_ = options.isDictionary() ? options.toDictionary() : platform::Dictionary();
    // Keeps "no version" distinct from version 0, while the unsigned copy below clamps negatives:
    // a stored -1 stays -1 here and becomes 0 there.
    archiveVersion_ = version.isNull() ? std::nullopt : std::optional<qint64>(version.toInteger());
    originalArchiveVersion_ = static_cast<quint64>(std::max<qint64>(0, version.toInteger()));
    if (date.isDate())
        lastModificationTime_ = date.toDate();
    // A rule that is already dirty after decoding makes the set dirty too; one is enough, so the
    // loop stops there.
    for (const ComVantorel_FerloRulePtr& rule : ruleList())
        if (rule->isDirty()) {
            dirty();
            break;
        }
    return true;
}

platform::ObjectPtr ComVantorel_FerloRuleSet::awakeAfterDecoding()
{
    const qint64 version = archiveVersion_.value_or(0);
    // The backup must come before convert(), which works on this very set. An archive without a
    // version counts as 0, and any version other than the current one, newer ones included, asks
    // for a backup.
    if (doBackupsBeforeConversion() && version != currentArchiveVersion)
        ComVantorel_FerloArchiveConversion::backupRules(version);
    platform::Error error;
    // Conversion is attempted even when the version is current. The return value has no room for
    // an error, so a failure leaves as an exception carrying the description.
    if (!ComVantorel_FerloArchiveConversion::convert(*this, &error))
        throw platform::FerloException(QStringLiteral("FerloRuleConversionException"), error.description);
    // Decoding keeps this same object. It must already be owned by a shared pointer, otherwise
    // shared_from_this() throws.
    return shared_from_this();
}
