#pragma once

#include "model/files/IdentifiedRule.h"
#include "model/rules/CompoundPredicate.h"
#include "model/rules/MatchedRule.h"

#include "platform/core/Date.h"
#include "platform/core/Error.h"
#include "platform/core/KeyedArchivedObject.h"
#include "platform/core/Object.h"
#include "platform/core/Uuid.h"
#include "platform/core/Value.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class ComVantorel_FerloAction;
class ComVantorel_FerloFileData;
class ComVantorel_FerloFolder;
class ComVantorel_FerloRuleMatchRecord;

class ComVantorel_FerloRule;
using ComVantorel_FerloRulePtr = std::shared_ptr<ComVantorel_FerloRule>;

// One rule of a watched folder: a name and note, an active flag, top-level
// conditions with the way they combine (predicateType: 0 none, 1 all, 2 any)
// and the files they test (predicateTarget, as ComVantorel_FerloCompoundPredicate),
// an ordered list of actions, and the rule's own custom tokens.
//
// Conditions and actions are mutable lists (platform::Array) of predicate
// and action objects, shared with whoever passed them in, as the editor
// edits them in place. Replacing a list, the type or the target drops the
// combined condition and the search text (and a replaced list the cached
// validity); editing a list in place does not, so the editor calls
// invalidate() and validate() after such edits.
//
// Combined condition: a ComVantorel_FerloCompoundPredicate of the rule's
// type and target over the conditions; for type 0 the NOT is over ONE OR of
// the conditions (none of them), never an OR of NOTs.
//
// Signature: "{<combined condition's text>}:{(<action 1 signature>)(...)}".
// The worker stores it per file to notice edits, so it is computed from the
// rule as it is now on every request: an edit in place (a changed option)
// changes it at once. Frozen by golden tests.
//
// Validity: a rule needs at least one condition and one action; every
// action must be valid, and every condition must be allowed to run (a
// condition left disabled when decoded, for an operator outside the rule
// vocabulary, makes its rule invalid rather than fail on every file). The
// result is cached until validate(); a missing condition or action is
// checked again on every call.
//
// Keyed coding, in this order: "description" (name), "dateLastModified",
// "predicateType" (integer), "predicateTarget" (number; absent is 0),
// "criteria", "actions", "note", "identifier" (a UUID), "customAttributes"
// (list of tokens). "isActive" is never written (the flag is per machine,
// kept by the rule set's local database) but is read when present; absent
// it is false. Decoding without an identifier gives a new one and marks the
// rule dirty; encoding clears the mark. Decoded conditions are enabled node
// by node: every comparison in the tree, nested or not, runs only when its
// operator belongs to the rule vocabulary (PemmetIsSecureSelector);
// others are logged ("Insecure selector found in rule <name> predicate:
// <condition>") and kept, disabled, so that nothing of the rule is lost.
// Archives that name the compound "FerloCompoundPredicate" decode too.
//
// A rule whose archive holds a stored value this version does not know (a
// type or target out of range, anywhere in its conditions or actions, a
// time of day no clock shows), or that fails to decode in any other way (a
// damaged field, a class not allowed, anything nested too deeply), is kept
// as stored rather than failing the whole rules file: it keeps what it
// could read of its name, note, date and identifier, has no conditions or
// actions, never matches, is invalid (invalidReason() tells why), and is
// written back as it was read, with only those of its own fields over the
// stored ones, so nothing of it is lost.
//
// Thread use: one thread at a time; the caches are guarded so that the
// pane's background work can ask for the signature or search text.
class ComVantorel_FerloRule final : public platform::Object,
                                    public ComVantorel_FerloIdentifiedRule,
                                    public ComVantorel_FerloMatchedRule {
public:
    using ActionPtr = std::shared_ptr<ComVantorel_FerloAction>;
    using FilePtr = std::shared_ptr<ComVantorel_FerloFileData>;
    using RecordPtr = std::shared_ptr<ComVantorel_FerloRuleMatchRecord>;
    using TokenList = QList<platform::ObjectPtr>;

    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloRule"); }
    static constexpr bool supportsSecureCoding() { return true; }
    static constexpr quint64 allLevels = ~quint64(0);

    // Registers the rule class (and what its archives hold: conditions,
    // actions, UUIDs) with platform::ClassRegistry; calling it again does nothing.
    static void registerClasses();

    // initWithName: active, all conditions (1), the file itself (0), empty
    // lists, no custom tokens, a new random identifier.
    static ComVantorel_FerloRulePtr initWithName(const QString& name);
    // For decoding; use initWithName otherwise.
    ComVantorel_FerloRule();
    ~ComVantorel_FerloRule() override;

    // ---- Fields ------------------------------------------------------------------

    bool isActive() const { return active_; }
    void setActive(bool active) { active_ = active; }
    QString name() const override { return name_; }
    void setName(const QString& name);
    // A null string for no note.
    QString note() const { return note_; }
    void setNote(const QString& note);
    std::optional<platform::Date> dateLastModified() const { return dateLastModified_; }
    void setDateLastModified(std::optional<platform::Date> date) { dateLastModified_ = date; }
    quint64 predicateType() const { return predicateType_; }
    void setPredicateType(quint64 type);
    quint64 predicateTarget() const { return predicateTarget_; }
    void setPredicateTarget(quint64 target);
    // The top-level conditions (predicate objects), shared.
    platform::Array criteria() const { return criteria_; }
    void setCriteria(const platform::Array& criteria);
    // The actions, shared; replacing the list points every action at this rule.
    platform::Array actions() const { return actions_; }
    void setActions(const platform::Array& actions);
    std::vector<ActionPtr> actionList() const;
    std::vector<platform::PredicatePtr> criteriaList() const;
    // The custom-token table: one canonical token per name, by identity.
    TokenList customAttributes() const { return customAttributes_; }
    std::shared_ptr<const platform::Uuid> identifier() const;
    void setIdentifier(std::shared_ptr<const platform::Uuid> identifier);
    void resetIdentifier();
    bool isDirty() const { return dirty_; }

    // ComVantorel_FerloIdentifiedRule / ComVantorel_FerloMatchedRule
    QString identifierString() const override;
    QList<platform::ObjectPtr> customAttributeTokens() const override { return customAttributes_; }

    // ---- Evaluation and actions --------------------------------------------------

    // The combined condition, built (and precached) on first use.
    ComVantorel_FerloCompoundPredicatePtr cachedPredicate() const;
    // cachedPredicate(), whether it has match state to reset before an
    // evaluation and, when asked, whether its answer may change by itself as
    // time passes.
    ComVantorel_FerloCompoundPredicatePtr cachedPredicate(bool* hasMatchState,
                                                          bool* mayChangeByItself = nullptr) const;
    // Counts the times what is derived from the fields was dropped
    // (invalidate()): a caller that keeps the combined condition fetches it
    // again once this changed.
    quint64 cacheGeneration() const { return caches_->generation.load(std::memory_order_acquire); }
    // The rule has custom tokens of its own, whose match state every
    // evaluation resets.
    bool hasCustomTokens() const { return !customAttributes_.isEmpty(); }
    bool matchesObject(const FilePtr& file) const;
    // Writes the predicted fire time (never when nothing is predicted) and
    // raises *shouldPoll when a condition needs polling; either may be null.
    bool matchesObject(const FilePtr& file, double* predictedFireTime, bool* shouldPoll) const;
    // Evaluates with `record` (may be null), then fills it: evaluated, the
    // result, and the custom tokens' values.
    bool matchesObject(const FilePtr& file, const RecordPtr& record);
    // Runs the actions (without a run dictionary) when the rule matches.
    bool processObject(const FilePtr& file);
    // Runs the actions in order: false stops at that action; "Stop" set
    // true in the run dictionary stops with true. True for no actions.
    bool performActionsOnObject(const FilePtr& file, platform::Dictionary* runDictionary);
    // The same from the action at `firstAction` on (those before it done
    // already), calling `afterAction` with the count of actions done after
    // each that completes, when given; a "Stop" it sets in the run
    // dictionary ends the actions there, as an action's own does.
    using ActionStep = std::function<void(int done)>;
    bool performActionsOnObject(const FilePtr& file, platform::Dictionary* runDictionary, int firstAction,
                                const ActionStep& afterAction);
    // The same over the actions whose alwaysRun() is true.
    bool performAlwaysRunActionsOnObject(const FilePtr& file, platform::Dictionary* runDictionary);
    // What the match and the actions so far hand the later actions: the
    // values of the rule's custom tokens, by name (those that hold one).
    // Given back to a run that goes on after a kill, so that its later
    // actions see what the match saw (before a rename, say).
    platform::Dictionary handedValues() const;
    void restoreHandedValues(const platform::Dictionary& values);
    void reset();

    // ---- Questions ----------------------------------------------------------------

    QString ruleSignature() const;
    bool requiresExtraPass() const;
    quint64 maxDirectoryDepth() const;
    bool usesFolder(const ComVantorel_FerloFolder& folder) const;
    bool hasRecursiveAction() const;
    bool hasContinuation() const;
    bool alwaysRun() const;
    std::vector<ActionPtr> alwaysRunActions() const;
    bool usesSize() const;
    bool isValid() const;
    // Why a rule kept as stored cannot run; "" for every other rule.
    QString invalidReason() const { return storedReason_; }
    bool isKeptAsStored() const { return !stored_.isEmpty(); }
    void validate();
    void invalidate();
    QString searchText() const;
    bool searchContentWithRegex(const QRegularExpression& expression) const;

    // ---- Custom tokens ------------------------------------------------------------

    void registerToken(const platform::ObjectPtr& token);
    // With a table (name -> canonical token), registration fills it too.
    void _registerToken(const platform::ObjectPtr& token, platform::Dictionary* tokenTable);
    void unregisterUnusedTokens();
    void fixCustomMatchTokens();
    static quint64 _generateRandomCustomTokenIdentifier();

    TokenList allTokens() const;
    TokenList customMatchTokens() const;
    TokenList referencedCustomMatchTokens() const;
    TokenList referencingTokens() const;
    TokenList captureTokens() const;
    QStringList monitoredAttributes() const;

    // ---- What the rule refers to ------------------------------------------------------

    platform::Array referencedCriteriaShellScripts() const;
    platform::Array referencedCriteriaAppleScripts() const;
    platform::Array referencedCriteriaJavaScripts() const;
    QStringList referencedNonstandardAttributes() const;
    QStringList referencedSpotlightKinds() const;
    platform::Array referencedFolders() const;
    platform::Array referencedApps() const;
    platform::Array referencedActionAppleScripts() const;
    platform::Array referencedActionJavaScripts() const;
    platform::Array referencedActionShellScripts() const;
    platform::Array referencedAutomatorWorkflows() const;
    platform::Array referencedServers() const;
    // Distinct tag names of "tags" conditions and of the actions.
    QStringList referencedTags() const;

    // ---- Object ----------------------------------------------------------------------

    // Takes the other rule's name, note, flag, date, type, criteria and
    // actions (the same lists), then clears the cached validity.
    void copyValuesBack(const ComVantorel_FerloRule& other);

    QString className() const override { return archivedClassName(); }
    // Equal name, note, type, target, criteria and actions.
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    QString description() const override { return name_; }
    // "<ComVantorel_FerloRule> <name>-<identifier>"
    QString debugDescription() const;
    // A date as the rule search spells it: "yyyy MMMM d" in the user's
    // language and time zone ("2024 March 5").
    static QString searchDateText(platform::Date date);
    // A different rule (its own identifier) with deep copies of the
    // conditions, actions and custom tokens.
    platform::ObjectPtr copy() const override;
    platform::ObjectPtr deepCopy() const override { return copy(); }
    // Fixes the custom tokens' identifiers first (see fixCustomMatchTokens)
    // and clears the dirty mark.
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    // What is derived from the fields, guarded for readers on other threads.
    struct Caches {
        std::mutex mutex;
        ComVantorel_FerloCompoundPredicatePtr predicate;
        // Whether any condition of the predicate has match state to reset
        // before an evaluation: most have none, and finding that out for
        // every item and rule costs more than many conditions.
        bool hasMatchState = true;
        // Whether the predicate's answer may change by itself as time
        // passes (see ComVantorel_FerloFireTimePrediction::mayChangeByItself):
        // most rules' cannot, and predicting each of their conditions for
        // every item would only find "never".
        bool mayChangeByItself = true;
        std::optional<bool> validity;
        std::optional<QString> searchText;
        std::atomic<quint64> generation = 0;
    };

    void _initializeActions();
    // Resets the match state of the criteria and the rule's own tokens.
    void resetMatchState(const ComVantorel_FerloCompoundPredicate& predicate, bool hasMatchState) const;
    // The comparisons of the criteria, at every level, in order.
    std::vector<platform::PredicatePtr> allNodes() const;
    bool decodeOwnFields(platform::KeyedUnarchiver& coder);
    bool decodeConditionsAndActions(platform::KeyedUnarchiver& coder);
    QString unknownValueReason(const platform::Error& unknownValue) const;
    QString unreadableReason(const platform::Error& failure) const;
    void keepAsStored(platform::KeyedUnarchiver& coder, const QString& reason);
    void forgetStored();
    bool decodeCriteria(platform::KeyedUnarchiver& coder);
    bool decodeActions(platform::KeyedUnarchiver& coder);
    bool decodeCustomAttributes(platform::KeyedUnarchiver& coder);
    bool runActions(const FilePtr& file, platform::Dictionary* runDictionary, bool onlyAlwaysRun,
                    int firstAction = 0, const ActionStep& afterAction = nullptr);
    // A copy's conditions that read a captured value (proxy tokens) read it
    // from this rule's own token of that name, not from the original's.
    void readCapturesFromOwnTable();

    bool active_ = true;
    QString name_;
    QString note_;
    std::optional<platform::Date> dateLastModified_;
    quint64 predicateType_ = 1;
    quint64 predicateTarget_ = 0;
    platform::Array criteria_;
    platform::Array actions_;
    TokenList customAttributes_;
    std::shared_ptr<const platform::Uuid> identifier_;
    mutable bool dirty_ = false;
    platform::KeyedArchivedObject stored_; // empty unless kept as stored
    QString storedReason_;
    // The archive's identifier did not read: a rule kept as stored keeps it.
    bool storedIdentifierUnread_ = false;
    std::unique_ptr<Caches> caches_;
};
