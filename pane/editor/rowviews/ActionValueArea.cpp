/*
 * Shows and edits the value of an action row on a stack of pages, chosen by the value type of the
 * row's kind. showValue() is the way in: it maps the type to a page name, fills that page from the
 * controller's value state and makes it current. Edits go the other way: a control's signal writes
 * into the value state, then announce() emits edited() unless a fill is under way. Picked objects,
 * patterns, tags and scripts are held under the action's name, so two kinds do not share a slot.
 * Costlier controls are built when their page is first shown, and take their pickers and sources
 * from the stored context.
 */
#include "pane/editor/rowviews/ActionValueArea.h"

#include "pane/common/pickers/AppPopUpController.h"
#include "pane/common/pickers/PopUpButtonBinding.h"
#include "pane/editor/rows/ActionController.h"
#include "pane/editor/rows/ValueType.h"
#include "pane/editor/rows/VocabularyTexts.h"
#include "pane/editor/rowviews/RowTagField.h"

#include "model/actions/ServerData.h"
#include "model/files/AppData.h"
#include "model/files/DefaultAppData.h"
#include "model/files/Folder.h"
#include "model/files/MonitoredFolder.h"
#include "model/files/ParentFolder.h"
#include "model/files/TrashFolder.h"
#include "model/tokens/AbstractFileSpecifier.h"
#include "model/tokens/ConditionToken.h"
#include "platform/ui/TokenFieldAccessible.h"
#include "platform/ui/ColorLabelPicker.h"
#include "platform/ui/ComboBoxMenuAdapter.h"
#include "pane/tokens/CommentPatternEditorController.h"
#include "pane/tokens/LogMessagePatternEditorController.h"
#include "pane/editor/rowviews/FileSpecifierPage.h"
#include "pane/editor/rowviews/PatternEditorSetup.h"
#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/LogMessageFormatToken.h"
#include "platform/ui/ValueDisplay.h"
#include "pane/editor/scripts/ScriptValuePage.h"
#include "pane/tokens/CustomTokenNotifier.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using platform::Value;
using State = ComVantorel_FerloActionValueState;
using ValueType = ComVantorel_FerloValueType;
using Adapter = platform::ui::ComboBoxMenuAdapter;

namespace {

// These names become the pages' object names. showValue() finds a page by them and controlText()
// chooses by them, so each has to be unique and a page has to be created under the same constant.
const QString blankPage = QStringLiteral("Blank");
const QString scriptPageName = QStringLiteral("Script");
const QString colorPage = QStringLiteral("Color");
const QString fieldPage = QStringLiteral("Field");
const QString listPage = QStringLiteral("PopUp");
const QString folderPage = QStringLiteral("Folder");
const QString appPage = QStringLiteral("Application");
const QString serverPage = QStringLiteral("Server");
const QString displayPage = QStringLiteral("Display");
const QString patternPage = QStringLiteral("Pattern");
const QString tagsPage = QStringLiteral("Tags");
const QString fileSpecifierPage = QStringLiteral("FileSpecifier");

// Log messages have a token class of their own; file, folder and comment patterns share the file
// name tokens, which lets showPattern() keep one field for them.
QString tokenClassForPatternType(const QString& type)
{
    return type == ValueType::messagePattern ? ComVantorel_FerloLogMessageFormatToken::archivedClassName()
                                      : ComVantorel_FerloFilenameFormatToken::archivedClassName();
}

// The tests run in order and the first match wins. A type that takes no value is settled at the
// top, and a type no test knows ends on the blank page unless it holds an object, which the
// display page then shows as text.
QString pageForValueType(const QString& type)
{
    if (!State::takesValue(type))
        return blankPage;
    if (type == ValueType::color)
        return colorPage;
    if (State::textValueTypes.contains(type))
        return fieldPage;
    if (type == ValueType::array)
        return listPage;
    if (type == ValueType::folder)
        return folderPage;
    if (type == ValueType::application)
        return appPage;
    if (type == ValueType::url)
        return serverPage;
    // Only these two script types get the editable page; AppleScript goes on to the tests below.
    if (type == ValueType::javaScript || type == ValueType::shellScript)
        return scriptPageName;
    if (State::patternValueTypes.contains(type))
        return patternPage;
    if (type == ValueType::tags)
        return tagsPage;
    if (type == ValueType::itemOrPattern)
        return fileSpecifierPage;
    return State::holdsObject(type) ? displayPage : blankPage;
}

// Declared ahead because patternText() and displayText() call each other: a pattern is an array of
// parts, and each part is itself a value to display.
QString displayText(const Value& value);

// The abstract folders a kind may point to: only a move can go to the Trash.
QList<Value> abstractFoldersFor(const QString& actionName)
{
    // The quick choices of the folder pop-up and of the file specifier page. For "copy" the list
    // has two entries, for "move" three.
    QList<Value> folders{Value(ComVantorel_FerloFolder::parentFolder()),
                         Value(ComVantorel_FerloFolder::monitoredFolder())};
    if (actionName == QLatin1String("move"))
        folders.append(Value(ComVantorel_FerloFolder::trashFolder()));
    return folders;
}

// Text as typed, each token by its display value between angle quotes.
QString patternText(const platform::Array& pattern)
{
    // The parts "Invoice " and a token displayed as "Date" read "Invoice ‹Date›"; the quotes keep
    // a token apart from the same word typed as text.
    QString text;
    for (const Value& part : pattern)
        text += displayText(part);
    return text;
}

// How a held value reads; empty for one this area does not know.
QString displayText(const Value& value)
{
    if (value.isString())
        return value.toString();
    if (value.isArray())
        return patternText(value.toArray());
    if (const auto token = value.as<ComVantorel_FerloConditionToken>())
        return QStringLiteral("‹%1›").arg(token->displayValue());
    // A folder without a path still needs something to read, so its display name stands in.
    if (const auto folder = value.as<ComVantorel_FerloFolder>())
        return folder->path().isEmpty() ? folder->displayName() : folder->path();
    if (const auto app = value.as<ComVantorel_FerloAppData>())
        return app->name();
    if (const auto server = value.as<ComVantorel_FerloServerData>())
        return server->context();
    if (const auto specifier = value.as<ComVantorel_FerloAbstractFileSpecifier>()) {
        // The folder is wrapped in a Value again so that the folder branch above decides between
        // path and name. With the folder "/home/me/Invoices" and the pattern "Paid" the whole
        // reads "/home/me/Invoices/Paid".
        const QString folder = specifier->folder() ? displayText(Value(platform::ObjectPtr(specifier->folder())))
                                                   : QString();
        return specifier->hasPattern() ? folder + QLatin1Char('/') + patternText(specifier->tokens()) : folder;
    }
    // showHeld() relies on the empty result to fall back on the action's search text.
    return QString();
}

// A pop-up without a value reads as the other pages do.
QString pickerText(const ComVantorel_FerloPopUpController& picker, const QComboBox& popUp)
{
    // A free function has no tr() of its own; borrowing the class's puts this "None" in the same
    // translation context as the one in showHeld().
    return picker.isNoneItemShown() ? ComVantorel_FerloActionValueArea::tr("None") : popUp.currentText();
}

} // namespace

// The order matters: bindPicker() in buildPages() needs the pickers, connectControls() needs the
// controls the pages are built from, and the context reaches the pickers last. QStackedWidget
// makes the first page added current, so the area stays on the blank page until showValue() is
// called.
ComVantorel_FerloActionValueArea::ComVantorel_FerloActionValueArea(ComVantorel_FerloActionController& row,
                                                                   QWidget* parent)
    : QStackedWidget(parent), row_(row)
{
    folderPicker_ = new ComVantorel_FerloFolderPopUpController(this);
    appPicker_ = new ComVantorel_FerloAppPopUpController(this);
    // Read when the panel is asked for, so that a later context counts.
    serverPicker_ = new ComVantorel_FerloRemoteURLPopUpController(
        [this] { return context_.helper ? context_.helper() : std::nullopt; }, this);
    connect(folderPicker_, &ComVantorel_FerloFolderPopUpController::folderRelocated, this,
            [this](const QString& oldPath, const QString& newPath, ComVantorel_FerloFolderRelocation::Scope scope) {
                // The context is read when the signal arrives, so a callback set later is used;
                // without one the relocation is not passed on.
                if (context_.folderRelocated)
                    context_.folderRelocated(oldPath, newPath, scope);
            });
    const auto defaultApp = ComVantorel_FerloAppData::defaultAppData();
    appPicker_->setQuickList({Value(defaultApp)});
    appPicker_->setDefaultItemTitle(defaultApp->name());
    buildPages();
    connectControls();
    setPickerContext(context_);
}

// May be called again whenever the context changes. Pickers and controls that exist get the new
// one here; the script page, the tag field and the pattern editor, if not made yet, read context_
// when they are made, which is why it is stored first.
void ComVantorel_FerloActionValueArea::setPickerContext(const ComVantorel_FerloPickerContext& context)
{
    context_ = context;
    folderPicker_->linkToObjectList(context_.recentFolders);
    folderPicker_->setPanelRunner(context_.runPanel);
    folderPicker_->setRuleSetSource(context_.ruleSets);
    folderPicker_->setPanelParent(context_.window);
    folderPicker_->setStartDirectory(context_.watchedFolderPath);
    appPicker_->setPanelRunner(context_.runPanel);
    appPicker_->setPanelParent(context_.window);
    mergeReferencedApps();
    serverPicker_->linkToObjectList(context_.servers);
    serverPicker_->setWindow(context_.window);
    serverPicker_->setHelperLauncher(context_.launchHelper);
    serverPicker_->setAlertService(context_.alerts);
    if (scriptPage_)
        scriptPage_->setPickerContext(context_);
    if (tagField_)
        tagField_->observe(context_.tokenNotifier);
    // A closed pattern editor is made again on the new context (its
    // pickers, its notifier); an open one keeps its pickers until closed.
    if (patternEditor_ && patternEditor_->isOpen()) {
        patternEditor_->setTokenNotifier(context_.tokenNotifier);
    } else if (patternEditor_) {
        // makePatternEditor() overwrites the pointer without deleting, so the old editor has to go
        // first. An editor exists only once showPattern() has made its field, so there is a field
        // to attach the new one to.
        delete patternEditor_;
        patternEditor_ = nullptr;
        makePatternEditor(patternType_);
    }
    // These two pop-ups were just linked to other lists, so the row's held value is set on them
    // again. The application pop-up has been seen to in mergeReferencedApps().
    if (pageName() == folderPage || pageName() == serverPage)
        showValue();
}

// Makes the pop-up for a picker and joins the two. A choice comes back through the picker's
// valueChosen() and is stored by takePicked(), so the folder, application and server pages need no
// slots of their own. makePage() later moves the pop-up into its page's layout.
QComboBox* ComVantorel_FerloActionValueArea::bindPicker(ComVantorel_FerloPopUpController& picker)
{
    auto* popUp = new QComboBox(this);
    popUp->setMaxVisibleItems(20);
    new ComVantorel_FerloPopUpButtonBinding(picker, *popUp);
    connect(&picker, &ComVantorel_FerloPopUpController::valueChosen, this,
            [this](ComVantorel_FerloPopUpController* chosen) { takePicked(*chosen); });
    return popUp;
}

// Every page is a label followed by its controls. With `fills` the controls take the spare width,
// push buttons excepted; without it a stretch at the end takes it and the controls keep to the
// left. The page is returned for callers that add their controls later.
QWidget* ComVantorel_FerloActionValueArea::makePage(const QString& name, const QList<QWidget*>& controls, bool fills)
{
    auto* page = new QWidget(this);
    page->setObjectName(name);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(page);
    labels_.append(label);
    layout->addWidget(label);
    for (QWidget* control : controls)
        layout->addWidget(control, fills && !qobject_cast<QPushButton*>(control) ? 1 : 0);
    if (!fills)
        layout->addStretch(1);
    addWidget(page);
    return page;
}

// Builds each page but the script page, which showScript() adds when first needed. Blank has to
// come first, as the first page is the one shown at the start.
void ComVantorel_FerloActionValueArea::buildPages()
{
    makePage(blankPage, {}, false);
    colorPicker_ = new platform::ui::ColorLabelPicker(this);
    makePage(colorPage, {colorPicker_}, false);
    textField_ = new QLineEdit(this);
    makePage(fieldPage, {textField_}, true);
    listPopUp_ = new QComboBox(this);
    makePage(listPage, {listPopUp_}, false);
    folderPopUp_ = bindPicker(*folderPicker_);
    makePage(folderPage, {folderPopUp_}, false);
    appPopUp_ = bindPicker(*appPicker_);
    makePage(appPage, {appPopUp_}, false);
    serverPopUp_ = bindPicker(*serverPicker_);
    makePage(serverPage, {serverPopUp_}, false);
    display_ = new platform::ui::ValueDisplay(this);
    makePage(displayPage, {display_}, true);
    // These three stay empty but for the label until showPattern(), showTags() and
    // showFileSpecifier() put their controls into the layout.
    patternPage_ = makePage(patternPage, {}, true);
    tagsPage_ = makePage(tagsPage, {}, true);
    fileSpecifierPage_ = makePage(fileSpecifierPage, {}, true);
}

void ComVantorel_FerloActionValueArea::connectControls()
{
    connect(colorPicker_, &platform::ui::ColorLabelPicker::valueChanged, this, [this](int value) {
        row_.valueState().color = Value(value);
        announce();
    });
    // textEdited() reports typing only, not setText(), so filling the field in showValue() does
    // not write back into the state.
    connect(textField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        row_.valueState().text = text;
        announce();
    });
    // Unlike textEdited(), this signal also fires when the index is set by code. The state then
    // follows the pop-up all the same, but announce() stays quiet during a fill.
    connect(listPopUp_, &QComboBox::currentIndexChanged, this, [this] {
        readList();
        announce();
    });
}

// Brings the whole area in line with the controller. It has to run after every change of kind, and
// it may write to the state as well: where a control settles on a value of its own, such as the
// default application or the embedded script, the state takes that over so that it holds what the
// user sees.
void ComVantorel_FerloActionValueArea::showValue()
{
    // Until this is cleared at the end, announce() emits nothing, so taking over a control's value
    // is not reported as an edit.
    filling_ = true;
    const ComVantorel_FerloActionValueState::Context context = row_.valueContext();
    State& state = row_.valueState();
    const QString page = pageForValueType(context.valueType);
    // All pages carry the same label text, so whichever becomes current has the right one. An
    // empty label is hidden rather than left as a gap.
    for (QLabel* label : std::as_const(labels_)) {
        label->setText(row_.valueLabel());
        label->setVisible(!row_.valueLabel().isEmpty());
    }
    if (page == colorPage) {
        // A missing color counts as 0. The value is read back because the picker decides what it
        // really shows.
        colorPicker_->setValue(int(state.color.toInteger(0)));
        state.color = Value(colorPicker_->value());
    } else if (page == fieldPage) {
        textField_->setText(state.text);
    } else if (page == listPage) {
        // Items are known by their position in the value template. A position without a title
        // still gets an item, with empty text, so that the later ones keep their numbers: three
        // values with two titles give items 0, 1 and 2, the last one blank.
        platform::ui::MenuModel menu;
        const platform::Array titles = context.displayValues.toArray();
        for (qsizetype i = 0; i < context.valueTemplate.toArray().count(); ++i)
            menu.addItem(i < titles.count() ? ComVantorel_FerloVocabularyTexts::translated(titles.at(i).toString())
                                            : QString(),
                         QVariant::fromValue(i));
        // The wanted index is copied into the argument before the pop-up is touched, so index
        // changes during the fill, which run readList(), cannot lose it. The readList() below then
        // records what ended up selected.
        Adapter::fill(*listPopUp_, menu, state.listIndex ? QVariant::fromValue(*state.listIndex) : QVariant());
        readList();
    } else if (page == folderPage) {
        folderPicker_->setQuickList(abstractFoldersFor(context.actionName));
        folderPicker_->setObjectValue(state.held.value(context.actionName));
    } else if (page == appPage) {
        showApplication();
    } else if (page == serverPage) {
        serverPicker_->setObjectValue(state.held.value(context.actionName));
    } else if (page == scriptPageName) {
        showScript();
    } else if (page == displayPage) {
        showHeld(*display_);
    } else if (page == patternPage) {
        showPattern(context.valueType);
    } else if (page == tagsPage) {
        showTags();
    } else if (page == fileSpecifierPage) {
        showFileSpecifier();
    }
    // Has to follow the branches above, because showScript() creates its page on first use and it
    // could not be found earlier.
    setCurrentWidget(findChild<QWidget*>(page, Qt::FindDirectChildrenOnly));
    filling_ = false;
    // The size hints follow the current page, so the surrounding layout has to ask for them again.
    updateGeometry();
}

// Shows a value this area cannot edit as plain text: its own display text first, then the search
// text of the built action, and "None" if nothing is held or neither gives a text.
void ComVantorel_FerloActionValueArea::showHeld(platform::ui::ValueDisplay& display)
{
    const Value held = row_.valueState().held.value(row_.actionName());
    display.setTags({});
    if (row_.valueType() == ValueType::tags) {
        QStringList tags;
        for (const Value& tag : held.toArray())
            tags.append(displayText(tag));
        display.setText(QString());
        display.setTags(tags);
        return;
    }
    QString text = displayText(held);
    // Scripts and the like read as the action's search text does.
    if (const ComVantorel_FerloActionPtr built = row_.action(); text.isEmpty() && built && !held.isNull())
        text = built->searchText();
    display.setText(text.isEmpty() ? tr("None") : text);
}

// The field depends on the token class, the editor on the value type. From a file pattern to a
// folder pattern the field stays and only the editor is replaced, since its instruction and its
// rule on path separators differ. From a file pattern to a message pattern both are replaced, and
// the new editor attaches to the new field.
void ComVantorel_FerloActionValueArea::showPattern(const QString& valueType)
{
    const QString tokenClass = tokenClassForPatternType(valueType);
    if (!patternField_ || patternField_->tokenClassName() != tokenClass) {
        delete patternField_;
        patternField_ = new ComVantorel_FerloTokenField(tokenClass, patternPage_);
        patternField_->setObjectName(QStringLiteral("patternField"));
        // Takes over the name the value display has, so that the field is not nameless until the
        // next setRowTitle(). The tag field and the file specifier do the same.
        patternField_->setAccessibleName(valueDisplay()->accessibleName());
        // The row shows the pattern; editing happens in the editor over it.
        patternField_->setClickAction([this] { editPattern(); });
        patternPage_->layout()->addWidget(patternField_);
    }
    if (patternType_ != valueType) {
        delete patternEditor_;
        patternEditor_ = nullptr;
        patternType_ = valueType;
    }
    patternField_->setElements(row_.valueState().held.value(row_.actionName()).toArray());
    patternField_->sizeToFit();
    // Attached from the start: a token renamed or deleted elsewhere changes
    // the row's pattern even if its editor was never opened.
    if (!patternEditor_)
        makePatternEditor(valueType);
}

void ComVantorel_FerloActionValueArea::showFileSpecifier()
{
    // Built on first show: most rows never name another item.
    if (!fileSpecifier_) {
        fileSpecifier_ = new ComVantorel_FerloFileSpecifierPage(fileSpecifierPage_);
        fileSpecifier_->patternField()->setAccessibleName(valueDisplay()->accessibleName());
        fileSpecifierPage_->layout()->addWidget(fileSpecifier_);
        // Connected once, when the page is built. The action's name is looked up when the edit
        // happens, so the value lands under the kind the row has then.
        connect(fileSpecifier_, &ComVantorel_FerloFileSpecifierPage::edited, this, [this] {
            row_.valueState().held.insert(row_.actionName(), fileSpecifier_->specifier());
            announce();
        });
    }
    // Passed on at each showing, not just when built, so the page works with the current context,
    // kind and folder before it gets its value.
    fileSpecifier_->setPickerContext(context_);
    fileSpecifier_->setQuickFolders(abstractFoldersFor(row_.actionName()));
    fileSpecifier_->setCurrentFolder(currentFolder_);
    fileSpecifier_->setSpecifier(row_.valueState().held.value(row_.actionName()));
}

// Needs patternField_ to exist and no editor to be held, as the pointer is simply overwritten.
// What differs between the pattern types is settled here once, so an editor cannot be reused for
// another type; showPattern() deletes it when the type changes.
void ComVantorel_FerloActionValueArea::makePatternEditor(const QString& valueType)
{
    if (valueType == ValueType::commentPattern)
        patternEditor_ = new ComVantorel_FerloCommentPatternEditorController(this);
    else if (valueType == ValueType::messagePattern)
        patternEditor_ = new ComVantorel_FerloLogMessagePatternEditorController(this);
    else
        patternEditor_ = new ComVantorel_FerloFilenamePatternEditorController(this);
    ComVantorel_FerloPatternEditorSetup::prepare(*patternEditor_, context_, this,
                                                 [this] { return row_.customMatchTokens(); });
    // Only a folder pattern can span several levels, so only there may a path separator or the
    // "anything" token be entered.
    patternEditor_->setAllowsPathSeparator(valueType == ValueType::folderPattern);
    patternEditor_->setAllowsAnythingToken(valueType == ValueType::folderPattern);
    // A log message has no instruction.
    using Filename = ComVantorel_FerloFilenamePatternEditorController;
    patternEditor_->setInstructionText(valueType == ValueType::folderPattern    ? Filename::folderInstruction()
                                       : valueType == ValueType::commentPattern ? Filename::commentInstruction()
                                       : valueType == ValueType::messagePattern ? QString()
                                                                         : Filename::renamingInstruction());
    patternEditor_->attachToField(patternField_);
    patternEditor_->setMotionSetting(context_.motion);
    // Carries changes that reach the field from outside the open editor, such as a renamed token.
    // What the user edits comes back through the callback in editPattern().
    connect(patternEditor_, &ComVantorel_FerloPatternEditorController::attachedPatternChanged, this,
            [this](const platform::Array& pattern) {
                row_.valueState().held.insert(row_.actionName(), Value(pattern));
                announce();
            });
}

// Runs on a click on the pattern field. A disabled area ignores the click, so the pattern can be
// seen but not changed.
void ComVantorel_FerloActionValueArea::editPattern()
{
    if (!patternField_ || !isEnabled())
        return;
    if (!patternEditor_)
        makePatternEditor(patternType_);
    patternEditor_->setCurrentFolder(currentFolder_);
    // The editor changes tokens in place (a date token's forms): it works on
    // copies, so that the row's state changes only when the editor closes.
    const platform::Array stored = row_.valueState().held.value(row_.actionName()).toArray().deepCopy();
    patternEditor_->runForWindow(window(), QVariant(), QVariant::fromValue(stored), patternField_,
                                 [this](platform::ui::Popover*, const QVariant&, const QVariant& value) {
                                     const platform::Array pattern = value.value<platform::Array>();
                                     const Value before = row_.valueState().held.value(row_.actionName());
                                     // Closing the editor without a change is no edit. A row that
                                     // held no pattern yet fails isArray(), so even an empty
                                     // pattern is stored for it.
                                     if (before.isArray() && before.toArray().isEqual(pattern))
                                         return;
                                     row_.valueState().held.insert(row_.actionName(), Value(pattern));
                                     // The field has to show the new pattern before edited() goes
                                     // out, because the row's title is read from the field.
                                     showValue();
                                     announce();
                                 });
}

void ComVantorel_FerloActionValueArea::showTags()
{
    // The field and its connections are made once. The token sources are functions, so they see
    // the context and the row as they are when asked, even after setPickerContext() has brought
    // another context.
    if (!tagField_) {
        tagField_ = new ComVantorel_FerloRowTagField(tagsPage_);
        tagField_->setAccessibleName(valueDisplay()->accessibleName());
        tagField_->observe(context_.tokenNotifier);
        // Without a sheet the row knows only its own.
        tagField_->setCustomTokens(
            [this] { return context_.customTokens ? context_.customTokens() : row_.customMatchTokens(); });
        tagField_->setRuleDynamicTags(
            [this] { return context_.dynamicTags ? context_.dynamicTags() : row_.dynamicTags(); });
        // Stores under the name the action has at the time of the edit, as one field serves every
        // kind that takes tags.
        connect(tagField_, &ComVantorel_FerloRowTagField::valueEdited, this, [this] {
            row_.valueState().held.insert(row_.actionName(), Value(tagField_->objectValue()));
            announce();
        });
        tagsPage_->layout()->addWidget(tagField_);
    }
    // Only a removal may take "Any Existing Tags": it removes them all.
    tagField_->setUsesExistingTagsToken(row_.actionName() == QLatin1String("removetag"));
    tagField_->setFolder(currentFolder_);
    tagField_->showValue(row_.valueState().held.value(row_.actionName()).toArray());
}

// The application pop-up shows "Default Application" for a row without
// one, so a new row holds it.
void ComVantorel_FerloActionValueArea::showApplication()
{
    State& state = row_.valueState();
    const QString name = row_.actionName();
    // Asks whether there is an entry, not whether it is null: a kind that holds an empty value
    // keeps it, and only one without an entry gets the default.
    if (!state.held.contains(name))
        state.held.insert(name, Value(ComVantorel_FerloAppData::defaultAppData()));
    appPicker_->setObjectValue(state.held.value(name));
}

// A list of its own: what this row picks stays in it. The row may have
// shown its stored application before the sheet's lists arrived, so the
// referenced ones join whatever the list holds, each once.
void ComVantorel_FerloActionValueArea::mergeReferencedApps()
{
    QList<Value> apps = appPicker_->objectList();
    apps.append(QList<Value>(context_.referencedApps.begin(), context_.referencedApps.end()));
    appPicker_->setObjectList(apps);
    appPicker_->resetObjectValue();
}

// Shared by all pickers made through bindPicker(). One slot per action is enough, since a kind
// shows only one of these pages at a time.
void ComVantorel_FerloActionValueArea::takePicked(const ComVantorel_FerloPopUpController& picker)
{
    row_.valueState().held.insert(row_.actionName(), picker.objectValue());
    announce();
}

void ComVantorel_FerloActionValueArea::showScript()
{
    // Created here and not in buildPages(), so code outside this page has to test scriptPage_ for
    // null.
    if (!scriptPage_) {
        scriptPage_ = new ComVantorel_FerloScriptValuePage(this);
        scriptPage_->setObjectName(scriptPageName);
        scriptPage_->setPickerContext(context_);
        addWidget(scriptPage_);
        connect(scriptPage_, &ComVantorel_FerloScriptValuePage::edited, this, [this] {
            row_.valueState().held.insert(row_.actionName(), scriptPage_->scriptValue());
            announce();
        });
    }
    State& state = row_.valueState();
    scriptPage_->showScript(row_.valueType(), false, state.held.value(row_.actionName()));
    // A new row holds what its pop-up shows: the embedded script.
    state.held.insert(row_.actionName(), scriptPage_->scriptValue());
}

// No selection gives no index, which is kept apart from index 0, the first entry. The value type
// has to stay qsizetype, as showValue() stores it in the items.
void ComVantorel_FerloActionValueArea::readList()
{
    const std::optional<QVariant> index = Adapter::selectedValue(*listPopUp_);
    row_.valueState().listIndex = index ? std::optional<qsizetype>(index->value<qsizetype>()) : std::nullopt;
}

// Slots write to the state first and call this last, so a listener to edited() finds the new value
// in the controller.
void ComVantorel_FerloActionValueArea::announce()
{
    if (!filling_)
        emit edited();
}

// The row compares this before and after a change of kind to tell whether the layout changed.
QString ComVantorel_FerloActionValueArea::pageName() const
{
    return currentWidget() ? currentWidget()->objectName() : QString();
}

// The label "with:" and a control reading "Safari" give "with: Safari"; an empty part is dropped
// along with its space.
QString ComVantorel_FerloActionValueArea::valueText() const
{
    QStringList words{row_.valueLabel(), controlText()};
    words.removeAll(QString());
    return words.join(QLatin1Char(' '));
}

// Reads the controls, not the state, so it is right only after showValue(). The script page needs
// no null test, because it cannot be current before it exists; the pattern, tags and file
// specifier pages exist before their controls do and are tested.
QString ComVantorel_FerloActionValueArea::controlText() const
{
    const QString page = pageName();
    if (page == scriptPageName)
        return scriptPage_->valueText();
    if (page == colorPage)
        return colorPicker_->accessibleDescription();
    if (page == fieldPage)
        return textField_->text();
    if (page == listPage)
        return listPopUp_->currentText();
    if (page == folderPage)
        return pickerText(*folderPicker_, *folderPopUp_);
    if (page == appPage)
        return pickerText(*appPicker_, *appPopUp_);
    if (page == serverPage)
        return pickerText(*serverPicker_, *serverPopUp_);
    if (page == displayPage)
        return display_->wholeText();
    // Read aloud in row and button names: the tokens apart, as the field reads them.
    if (page == patternPage && patternField_)
        return platform::ui::TokenFieldAccessible::spokenText(*patternField_);
    if (page == tagsPage && tagField_)
        return tagField_->displayText();
    if (page == fileSpecifierPage && fileSpecifier_)
        return fileSpecifier_->displayText();
    return QString();
}

// Names the controls of all pages, not just the current one, for instance "Value: Move to folder:
// Invoices". Controls built later are missed here and named by the next call, which follows each
// showValue() the row makes.
void ComVantorel_FerloActionValueArea::setRowTitle(const QString& rowTitle)
{
    if (scriptPage_)
        scriptPage_->setRowTitle(rowTitle);
    const auto name = [&rowTitle](const QString& part) { return tr("%1: %2").arg(part, rowTitle); };
    for (QWidget* control : std::initializer_list<QWidget*>{colorPicker_, textField_, listPopUp_, folderPopUp_,
                                                            appPopUp_, serverPopUp_, display_})
        control->setAccessibleName(name(tr("Value")));
    if (patternField_)
        patternField_->setAccessibleName(name(tr("Value")));
    if (tagField_)
        tagField_->setAccessibleName(name(tr("Value")));
    if (fileSpecifier_)
        fileSpecifier_->patternField()->setAccessibleName(name(tr("Value")));
}

// QStackedWidget would ask for room for its largest page. Going by the current page keeps a row
// with a short value from being sized for one it does not show.
QSize ComVantorel_FerloActionValueArea::sizeHint() const
{
    return currentWidget() ? currentWidget()->sizeHint() : QStackedWidget::sizeHint();
}

// Has to follow the current page as sizeHint() does, or the largest hidden page would still set
// how far the row can shrink.
QSize ComVantorel_FerloActionValueArea::minimumSizeHint() const
{
    return currentWidget() ? currentWidget()->minimumSizeHint() : QStackedWidget::minimumSizeHint();
}
