/*
 * Drives the shell script pop-up, whose value is either an embedded script or an executable file.
 * embedded_ holds the controller's embedded script, which also stands in the quick list, while the
 * editor, made on demand by embeddedView(), holds the text being typed. setObjectValue() fills the
 * editor and scriptValue() reads it back into a fresh copy, so typing does not alter embedded_. A
 * change of interpreter goes through switchLanguage(), which sets highlighting, instruction and
 * found state together.
 */
#include "pane/editor/scripts/ShellScriptPopUpController.h"

#include "pane/editor/scripts/ScriptEditorStyle.h"
#include "pane/editor/scripts/ShellScriptEditor.h"

#include "model/files/Common.h"
#include "model/filesui/HelpBook.h"
#include "pemmet/FileAlias.h"
#include "pemmet/Logging.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/SyntaxHighlighter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

using Highlighter = ComVantorel_PemmetSyntaxHighlighter;

// A null result means the value is no embedded script; the methods below use this to tell the two
// kinds apart.
std::shared_ptr<ComVantorel_FerloShellScript> embeddedOf(const platform::Value& object)
{
    return object.as<ComVantorel_FerloShellScript>();
}

// A script file's path: a file alias's, or a path stored as text.
QString filePathOf(const platform::Value& object)
{
    if (object.isString())
        return object.toString();
    const auto alias = object.as<ComVantorel_PemmetFileAlias>();
    if (!alias)
        return QString();
    // When the alias gives no current path, the last resolved one still lets the row show a name
    // and a tool tip.
    const QString path = alias->path();
    return path.isEmpty() ? alias->lastResolvedPath() : path;
}

// Pairs the colour keys of the theme file with the highlighter's elements. The list is built on
// the first call, so the highlighter's names are not read during static initialisation.
const QList<std::pair<QString, QString>>& themeElements()
{
    static const QList<std::pair<QString, QString>> elements{
        {QStringLiteral("xcode.syntax.comment"), Highlighter::commentElement},
        {QStringLiteral("xcode.syntax.comment.doc"), Highlighter::documentationElement},
        {QStringLiteral("xcode.syntax.keyword"), Highlighter::keywordElement},
        {QStringLiteral("xcode.syntax.string"), Highlighter::stringElement},
        {QStringLiteral("xcode.syntax.identifier.variable"), Highlighter::variableElement},
    };
    return elements;
}

// Theme files are small; anything larger is not one.
constexpr qint64 maxThemeBytes = 1024 * 1024;

} // namespace

ComVantorel_FerloShellScriptPopUpController::ComVantorel_FerloShellScriptPopUpController(QObject* parent)
    : ComVantorel_FerloScriptPopUpController(parent),
      colorThemePath_(ComVantorel_FerloCommon::ferloApplicationSupportPath() + QLatin1Char('/') + colorThemeFileName())
{
    setNoneItemTitle(tr("No shell script selected"));
    setTitleAccessor([](const Value& object) {
        return embeddedOf(object) ? embeddedItemTitle() : QFileInfo(filePathOf(object)).fileName();
    });
    setContextAccessor([](const Value& object) { return QFileInfo(filePathOf(object)).dir().dirName(); });
}

bool ComVantorel_FerloShellScriptPopUpController::isExecutableFile(const QString& path)
{
    // isFile() is needed because access() with X_OK also succeeds for a directory that may be
    // searched.
    return !path.isEmpty() && QFileInfo(path).isFile() && ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

QColor ComVantorel_FerloShellScriptPopUpController::colorFromString(const QString& text)
{
    // Expects three numbers from 0 to 1 for red, green and blue: "0.5 0 1" gives half red and full
    // blue, while "0.5 0" or "1.2 0 0" gives black.
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.count() != 3)
        return Qt::black;
    double channels[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        channels[i] = parts.at(i).toDouble(&ok);
        if (!ok || channels[i] < 0 || channels[i] > 1)
            return Qt::black;
    }
    return QColor::fromRgbF(float(channels[0]), float(channels[1]), float(channels[2]), 1.0F);
}

bool ComVantorel_FerloShellScriptPopUpController::isEmbeddedScript() const
{
    return embeddedOf(objectValue()) != nullptr;
}

void ComVantorel_FerloShellScriptPopUpController::useEmbeddedScript(const ScriptPtr& script)
{
    // The quick list entry is made from the same pointer as embedded_, so the two must be replaced
    // together.
    embedded_ = script;
    setQuickList({Value(platform::ObjectPtr(embedded_))});
}

void ComVantorel_FerloShellScriptPopUpController::setObjectValue(const Value& object)
{
    if (const auto script = embeddedOf(object)) {
        // Takes a copy, so the controller does not hold the caller's script object. The quick list
        // gets the copy before it becomes the value, so the value set is the one the list offers.
        useEmbeddedScript(std::make_shared<ComVantorel_FerloShellScript>(*script));
        ComVantorel_FerloPopUpController::setObjectValue(Value(platform::ObjectPtr(embedded_)));
        fillEditor();
        return;
    }
    // Even for a file or a null value there has to be an embedded script to offer. One that exists
    // already is kept, so choosing a file does not discard it.
    if (!embedded_)
        useEmbeddedScript(std::make_shared<ComVantorel_FerloShellScript>());
    ComVantorel_FerloPopUpController::setObjectValue(object);
    // Asked after the base class has taken the value, so the editor is refilled only if an
    // embedded script is now held.
    if (isEmbeddedScript())
        fillEditor();
}

platform::Value ComVantorel_FerloShellScriptPopUpController::scriptValue()
{
    const Value current = objectValue();
    const auto script = embeddedOf(current);
    // Without an editor nothing can have been typed, and a file has no text to read, so the held
    // value is already right.
    if (!script || !editor_)
        return current;
    // Starts from the held script so that whatever else it carries is kept; only the interpreter
    // and the text, as UTF-8, come from the editor.
    auto value = std::make_shared<ComVantorel_FerloShellScript>(*script);
    value->setShell(editor_->shell());
    value->setScriptData(editor_->scriptText().toUtf8());
    return Value(platform::ObjectPtr(value));
}

ComVantorel_FerloShellScriptEditor* ComVantorel_FerloShellScriptPopUpController::editor() const
{
    return editor_;
}

QWidget* ComVantorel_FerloShellScriptPopUpController::embeddedView(QWidget* parent)
{
    // Later calls return the same editor and ignore `parent`.
    if (editor_)
        return editor_;
    // editor_ must be set before configureColors() and fillEditor(), as both return at once
    // without it.
    editor_ = new ComVantorel_FerloShellScriptEditor(parent);
    adoptEditor(editor_);
    configureColors();
    connect(editor_, &ComVantorel_FerloShellScriptEditor::edited, this,
            &ComVantorel_FerloShellScriptPopUpController::scriptEdited);
    connect(editor_, &ComVantorel_FerloShellScriptEditor::shellEdited, this,
            &ComVantorel_FerloShellScriptPopUpController::switchLanguage);
    connect(editor_, &ComVantorel_FerloShellScriptEditor::helpRequested, this,
            [] { openHelpAnchor(QStringLiteral("ShellScript")); });
    // Catches up with a value set before the editor existed, when fillEditor() had nothing to
    // fill.
    fillEditor();
    return editor_;
}

void ComVantorel_FerloShellScriptPopUpController::fillEditor()
{
    if (!editor_ || !embedded_)
        return;
    editor_->setScript(embedded_->shell(), embedded_->scriptText());
    // setScript() does not emit shellEdited(), so the language has to be switched by hand here.
    switchLanguage();
}

void ComVantorel_FerloShellScriptPopUpController::switchLanguage()
{
    if (!editor_)
        return;
    using Style = ComVantorel_FerloScriptEditorStyle;
    const QString shell = editor_->shell();
    // The table is asked by file name alone, so "/usr/bin/perl" is looked up as "perl". An
    // interpreter without an entry gives an empty dictionary, which leads to the fallback language
    // and the first-argument sentence below.
    const platform::Dictionary entry
        = ComVantorel_FerloShellScript::scriptInterpreterTable().value(QFileInfo(shell).fileName()).toDictionary();
    const QString syntax = entry.value(QStringLiteral("syntaxDefinition")).toString();
    editor_->highlighter()->useSyntaxDefinitionForLanguage(syntax.isEmpty() ? Highlighter::fallbackLanguage() : syntax);
    const QString argument = entry.value(QStringLiteral("firstArgumentDescription")).toString();
    QString text = argument.isEmpty()
        ? tr("The file being processed will be passed in as the first argument.").toHtmlEscaped()
        : Style::withBoldWords(tr("Use %1 to refer to the file being processed."), {argument});
    if (isCriteria_)
        text += QLatin1Char(' ') + Style::withBoldWords(tr("Exit with status %1 to indicate a match."), {tr("0")});
    editor_->setInstruction(text);
    // Tests only that the path exists; a bare name is taken relative to the working directory, not
    // searched for in PATH.
    editor_->setShellFound(QFileInfo::exists(shell));
}

void ComVantorel_FerloShellScriptPopUpController::configureColors()
{
    // Having no theme file is normal and not logged. On each early return the highlighter keeps
    // the colours it has.
    if (!editor_ || !QFileInfo::exists(colorThemePath_))
        return;
    QFile file(colorThemePath_);
    if (file.size() > maxThemeBytes || !file.open(QIODevice::ReadOnly)) {
        PemmetLog(QStringLiteral("Could not open color theme for file: %1: %2")
                      .arg(colorThemePath_, file.isOpen() ? tr("The file is too large.") : file.errorString()));
        return;
    }
    platform::Error error;
    const platform::Value theme = platform::PropertyList::read(file.read(maxThemeBytes), &error);
    if (!theme.isDictionary()) {
        PemmetLog(QStringLiteral("Error opening color theme for file %1: %2").arg(colorThemePath_, error.description));
        return;
    }
    const platform::Dictionary colors = theme.toDictionary().value(QStringLiteral("Colors")).toDictionary();
    // A key the theme lacks reads as an empty text, which colorFromString() turns into black.
    for (const auto& [key, element] : themeElements())
        editor_->highlighter()->setColorForSyntaxElement(colorFromString(colors.value(key).toString()), element);
}

QString ComVantorel_FerloShellScriptPopUpController::toolTipForObject(const Value& object) const
{
    const QString path = filePathOf(object);
    return path.isEmpty() ? QString() : QDir::toNativeSeparators(path);
}

bool ComVantorel_FerloShellScriptPopUpController::isObjectValid(const Value& object) const
{
    // An embedded script is valid whatever its interpreter or text; a file must be executable at
    // the time of asking.
    return embeddedOf(object) || isExecutableFile(filePathOf(object));
}

void ComVantorel_FerloShellScriptPopUpController::chooseNew()
{
    ComVantorel_FerloOpenPanel::Request request;
    request.chooseDirectories = false;
    request.executablesOnly = true;
    request.title = tr("Choose a shell script");
    request.startDirectory = startDirectoryFor(filePathOf(objectValue()));
    const std::optional<ComVantorel_FerloOpenPanel::Answer> answer = runPanel(request);
    platform::Error error;
    // The answer is tested again here, whatever the panel was asked to offer. A cancelled panel
    // also ends with a null alias, but is not logged.
    const auto alias = answer && isExecutableFile(answer->path)
        ? ComVantorel_PemmetFileAlias::fileAliasWithPath(answer->path, &error)
        : nullptr;
    if (!alias) {
        if (answer)
            PemmetLog(QStringLiteral("Not an executable file: %1").arg(answer->path));
        resetObjectValue();
        return;
    }
    setObjectValue(Value(platform::ObjectPtr(alias)));
    // Announced only after the new value is in place, so that listeners read the chosen file.
    selectionChanged();
}
