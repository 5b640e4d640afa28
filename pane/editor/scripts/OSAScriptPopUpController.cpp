/*
 * Picks between one embedded script and script files, and moves the embedded text between its
 * compiled data and the editor. setObjectValue() takes a copy of an embedded script and
 * fillEditor() decodes its data into the editor; scriptValue() goes the other way, having
 * compile() store the editor's text in embedded_ before a copy leaves. A body equal to shownBody_,
 * the text as last filled in, is not compiled again on that path. Handler name, language and use
 * must be set before a value is, because the default script and the body cut out of a source are
 * derived from them.
 */
#include "pane/editor/scripts/OSAScriptPopUpController.h"

#include "pane/editor/scripts/OSAScriptEditor.h"
#include "pane/editor/scripts/ScriptEditorStyle.h"
#include "pane/editor/scripts/TokenListController.h"

#include "model/scripts/CompiledOSAScript.h"
#include "model/scripts/OSAScriptErrors.h"

#include "model/filesui/HelpBook.h"
#include "pemmet/Logging.h"
#include "platform/ui/AlertService.h"

#include <QDir>
#include <QFileInfo>
#include <QToolButton>

using Compiled = ComVantorel_FerloCompiledOSAScript;

namespace {

// May give null, so callers test the result before they use it.
std::shared_ptr<ComVantorel_FerloOSAScript> scriptOf(const platform::Value& object)
{
    return object.as<ComVantorel_FerloOSAScript>();
}

// A file script by its current path, or where it was last found.
QString filePathOf(const platform::Value& object)
{
    const auto script = scriptOf(object);
    // An embedded script has no file, so its title, tool tip and start folder have to cope with an
    // empty path.
    if (!script || script->isSelfContained())
        return QString();
    const QString path = script->path();
    return path.isEmpty() ? script->lastKnownPath() : path;
}

} // namespace

ComVantorel_FerloOSAScriptPopUpController::ComVantorel_FerloOSAScriptPopUpController(QObject* parent)
    : ComVantorel_FerloScriptPopUpController(parent), languageName_(Compiled::javaScriptLanguageName())
{
    // The member already has this name; the call is made for the title of the none item.
    setLanguageName(languageName_);
    // Both accessors work from the object alone. A file script at /a/Scripts/x.js gets the title
    // "x.js" and the context "Scripts", which tells apart files of the same name in different
    // folders.
    setTitleAccessor([](const Value& object) {
        const auto script = scriptOf(object);
        if (script && script->isSelfContained())
            return embeddedItemTitle();
        return QFileInfo(filePathOf(object)).fileName();
    });
    setContextAccessor([](const Value& object) { return QFileInfo(filePathOf(object)).dir().dirName(); });
}

void ComVantorel_FerloOSAScriptPopUpController::setTokenListController(
    ComVantorel_FerloTokenListController* controller)
{
    // The editor may not exist yet; embeddedView() applies the same rule to the button when it
    // makes one.
    tokenList_ = controller;
    if (editor_)
        editor_->optionsButton()->setVisible(tokenList_ != nullptr);
}

void ComVantorel_FerloOSAScriptPopUpController::setLanguageName(const QString& name)
{
    // Only the name and the none title change here. The embedded script and the editor's text stay
    // as they are until setObjectValue() is called.
    languageName_ = name;
    setNoneItemTitle(name == Compiled::javaScriptLanguageName() ? tr("No JavaScript selected")
                                                                : tr("No AppleScript selected"));
}

std::shared_ptr<ComVantorel_FerloOSAScript> ComVantorel_FerloOSAScriptPopUpController::defaultScript() const
{
    // The wrapper takes handler and language as they are now, so a script made here does not
    // follow later changes of them.
    const ComVantorel_FerloScriptWrapper wrap = wrapper();
    const auto script = ComVantorel_FerloOSAScript::scriptWithText(
        wrap.sourceWithBody(ComVantorel_FerloScriptWrapper::defaultBody(isCriteria_)), languageName_);
    // A language that cannot compile here still has an embedded item; its text stays empty.
    return script ? script : ComVantorel_FerloOSAScript::scriptWithData(QByteArray(""));
}

bool ComVantorel_FerloOSAScriptPopUpController::isEmbeddedScript() const
{
    // Asks the selected value, not embedded_, which is kept while a file is selected too.
    const auto script = scriptOf(objectValue());
    return script && script->isSelfContained();
}

void ComVantorel_FerloOSAScriptPopUpController::useEmbeddedScript(const ScriptPtr& script, bool isDefault)
{
    // The menu item must hold the same object as embedded_: compile() writes into embedded_, and
    // scriptValue() then reads the result through the selected value.
    embedded_ = script;
    embeddedIsDefault_ = isDefault;
    setQuickList({Value(platform::ObjectPtr(embedded_))});
}

void ComVantorel_FerloOSAScriptPopUpController::setObjectValue(const Value& object)
{
    // An embedded value replaces the item and refills the editor. A file or null value leaves an
    // embedded script that was set or compiled before in place, so choosing a file does not
    // discard it.
    const auto script = scriptOf(object);
    if (script && script->isSelfContained()) {
        // The rule's own object is never changed: the item holds a copy.
        useEmbeddedScript(std::make_shared<ComVantorel_FerloOSAScript>(*script), false);
        // The copy is selected, not the object passed in, so that the selected value and the quick
        // list's item are one object.
        ComVantorel_FerloPopUpController::setObjectValue(Value(platform::ObjectPtr(embedded_)));
        fillEditor();
    } else {
        // The default follows the handler, language and use set since it was made.
        if (!embedded_ || embeddedIsDefault_) {
            useEmbeddedScript(defaultScript(), true);
            fillEditor();
        }
        ComVantorel_FerloPopUpController::setObjectValue(object);
    }
    // A null value has no declarations to show, so the lists keep their entries.
    if (script)
        showAttributeLists(*script);
}

platform::Value ComVantorel_FerloOSAScriptPopUpController::scriptValue()
{
    // For an embedded script with an editor, compile(false) updates this same object in place, so
    // the pointer fetched here sees the new data. Without an editor nothing can have been typed,
    // and the stored data is the value.
    const auto script = scriptOf(objectValue());
    if (!script)
        return Value();
    if (script->isSelfContained() && editor_ && !compile(false))
        return Value();
    // The declarations are written to a copy, which leaves the object held by the menu as it was.
    auto value = std::make_shared<ComVantorel_FerloOSAScript>(*script);
    readAttributeLists(*value);
    return Value(platform::ObjectPtr(value));
}

bool ComVantorel_FerloOSAScriptPopUpController::compile(bool selectError)
{
    // With no editor there is no text to read, so the answer is whether the stored script yields a
    // compiled one.
    if (!editor_ || !embedded_)
        return embedded_ && embedded_->compiledScript(nullptr) != nullptr;
    const ComVantorel_FerloScriptWrapper wrap = wrapper();
    // The "Compile" button passes selectError as true and so gets past the shortcut below:
    // unchanged text is compiled too, and the user sees an outcome.
    const QString body = editor_->body();
    // Text the user has not changed keeps the stored script byte for byte
    // (its indentation, a language that cannot compile here).
    if (!selectError && body == shownBody_)
        return true;
    platform::Error error;
    // This can fail in two places: no script object can be made, which fills `error`, or the
    // object does not compile, which fills `errorInfo`. The message is taken from whichever step
    // failed.
    const auto compiled = Compiled::scriptWithSource(wrap.sourceWithBody(body), languageName_, &error);
    platform::Dictionary errorInfo;
    if (!compiled || !compiled->compile(&errorInfo)) {
        const QString message = compiled ? errorInfo.value(ferloOSAScriptErrorMessageKey).toString() : error.description;
        const platform::Dictionary range = errorInfo.value(ferloOSAScriptErrorRangeKey).toDictionary();
        // The reported range counts in the wrapped source, while the editor shows only the body,
        // so it has to be converted before anything can be selected.
        const ComVantorel_FerloScriptWrapper::Range shown = wrap.bodyRange(
            {range.value(QStringLiteral("location")).toInteger(), range.value(QStringLiteral("length")).toInteger()},
            body.size());
        editor_->showStatus(message.isEmpty() ? tr("The script does not compile.") : message, selectError,
                            shown.location, shown.length);
        return false;
    }
    // Source that compiled can still fail to give data; empty data counts as a failure, so it
    // never replaces what is stored.
    const QByteArray data = compiled->compiledData(&error);
    if (data.isEmpty()) {
        PemmetLog(QStringLiteral("Error getting compiled data for script: %1").arg(error.description));
        editor_->showStatus(error.description, false);
        return false;
    }
    // Reached only when each step succeeded, so a failed attempt keeps the data of the last good
    // one. The object is changed in place because the menu holds it as well.
    embedded_->setScriptData(data);
    // From here on the script is the user's, and setObjectValue() no longer replaces it with a
    // fresh default.
    embeddedIsDefault_ = false;
    editor_->showStatus(QString(), false);
    return true;
}

ComVantorel_FerloOSAScriptEditor* ComVantorel_FerloOSAScriptPopUpController::editor() const
{
    // The pointer is weak: once a popover has deleted the editor, this gives null.
    return editor_;
}

QWidget* ComVantorel_FerloOSAScriptPopUpController::embeddedView(QWidget* parent)
{
    // An editor that still lives is returned as it is and `parent` is ignored. After a popover
    // deleted it, the weak pointer is null and a new one is built.
    if (editor_)
        return editor_;
    editor_ = new ComVantorel_FerloOSAScriptEditor(parent);
    // Lets the base class delete the editor if it still has no parent when the controller goes.
    adoptEditor(editor_);
    connect(editor_, &ComVantorel_FerloOSAScriptEditor::edited, this,
            &ComVantorel_FerloOSAScriptPopUpController::scriptEdited);
    // The result is dropped because compile() has already shown it in the status field.
    connect(editor_, &ComVantorel_FerloOSAScriptEditor::compileRequested, this, [this] { compile(true); });
    connect(editor_, &ComVantorel_FerloOSAScriptEditor::attributesRequested, this,
            &ComVantorel_FerloOSAScriptPopUpController::attributesRequested);
    // One help page covers both languages.
    connect(editor_, &ComVantorel_FerloOSAScriptEditor::helpRequested, this,
            [] { openHelpAnchor(QStringLiteral("AppleScript")); });
    editor_->setInstruction(instructionText());
    editor_->optionsButton()->setVisible(tokenList_ != nullptr);
    // Must come after editor_ is set, since fillEditor() returns at once without an editor.
    // Filling does not emit edited().
    fillEditor();
    return editor_;
}

void ComVantorel_FerloOSAScriptPopUpController::fillEditor()
{
    // Without an editor shownBody_ is left alone too; embeddedView() calls this again once there
    // is one.
    if (!editor_ || !embedded_)
        return;
    platform::Error error;
    const auto compiled = Compiled::scriptWithData(embedded_->scriptData(), &error);
    if (!compiled)
        PemmetLog(QStringLiteral("Error reconstructing script from data: %1").arg(error.description));
    // When the data cannot be read, both shownBody_ and the editor become empty. An editor left
    // untouched then counts as unchanged, so scriptValue() returns the stored data instead of
    // compiling an empty body over it.
    shownBody_ = compiled ? wrapper().bodyOfSource(compiled->source()) : QString();
    editor_->setBody(shownBody_);
    editor_->showStatus(compiled ? QString() : error.description, false);
}

QString ComVantorel_FerloOSAScriptPopUpController::instructionText() const
{
    using Style = ComVantorel_FerloScriptEditorStyle;
    QString text = Style::withBoldWords(tr("Use %1 to refer to the file being processed and %2 to access imported "
                                           "attributes."),
                                        {tr("theFile"), tr("inputAttributes")});
    // Formatted apart from the first sentence, so each has its own "%1".
    if (isCriteria_)
        text += QLatin1Char(' ') + Style::withBoldWords(tr("Return %1 to indicate a match."), {tr("true")});
    return text;
}

QString ComVantorel_FerloOSAScriptPopUpController::toolTipForObject(const Value& object) const
{
    // Empty for an embedded script.
    return QDir::toNativeSeparators(filePathOf(object));
}

bool ComVantorel_FerloOSAScriptPopUpController::isObjectValid(const Value& object) const
{
    // Only the current path counts. A script known just by its last path still has a title and a
    // tool tip but is invalid, since isFile() is false for an empty path.
    const auto script = scriptOf(object);
    return script && (script->isSelfContained() || QFileInfo(script->path()).isFile());
}

void ComVantorel_FerloOSAScriptPopUpController::chooseNew()
{
    ComVantorel_FerloOpenPanel::Request request;
    request.chooseDirectories = false;
    request.suffixes = {QStringLiteral("js"), QStringLiteral("scpt"), QStringLiteral("scptd")};
    request.title = tr("Choose a %1 script").arg(languageName_);
    // With an embedded script or none selected the path is empty, and the panel starts in the home
    // folder.
    request.startDirectory = startDirectoryFor(filePathOf(objectValue()));
    const std::optional<ComVantorel_FerloOpenPanel::Answer> answer = runPanel(request);
    // Each way out without a new script resets the value, here or in refuseChosenFile().
    if (!answer) {
        resetObjectValue();
        return;
    }
    platform::Error error;
    const auto compiled = Compiled::scriptWithContentsOfFile(answer->path, &error);
    // A file whose language is unavailable here gives no compiled script but still tells its
    // language by the error code. A JavaScript pop-up can then report the wrong language rather
    // than an invalid script. Any other failure leaves the language empty and falls through to the
    // validity check.
    const QString language = compiled ? compiled->languageName()
        : error.code == ferloOSAStatusLanguageUnavailable ? Compiled::appleScriptLanguageName()
                                                           : QString();
    platform::Dictionary errorInfo;
    if (!language.isEmpty() && language != languageName_) {
        refuseChosenFile(tr("Script is written in the wrong language"), tr("Please try another one."));
        return;
    }
    // Compiling is only a test here; the value is made from the path.
    const auto script = compiled && compiled->compile(&errorInfo)
        ? ComVantorel_FerloOSAScript::scriptWithPath(answer->path, &error)
        : nullptr;
    if (!script) {
        refuseChosenFile(tr("Script is not valid"), tr("Please fix the script or try another one."));
        return;
    }
    // The value comes first: selectionChanged() asks isEmbeddedScript(), which reads it, to decide
    // whether the editor opens or closes.
    setObjectValue(Value(platform::ObjectPtr(script)));
    selectionChanged();
}

void ComVantorel_FerloOSAScriptPopUpController::refuseChosenFile(const QString& title, const QString& text)
{
    // The selection is restored before the message, so this happens with or without an alert
    // service.
    resetObjectValue();
    if (!alerts_) {
        PemmetLog(QStringLiteral("%1: %2").arg(title, text));
        return;
    }
    // The alert has a single button, so its answer is ignored.
    alerts_->ask(panelParent() ? panelParent()->window() : nullptr, {title, text, {tr("OK")}}, [](int) {});
}

// ---- The attribute list -------------------------------------------------------------

void ComVantorel_FerloOSAScriptPopUpController::showAttributeLists(const ComVantorel_FerloOSAScript& script)
{
    // A controller without a list shows no declarations; readAttributeLists() then leaves those of
    // the script alone.
    if (!tokenList_)
        return;
    tokenList_->setInputAttributes(script.inputAttributes());
    tokenList_->setOutputTokens(script.outputAttributes());
}

void ComVantorel_FerloOSAScriptPopUpController::readAttributeLists(ComVantorel_FerloOSAScript& script) const
{
    // Without a list a value keeps its own declarations; unchanged lists
    // leave a stored script as it was (declarations it never had stay absent).
    if (!tokenList_)
        return;
    // Inputs and outputs are compared separately, so a change in one list does not write the
    // other.
    const platform::Array inputs = tokenList_->inputAttributes();
    if (!inputs.isEqual(script.inputAttributes()))
        script.setInputAttributes(inputs);
    const platform::Array outputs = tokenList_->outputTokens();
    if (!outputs.isEqual(script.outputAttributes()))
        script.setOutputAttributes(outputs);
}
