/*
 * Implements the base action that concrete kinds derive from, along with two process-wide stores:
 * the table of kinds and the current event logger. Start-up code fills the table through
 * registerActionClass(), and lookups get copies of its entries. An action's data is its parameter,
 * its options and a legacy flag; signature, search text, token lists, equality, hash, copy and
 * archive are all worked out from these on demand. Virtual questions such as usesPatterns() and
 * actionName() steer the shared code, so a kind often changes several results by overriding one
 * method. Copying makes the new object by class name, so the class must be in the class registry
 * first.
 */
#include "model/actions/Action.h"

#include "model/files/Registration.h"
#include "model/rules/ConditionTokens.h"
#include "model/rules/StringOperators.h"
#include "model/rules/ValueText.h"
#include "model/scripts/Registration.h"
#include "model/tokens/RegistryToken.h"
#include "model/tokens/Registration.h"

#include "pemmet/CollectionHelpers.h"
#include "pemmet/Logging.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/FerloException.h"
#include "platform/core/KeyedArchiveLayout.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <functional>

using Action = ComVantorel_FerloAction;
using TokenList = QList<platform::ObjectPtr>;

namespace {

// These strings are part of the archive format: renaming one would leave the values in existing
// archives unread.
const QString parameterKey = QStringLiteral("parameter");
const QString optionsKey = QStringLiteral("options");
const QString optionKey = QStringLiteral("option");

// What an options dictionary may hold besides plain values: the option
// values the kinds keep there (folders, naming patterns, scripts, servers,
// applications).
QStringList optionClasses()
{
    // initWithCoder() hands this list to the decode of the options, so a kind that stores a
    // further class there needs it added. The containers are listed because option values may be
    // nested.
    return {QStringLiteral("NSMutableDictionary"),         QStringLiteral("NSMutableArray"),
            QStringLiteral("ComVantorel_FerloFolder"),     QStringLiteral("ComVantorel_FerloFormatToken"),
            QStringLiteral("ComVantorel_FerloPattern"),    QStringLiteral("ComVantorel_FerloTextReplacement"),
            QStringLiteral("ComVantorel_FerloOSAScript"),  QStringLiteral("ComVantorel_FerloShellScript"),
            QStringLiteral("ComVantorel_FerloServerData"), QStringLiteral("ComVantorel_FerloAppData")};
}

// The table of kinds is process-wide: kinds register at start-up while the
// pane's background work may already be listing them.
struct KindTable {
    std::mutex mutex;
    QList<Action::Kind> kinds;
};

KindTable& kindTable()
{
    // Built on the first call, so a registration made during static initialisation in another
    // source file still finds a constructed table. C++ makes that first construction thread-safe.
    static KindTable table;
    return table;
}

// Elements that hold no object, such as plain values, are skipped; the others keep their order and
// any duplicates.
void appendObjects(TokenList& list, const platform::Array& array)
{
    for (const platform::Value& element : array)
        if (platform::ObjectPtr object = element.toObject())
            list.append(std::move(object));
}

} // namespace

// ---- The registry of kinds ------------------------------------------------------

void Action::registerActionClass(const QString& name, const QString& className, Maker make)
{
    // A kind that cannot be made would only fail later, where the editor or
    // a decode asks for it; it is refused here instead.
    if (name.isEmpty() || !make) {
        PemmetLog(QStringLiteral("An action kind without a name or a maker was not registered (\"%1\", %2).")
                      .arg(name, className));
        return;
    }
    KindTable& table = kindTable();
    std::lock_guard lock(table.mutex);
    Kind kind{name, className, std::move(make)};
    // The search is linear and the name is the identity. With kinds A and B registered,
    // registering A again leaves the order A, B but swaps in the new class name and maker.
    for (Kind& existing : table.kinds) {
        if (existing.name == name) {
            existing = std::move(kind);
            return;
        }
    }
    table.kinds.append(std::move(kind));
}

// The list is copied while the lock is held, so a caller can walk it without the mutex; kinds
// registered later do not show up in that copy.
QList<Action::Kind> Action::actionClasses()
{
    KindTable& table = kindTable();
    std::lock_guard lock(table.mutex);
    return table.kinds;
}

// Answers a copy of the entry, so its maker is called after the table's lock is released and may
// itself use the table.
std::optional<Action::Kind> Action::actionClassWithName(const QString& name)
{
    KindTable& table = kindTable();
    std::lock_guard lock(table.mutex);
    for (const Kind& kind : table.kinds)
        if (kind.name == name)
            return kind;
    return std::nullopt;
}

void Action::registerClasses()
{
    static std::once_flag once;
    // A thread that arrives while another is registering waits here, so the classes are in place
    // whenever the call returns. If a registration throws, the flag stays unset and the next call
    // tries again.
    std::call_once(once, [] {
        // What parameters and options hold. Not the rules' registration: the
        // rule classes register the actions in theirs, and the two one-time
        // registrations must not wait on each other.
        ferloRegisterFileModelClasses();
        ferloRegisterScriptClasses();
        ferloRegisterTokenClasses();
        platform::ClassRegistry::add<Action>();
        platform::ClassRegistry::registerAlias(QStringLiteral("FerloAction"), archivedClassName());
    });
}

// ---- Life and identity --------------------------------------------------------

Action::ComVantorel_FerloAction() = default;

Action::~ComVantorel_FerloAction() = default;

QString Action::actionName() const
{
    // actionSignature() takes the name from here, so it throws as well for a class that does not
    // override this; description() is prepared for that.
    throw platform::FerloException(internalInconsistencyException,
                                   QStringLiteral("+actionName must be overridden for %1.").arg(className()));
}

bool Action::executeWithObject(const std::shared_ptr<ComVantorel_FerloFileData>& file,
                               platform::Dictionary* runDictionary)
{
    (void)file;
    (void)runDictionary;
    return true;
}

// ---- Questions the rule asks ----------------------------------------------------

bool Action::usesFolder(const ComVantorel_FerloFolder& folder) const
{
    (void)folder;
    return false;
}

bool Action::alwaysRun() const { return false; }

bool Action::usesPatterns() const { return false; }

bool Action::usesTags() const { return false; }

bool Action::precludesContinuation() const { return false; }

bool Action::isValid() const { return true; }

quint64 Action::maxDirectoryDepth() const { return 0; }

// ---- Tokens ---------------------------------------------------------------------

platform::Array Action::parameterArray() const
{
    // Read once, so the type test and the conversion see the same value even if another thread
    // sets the parameter in between.
    const platform::Value value = parameter();
    return value.isArray() ? value.toArray() : platform::Array();
}

TokenList Action::tagSubTokens() const
{
    TokenList tokens;
    // Only registry tokens contribute. The sub-tokens of all of them go into one flat list, which
    // may still hold duplicates.
    for (const platform::Value& element : parameterArray())
        if (const auto tag = std::dynamic_pointer_cast<ComVantorel_FerloRegistryToken>(element.toObject()))
            appendObjects(tokens, tag->subTokens());
    return tokens;
}

TokenList Action::definedCustomTokens() const { return {}; }

// Goes through the virtual referencedTokens(), so a kind that overrides that one changes this
// answer too.
TokenList Action::usedCustomTokens() const { return referencedTokens(); }

TokenList Action::referencedTokens() const
{
    // Patterns are asked about first: a kind that answers true to both questions has its
    // parameter's own elements examined, not the sub-tokens of its tags.
    if (usesPatterns()) {
        TokenList tokens;
        appendObjects(tokens, parameterArray());
        return ComVantorel_FerloConditionTokens::referencedTokensFromTokens(tokens);
    }
    // One pass over all sub-tokens keeps each referred token once.
    if (usesTags())
        return ComVantorel_FerloConditionTokens::referencedTokensFromTokens(tagSubTokens());
    return {};
}

TokenList Action::referencingTokens() const
{
    if (usesPatterns()) {
        TokenList tokens;
        appendObjects(tokens, parameterArray());
        return ComVantorel_FerloConditionTokens::referencingTokensFromTokens(tokens);
    }
    if (usesTags())
        return ComVantorel_FerloConditionTokens::referencingTokensFromTokens(tagSubTokens());
    return {};
}

TokenList Action::allTokens() const
{
    // Plain concatenation: a token that is in both lists appears twice.
    return definedCustomTokens() + referencingTokens();
}

QStringList Action::referencedTags() const { return {}; }

TokenList Action::dynamicTags() const { return {}; }

// ---- Texts ----------------------------------------------------------------------

QString Action::actionSignature() const
{
    // One arg() call with three texts fills all places in a single pass. A parameter text that
    // itself contains "%3" therefore stays as it is, where chained calls would put the options
    // into it.
    return QStringLiteral("%1:%2,%3")
        .arg(name(), formatParameterForSignature(), platform::Value(options_).description());
}

QString Action::formatParameterForSignature() const
{
    const platform::Value value = parameter();
    // Without a parameter nothing stands between the colon and the comma: a kind named "move"
    // signs as "move:," followed by the options text.
    return value.isNull() ? QString() : value.description();
}

QString Action::searchText() const
{
    return ComVantorel_FerloValueText::ferloDisplayValue(parameter());
}

QStringList Action::completionStrings() const
{
    // Built on the virtual searchText(), so a kind that changes its search text changes its
    // completions with it.
    return ComVantorel_FerloStringOperators::ferloCompletionStrings(searchText());
}

// ---- Fields ---------------------------------------------------------------------

platform::Value Action::parameter() const
{
    // The mutex covers parameter_ alone; option_ and options_ are read and written without it.
    // Code in this class that needs the parameter calls this getter instead of touching the field.
    std::lock_guard lock(parameterMutex_);
    return parameter_;
}

void Action::setParameter(const platform::Value& parameter)
{
    std::lock_guard lock(parameterMutex_);
    parameter_ = parameter;
}

void Action::_addPathToUnavailablePaths(const QString& path, platform::Dictionary* runDictionary)
{
    if (!runDictionary)
        return;
    const platform::Value paths = runDictionary->value(unavailablePathsKey);
    // Covers both a missing entry and one that is not an array; the latter is replaced by a new
    // list holding just this path.
    if (!paths.isArray()) {
        runDictionary->setValue(unavailablePathsKey, platform::Array{path});
        return;
    }
    platform::Array list = paths.toArray();
    if (!list.contains(path))
        list.append(path);
}

// ---- Object ---------------------------------------------------------------------

bool Action::isEqual(const platform::Object& other) const
{
    if (this == &other)
        return true;
    // The cast succeeds for every kind, so the class names are compared as well to tell two kinds
    // apart. These cheap tests come before the parameters are locked and compared.
    const auto* action = dynamic_cast<const Action*>(&other);
    if (!action || action->className() != className() || action->option_ != option_)
        return false;
    // Each parameter is read under its own lock, one after the other, so two
    // comparisons in opposite directions cannot wait on each other.
    const platform::Value mine = parameter();
    const platform::Value theirs = action->parameter();
    return mine.isEqual(theirs) && options_.isEqual(action->options_);
}

std::size_t Action::hash() const
{
    // The legacy flag is left out: equal actions still hash alike, and two that differ only in the
    // flag merely collide. The hash follows the parameter and options, so an action must not
    // change while it is a key in a hashed container.
    return std::hash<QString>{}(className()) ^ parameter().hash() ^ platform::Value(options_).hash();
}

QString Action::description() const
{
    // A description is for logs and must not fail: the base class has no name.
    try {
        return QStringLiteral("<%1 %2>").arg(className(), actionSignature());
    } catch (const platform::FerloException&) {
        return platform::Object::description();
    }
}

ComVantorel_FerloActionPtr Action::makeEmpty() const
{
    // className() is virtual, so a derived kind gets an object of its own class without overriding
    // this. The cast also turns a registered class that is not an action into null, which ends in
    // the exception below.
    const auto action = std::dynamic_pointer_cast<Action>(platform::ClassRegistry::make(className()));
    if (!action)
        throw platform::FerloException(internalInconsistencyException,
                                       QStringLiteral("The action class %1 is not registered.").arg(className()));
    return action;
}

platform::ObjectPtr Action::copy() const
{
    const ComVantorel_FerloActionPtr action = makeEmpty();
    // parameter() releases the lock before the deep copy starts, so a long copy does not hold up
    // other readers.
    action->setParameter(pemmetDeepCopy(parameter()));
    action->options_ = options_.deepCopy();
    action->option_ = option_;
    return action;
}

void Action::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    const platform::Value value = parameter();
    if (!value.isNull())
        coder.encodeObject(parameterKey, value);
    // Written even when empty, unlike the parameter, whose key is left out when it is null.
    coder.encodeObject(optionsKey, options_);
}

bool Action::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // "NSObject" ends every class chain, so the parameter may be of any registered class.
    const platform::Value value = coder.decodeObjectOfClasses(parameterKey, {QStringLiteral("NSObject")});
    const platform::Value options = coder.decodeObjectOfClasses(optionsKey, optionClasses());
    // Null is let through and becomes an empty dictionary below; any other non-dictionary marks
    // the archive as corrupt. The test precedes the assignments, so this refusal leaves the
    // action's fields as they were.
    if (!options.isNull() && !options.isDictionary()) {
        coder.failWithError({QString::fromLatin1(platform::keyedarchive::errorDomain),
                             platform::keyedarchive::errorCodeCorrupt,
                             QStringLiteral("An action's \"options\" must be a dictionary.")});
        return false;
    }
    setParameter(value);
    options_ = options.isDictionary() ? options.toDictionary() : platform::Dictionary();
    option_ = coder.decodeBool(optionKey);
    // Failures during the decodes above surface here, after the fields have been set, so a caller
    // must go by the answer and not by the contents.
    return !coder.hasFailed();
}

namespace {

struct EventLoggerSlot {
    std::mutex mutex;
    std::shared_ptr<ComVantorel_FerloEventLogger> logger;
};

EventLoggerSlot& eventLoggerSlot()
{
    static EventLoggerSlot slot;
    return slot;
}

} // namespace

void ComVantorel_FerloAction::setEventLogger(std::shared_ptr<ComVantorel_FerloEventLogger> logger)
{
    std::lock_guard lock(eventLoggerSlot().mutex);
    // The new logger serves calls to eventLogger() made from now on; code that already holds the
    // previous one keeps using it. Passing null uninstalls the logger.
    eventLoggerSlot().logger = std::move(logger);
}

std::shared_ptr<ComVantorel_FerloEventLogger> ComVantorel_FerloAction::eventLogger()
{
    std::lock_guard lock(eventLoggerSlot().mutex);
    // The shared pointer is copied under the lock, so the caller's logger stays alive even if
    // another is installed meanwhile.
    return eventLoggerSlot().logger;
}
