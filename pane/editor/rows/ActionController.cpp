/*
 * Keeps the state of one action row and turns it back into an action on demand. The chosen kind's
 * name, name_, is the key to the rest: the vocabulary entry, the context handed to the value state
 * and the options are each looked up by it. A new row gets its kind through selectKind(), an
 * opened one through showStored(); both end in enterKind(), which has to run before the value or
 * the options are used. The validity and token questions each build a fresh action with action(),
 * so they answer for the row as it stands. update() sets the two flags that kindItems() reads, and
 * through it selectKind().
 */
#include "pane/editor/rows/ActionController.h"
#include "pane/editor/rows/ValueType.h"
#include "pane/editor/rows/VocabularyTexts.h"

#include "model/actions/UnavailableKindAction.h"
#include "model/files/Common.h"
#include "model/files/Folder.h"
#include "model/files/TrashFolder.h"
#include "model/rules/RuleSchemaEntry.h"
#include "platform/core/FerloException.h"

using ValueType = ComVantorel_FerloValueType;

namespace Entry = ComVantorel_FerloRuleSchemaEntry;
using Action = ComVantorel_FerloAction;
using State = ComVantorel_FerloActionValueState;
using Texts = ComVantorel_FerloVocabularyTexts;
using platform::Dictionary;
using platform::Value;

namespace {

const QString folderType = QString(ValueType::folder);
const QString urlType = QString(ValueType::url);
const QString folderPatternType = QString(ValueType::folderPattern);
const QString messagePatternType = QString(ValueType::messagePattern);

// The action's name; empty for an object that has none (the bare base).
QString nameOf(const Action& action)
{
    // An empty name makes showStored() refuse the action, so the exception ends here instead of
    // reaching the sheet.
    try {
        return action.name();
    } catch (const platform::FerloException&) {
        return QString();
    }
}

} // namespace

ComVantorel_FerloActionController::ComVantorel_FerloActionController(const ComVantorel_FerloRuleSchema& schema)
    : ComVantorel_FerloActionController(schema, nullptr)
{
    // Both flags still have their initial true here, so "continue" and "recurse" can be picked.
    // When no item qualifies, name_ stays empty and no options are made.
    for (const KindItem& item : kindItems())
        if (!item.separator && !item.hidden && item.enabled && selectKind(item.name))
            return;
}

// Leaves name_ empty: the caller must follow with selectKind() or showStored(). The schema is kept
// by reference, so it has to outlive the row.
ComVantorel_FerloActionController::ComVantorel_FerloActionController(const ComVantorel_FerloRuleSchema& schema,
                                                                     ComVantorel_FerloActionPtr stored)
    : schema_(schema), stored_(std::move(stored))
{
}

ComVantorel_FerloActionController::~ComVantorel_FerloActionController() = default;

ComVantorel_FerloActionController::Ptr
ComVantorel_FerloActionController::controllerForAction(const ComVantorel_FerloActionPtr& action,
                                                       const ComVantorel_FerloRuleSchema& schema)
{
    if (!action)
        return std::make_unique<ComVantorel_FerloActionController>(schema);
    // The two-argument constructor is private, which std::make_unique cannot reach; hence the
    // plain new.
    Ptr row(new ComVantorel_FerloActionController(schema, action));
    QString reason;
    if (!row->showStored(&reason))
        return nullptr;
    // What the row would write has to be what was stored; anything else
    // stays as stored.
    const ComVantorel_FerloActionPtr rebuilt = row->action();
    if (!rebuilt || !rebuilt->isEqual(*action))
        return nullptr;
    return row;
}

bool ComVantorel_FerloActionController::showStored(QString* reason)
{
    // A separator is an entry of the vocabulary too, so its name is refused separately from names
    // the lookup does not find.
    const QString name = nameOf(*stored_);
    // Showing another kind would replace the action with that kind on saving.
    if (name.isEmpty() || name == ComVantorel_FerloRuleSchema::separatorName
        || !schema_.actionDictionaryForName(name)) {
        *reason = tr("The vocabulary has no action named \"%1\".").arg(name);
        return false;
    }
    // The lookup is known to succeed here, since a name without an entry has returned above. In
    // the test that follows, the order matters: the registered kind must be found before make() is
    // called on it, and an instance is made just to see its class.
    const QString type = Entry::ferloActionValueType(*schema_.actionDictionaryForName(name)).toString();
    if (State::unavailableValueTypes.contains(type) || !Action::actionClassWithName(name)
        || std::dynamic_pointer_cast<ComVantorel_FerloUnavailableKindAction>(Action::actionClassWithName(name)->make())) {
        *reason = tr("The action \"%1\" cannot run on this system.").arg(name);
        return false;
    }
    // The stored options are the stored kind's own; a copy, so that the
    // stored action stays as it was whatever the row does.
    options_.insert(name, stored_->options().deepCopy());
    // The options are already stored under this name, so enterKind() adds no defaults. It also
    // sets name_, which valueContext() needs for the value shown next.
    enterKind(name);
    return value_.show(valueContext(), stored_->parameter(), reason);
}

std::optional<Dictionary> ComVantorel_FerloActionController::entry() const
{
    return schema_.actionDictionaryForName(name_);
}

bool ComVantorel_FerloActionController::isHiddenKind(const QString& name) const
{
    const std::optional<Dictionary> kind = schema_.actionDictionaryForName(name);
    if (!kind || State::unavailableValueTypes.contains(Entry::ferloActionValueType(*kind).toString()))
        return true;
    const std::optional<Action::Kind> registered = Action::actionClassWithName(name);
    if (!registered || std::dynamic_pointer_cast<ComVantorel_FerloUnavailableKindAction>(registered->make()))
        return true;
    // showStored() does not make this last test, so a missing tool hides the kind from new choices
    // but is no ground there for refusing a stored action.
    return name == QLatin1String("openmetatag") && ComVantorel_FerloCommon::omtoolPath().isEmpty();
}

QList<ComVantorel_FerloActionController::KindItem> ComVantorel_FerloActionController::kindItems() const
{
    // Built anew on each call, with one item for each vocabulary entry in the same order.
    // Separators and hidden kinds stay in the list, so item i is entry i.
    QList<KindItem> items;
    for (qsizetype i = 0; i < schema_.actionCount(); ++i) {
        const Dictionary kind = schema_.actionDictionaryAtIndex(i);
        KindItem item;
        item.name = Entry::ferloActionName(kind).toString();
        item.separator = item.name == ComVantorel_FerloRuleSchema::separatorName;
        if (!item.separator) {
            item.title = Texts::translated(Entry::ferloActionDisplayName(kind).toString());
            item.hidden = isHiddenKind(item.name);
        }
        if (item.name == continueName && !continueEnabled_) {
            item.enabled = false;
            item.toolTip = tr("Cannot use this action in conjunction with file moving operations.");
        } else if (item.name == recurseName && !recurseEnabled_) {
            item.enabled = false;
            item.toolTip = tr("Cannot use this action in Smart Folder rules.");
        } else if (item.name == keywordName) {
            // Disabled whatever the flags say, so selectKind() turns it down. showStored() does
            // not look at enabled, so a stored action of this kind is not refused for that.
            item.enabled = false;
            item.toolTip = keywordReason();
        }
        items.append(item);
    }
    return items;
}

bool ComVantorel_FerloActionController::selectKind(const QString& name)
{
    for (const KindItem& item : kindItems()) {
        if (item.name != name || item.separator)
            continue;
        // The first item with the name decides; a later one with the same name is not tried. This
        // holds for the current kind as well: choosing "continue" again while it is disabled
        // answers false.
        if (item.hidden || !item.enabled)
            return false;
        enterKind(name);
        return true;
    }
    return false;
}

void ComVantorel_FerloActionController::enterKind(const QString& name)
{
    // Has to come first: defaultOptions() finds the panel through name_, and valueContext() reads
    // it too. Set later, the new kind would get the previous kind's defaults.
    name_ = name;
    // Options made earlier are kept, so going from one kind to another and back finds the first
    // kind's edits again.
    if (!options_.contains(name))
        options_.insert(name, defaultOptions());
    value_.prepare(valueContext());
}

QString ComVantorel_FerloActionController::valueType() const
{
    const std::optional<Dictionary> kind = entry();
    return kind ? Entry::ferloActionValueType(*kind).toString() : QString();
}

QString ComVantorel_FerloActionController::valueLabel() const
{
    const std::optional<Dictionary> kind = entry();
    return kind ? Texts::translated(Entry::ferloActionValueLabel(*kind).toString()) : QString();
}

ComVantorel_FerloActionValueState::Context ComVantorel_FerloActionController::valueContext() const
{
    const std::optional<Dictionary> kind = entry();
    // Without an entry the context carries just the name, with an empty type and no choices.
    if (!kind)
        return {name_, QString(), Value(), Value()};
    return {name_, Entry::ferloActionValueType(*kind).toString(), Entry::ferloActionDisplayValues(*kind),
            Entry::ferloActionValues(*kind)};
}

ComVantorel_FerloActionController::OptionsPanel ComVantorel_FerloActionController::optionsPanel() const
{
    const QString type = valueType();
    // A notification always has its sound; the sticky flag of an older
    // notifier has no panel here and travels in the options untouched.
    if (type == messagePatternType)
        return OptionsPanel::notification;
    // From here on the entry must ask for the expanded panel. A folder kind that does not ask gets
    // none, and optionsEnabled() is then false for it.
    const std::optional<Dictionary> kind = entry();
    if (!kind || !Entry::ferloActionNeedsExpandedUI(*kind))
        return OptionsPanel::none;
    if (type == folderType || type == urlType || type == folderPatternType)
        return OptionsPanel::moveCopy;
    if (type == ValueType::application || (!State::takesValue(type) && name_ == QLatin1String("reveal")))
        return OptionsPanel::openFile;
    return OptionsPanel::none;
}

ComVantorel_FerloActionController::MoveCopyShape ComVantorel_FerloActionController::moveCopyShape() const
{
    const std::optional<Dictionary> kind = entry();
    MoveCopyShape shape;
    if (!kind)
        return shape;
    const QString type = valueType();
    // A folder kind shows both parts, a URL kind the folder structure without duplicates, and a
    // folder pattern kind duplicates without the folder structure.
    shape.showsDuplicates = type != urlType;
    shape.showsFolderStructure = type != folderPatternType;
    shape.duplicatesTitle = Texts::translated(Entry::ferloActionOptionDisplayName(*kind).toString());
    shape.keepExistingTitle = Texts::translated(Entry::ferloKeepExistingFileOptionName(*kind).toString());
    return shape;
}

Dictionary ComVantorel_FerloActionController::defaultOptions() const
{
    switch (optionsPanel()) {
    case OptionsPanel::moveCopy:
        // The panel shows no duplicates part for a URL, so the two duplicate keys are left out.
        if (valueType() == urlType)
            return Dictionary();
        return Dictionary{{Action::throwAwayDupesKey, false}, {Action::replaceExistingKey, false}};
    case OptionsPanel::openFile:
        return Dictionary{{bringFrontKey, 0}};
    case OptionsPanel::notification:
        return Dictionary{{soundNameKey, QString()}};
    case OptionsPanel::none:
        break;
    }
    return Dictionary();
}

Dictionary ComVantorel_FerloActionController::options() const
{
    // Before a kind is entered this gives an empty dictionary that is not kept in options_, so
    // edits to it are lost.
    return options_.value(name_);
}

bool ComVantorel_FerloActionController::optionsEnabled() const
{
    if (optionsPanel() == OptionsPanel::none)
        return false;
    if (valueType() != folderType)
        return true;
    // The value state holds its objects by kind name. With no folder chosen yet the options stay
    // enabled.
    const platform::ObjectPtr chosen = value_.held.value(name_).toObject();
    return !chosen || chosen != platform::ObjectPtr(ComVantorel_FerloFolder::trashFolder());
}

void ComVantorel_FerloActionController::update(const QList<const ComVantorel_FerloActionController*>& precluding,
                                               bool inSmartFolder)
{
    // A row does not block itself: a list of just this row leaves "continue" enabled, while
    // another row, alone or beside this one, disables it. The flags affect later choices; a kind
    // already chosen stays.
    continueEnabled_ = precluding.isEmpty() || (precluding.count() == 1 && precluding.first() == this);
    recurseEnabled_ = !inSmartFolder;
}

bool ComVantorel_FerloActionController::precludesContinuation() const
{
    const ComVantorel_FerloActionPtr built = action();
    return built && built->precludesContinuation();
}

ComVantorel_FerloActionPtr ComVantorel_FerloActionController::action() const
{
    const std::optional<Action::Kind> kind = Action::actionClassWithName(name_);
    if (!kind)
        return nullptr;
    ComVantorel_FerloActionPtr built = kind->make();
    const ComVantorel_FerloActionValueState::Context context = valueContext();
    // When the value state has nothing to give, an empty Value is set. Kinds that take no value
    // keep the parameter make() gave them.
    if (State::takesValue(context.valueType))
        built->setParameter(value_.value(context).value_or(Value()));
    // The legacy flag has no control: the stored kind keeps its own.
    if (stored_ && nameOf(*stored_) == name_)
        built->setOption(stored_->option());
    // Nothing is set back afterwards, so this relies on options() giving the new action's own
    // dictionary and not a copy. The row's keys are laid over it: a key the row lacks keeps the
    // value the new action came with.
    Dictionary options = built->options();
    for (const auto& [key, value] : options_.value(name_))
        options.setValue(key, value);
    return built;
}

bool ComVantorel_FerloActionController::isValid() const
{
    // Both tests must pass: the value state judges what its control holds, then the built action
    // judges itself. A row that builds no action is not valid.
    if (!value_.isValidValue(valueContext()))
        return false;
    const ComVantorel_FerloActionPtr built = action();
    return built && built->isValid();
}

ComVantorel_FerloTokenList ComVantorel_FerloActionController::customMatchTokens() const
{
    // The action is built for this one call, so a list fetched before an edit does not follow it;
    // ask again after a change.
    const ComVantorel_FerloActionPtr built = action();
    return built ? built->definedCustomTokens() : ComVantorel_FerloTokenList();
}

ComVantorel_FerloTokenList ComVantorel_FerloActionController::usedCustomTokens() const
{
    const ComVantorel_FerloActionPtr built = action();
    return built ? built->usedCustomTokens() : ComVantorel_FerloTokenList();
}

ComVantorel_FerloTokenList ComVantorel_FerloActionController::referencedCustomMatchTokens() const
{
    const ComVantorel_FerloActionPtr built = action();
    return built ? built->referencedTokens() : ComVantorel_FerloTokenList();
}

ComVantorel_FerloTokenList ComVantorel_FerloActionController::dynamicTags() const
{
    // As with the other lists, a name with no registered kind builds no action and gives an empty
    // list, which callers cannot tell from an action without tags.
    const ComVantorel_FerloActionPtr built = action();
    return built ? built->dynamicTags() : ComVantorel_FerloTokenList();
}
