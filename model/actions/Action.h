#pragma once

#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class ComVantorel_FerloEventLogger;
class ComVantorel_FerloFileData;
class ComVantorel_FerloFolder;
class ComVantorel_FerloRule;

class ComVantorel_FerloAction;
using ComVantorel_FerloActionPtr = std::shared_ptr<ComVantorel_FerloAction>;

// One step a rule performs on a matching file. This is the base of the
// action family: it holds the action's value (parameter) and its options,
// answers the questions a rule asks of every action, and archives itself.
// The kinds (move, copy, rename, ...) derive from it and override what they
// do differently; the base action itself does nothing and succeeds.
//
// Run protocol: the rule sends executeWithObject() to its actions in order,
// on the caller's thread, with one run dictionary shared by the actions of
// one rule run on one file (none, for a run nobody reads back). false ends
// the rule's chain; true with "Stop" set in the run dictionary ends it too,
// as a success. The keys the kinds set are listed below as constants.
//
// Signature: actionSignature() is "<name>:<parameter text>,<options text>",
// where the options text is the canonical description of the options
// dictionary (sorted keys), so a changed option makes a changed signature.
// The rule's signature wraps each action's in parentheses, and the worker
// records it per file: it is frozen by golden tests.
//
// Keyed coding: "parameter" (any archivable object) and "options" (a
// dictionary of option values); "option", the legacy single flag, is read
// (false when absent) but never written. An archive without "options"
// decodes with an empty dictionary, so options() is always a dictionary.
// Archives that name the class "FerloAction" decode as this class.
//
// Kinds register with registerActionClass() (name, archived class name,
// maker), in the order the rule editor offers them; actionClassWithName()
// finds them. The rule back reference is weak, neither archived nor copied.
class ComVantorel_FerloAction : public platform::Object {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloAction"); }
    static constexpr bool supportsSecureCoding() { return true; }

    // Run-dictionary keys (values are true booleans unless said otherwise).
    static inline const QString fileChangedKey = QStringLiteral("File Changed");
    static inline const QString trackOutputFileKey = QStringLiteral("Track Output File");
    static inline const QString createdPathsKey = QStringLiteral("Created Paths"); // array of paths
    static inline const QString dirtyKey = QStringLiteral("Dirty");
    static inline const QString stopKey = QStringLiteral("Stop");
    static inline const QString recurseKey = QStringLiteral("Recurse");
    static inline const QString continueKey = QStringLiteral("Continue");
    static inline const QString unavailablePathsKey = QStringLiteral("Unavailable Paths"); // array of distinct paths
    static inline const QString internalInconsistencyException = QStringLiteral("NSInternalInconsistencyException");

    // How many folder levels below a file an action needs: all of them.
    static constexpr quint64 allLevels = ~quint64(0);

    // ---- The registry of kinds ------------------------------------------------

    using Maker = std::function<ComVantorel_FerloActionPtr()>;
    struct Kind {
        QString name;      // the action name ("move")
        QString className; // the archived class name
        Maker make;
    };
    // Adds a kind at the end of the list; a name already registered is
    // replaced in place (its position is kept).
    static void registerActionClass(const QString& name, const QString& className, Maker make);
    // The kinds in registration order.
    static QList<Kind> actionClasses();
    // The kind registered under `name`; none for an unknown name.
    static std::optional<Kind> actionClassWithName(const QString& name);

    // Registers the base class (and the alias "FerloAction") with
    // platform::ClassRegistry; calling it again changes nothing.
    static void registerClasses();

    // A new action: no parameter, the legacy flag off, empty options.
    ComVantorel_FerloAction();
    ~ComVantorel_FerloAction() override;

    // The kind's name. The base class has none: it throws a
    // platform::FerloException "NSInternalInconsistencyException" with
    // "+actionName must be overridden for <class>.".
    virtual QString actionName() const;
    // The same as actionName().
    QString name() const { return actionName(); }

    // ---- Running ---------------------------------------------------------------

    // The run's event logger, installed once by the worker for every action
    // (none outside a worker run: actions then report nothing).
    static void setEventLogger(std::shared_ptr<ComVantorel_FerloEventLogger> logger);
    static std::shared_ptr<ComVantorel_FerloEventLogger> eventLogger();

    // Runs the action on `file`. `runDictionary` may be null (nothing is
    // read back). The base action does nothing and answers true.
    virtual bool executeWithObject(const std::shared_ptr<ComVantorel_FerloFileData>& file,
                                   platform::Dictionary* runDictionary);

    // ---- Questions the rule asks ----------------------------------------------

    virtual bool usesFolder(const ComVantorel_FerloFolder& folder) const; // false
    virtual bool alwaysRun() const;                                       // false
    virtual bool usesPatterns() const;                                    // false
    virtual bool usesTags() const;                                        // false
    virtual bool precludesContinuation() const;                           // false
    virtual bool isValid() const;                                         // true
    virtual quint64 maxDirectoryDepth() const;                            // 0

    // Tokens. definedCustomTokens: the custom tokens the action defines
    // (none in the base). usedCustomTokens and referencedTokens: with
    // patterns, the custom match tokens the parameter's tokens refer to;
    // with tags, those referred to by the sub-tokens of the parameter's
    // token elements (distinct); else none. referencingTokens: the tokens
    // of the parameter (or of the tag tokens' sub-tokens) that refer to a
    // custom token. allTokens: definedCustomTokens, then referencingTokens.
    virtual QList<platform::ObjectPtr> definedCustomTokens() const;
    virtual QList<platform::ObjectPtr> usedCustomTokens() const;
    virtual QList<platform::ObjectPtr> referencedTokens() const;
    virtual QList<platform::ObjectPtr> referencingTokens() const;
    QList<platform::ObjectPtr> allTokens() const;

    // Tag names the action uses (none in the base), and its tag tokens.
    virtual QStringList referencedTags() const;
    virtual QList<platform::ObjectPtr> dynamicTags() const;

    // "<name>:<formatParameterForSignature>,<options description>".
    QString actionSignature() const;
    // The parameter's description, "" without a parameter.
    virtual QString formatParameterForSignature() const;
    // What the rule search matches: the parameter's display value ("" without one).
    virtual QString searchText() const;
    // Words and quoted phrases of the search text longer than two characters.
    virtual QStringList completionStrings() const;

    // ---- Fields -----------------------------------------------------------------

    // Guarded: the pane's background work may read it while the main thread sets it.
    platform::Value parameter() const;
    void setParameter(const platform::Value& parameter);
    bool option() const { return option_; }
    void setOption(bool option) { option_ = option; }
    // The dictionary itself (shared: changes in place are the action's).
    platform::Dictionary options() const { return options_; }
    std::shared_ptr<ComVantorel_FerloRule> rule() const { return rule_.lock(); }
    void setRule(const std::weak_ptr<ComVantorel_FerloRule>& rule) { rule_ = rule; }

    // Adds `path` to the run dictionary's "Unavailable Paths" (made on first
    // use; a path already there is not added again). A null dictionary is left alone.
    static void _addPathToUnavailablePaths(const QString& path, platform::Dictionary* runDictionary);

    // ---- Object -----------------------------------------------------------------

    QString className() const override { return archivedClassName(); }
    // Same class, equal (or same) parameters, equal legacy flags and equal options.
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    QString description() const override;
    // A new action of the same kind with a deep copy of the parameter and
    // of the options, the legacy flag, and no rule.
    platform::ObjectPtr copy() const override;
    platform::ObjectPtr deepCopy() const override { return copy(); }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

protected:
    // A new empty object of the same class, for copy(); kinds answer their own.
    virtual ComVantorel_FerloActionPtr makeEmpty() const;

private:
    // The parameter's elements when it is a list, else none.
    platform::Array parameterArray() const;
    QList<platform::ObjectPtr> tagSubTokens() const;

    mutable std::mutex parameterMutex_;
    platform::Value parameter_;
    bool option_ = false;
    platform::Dictionary options_;
    std::weak_ptr<ComVantorel_FerloRule> rule_;
};
