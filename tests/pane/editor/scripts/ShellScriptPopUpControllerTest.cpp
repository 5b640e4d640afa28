/*
 * Runs the shell script pop-up against real files in temporary folders: which files it accepts and
 * how it lists them, whether stored values come back unchanged, and how the interpreter path and
 * the theme file steer the embedded editor. A stored value may be a file alias, a plain path
 * string or an embedded script object. Most tests start from a controller that holds no value, and
 * ask for the embedded view before they touch the editor.
 */
#include "ScriptPopUpTestSupport.h"

#include "pane/editor/scripts/ShellScriptEditor.h"
#include "pane/editor/scripts/ShellScriptPopUpController.h"

#include "pemmet/FileAlias.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/SyntaxHighlighter.h"
#include "tests/pemmet/LogCapture.h"

#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace scriptpopuptest;
using Controller = ComVantorel_FerloShellScriptPopUpController;
using Script = ComVantorel_FerloShellScript;
using Alias = ComVantorel_PemmetFileAlias;
using Highlighter = ComVantorel_PemmetSyntaxHighlighter;
using platform::Value;

namespace {

constexpr QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Makes a controller set up as a condition. Mode and theme path are set before the value, and the
// empty value comes last, which leaves the embedded script chosen; the tests rely on that start.
std::unique_ptr<Controller> shellCondition(const QString& themePath = QString())
{
    auto controller = std::make_unique<Controller>();
    controller->setIsCriteria(true);
    controller->setColorThemePath(themePath);
    controller->setAttached(true);
    controller->setObjectValue(Value());
    return controller;
}

Value aliasValue(const QString& path)
{
    return Value(platform::ObjectPtr(Alias::fileAliasWithPath(path)));
}

} // namespace

TEST(ShellScriptPopUpController, OtherTakesOnlyExecutableFiles)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.sh"));
    const QString runnable = dir.filePath(QStringLiteral("runnable.sh"));
    ASSERT_TRUE(writeFile(plain, "#!/bin/sh\nexit 0\n"));
    ASSERT_TRUE(writeFile(runnable, "#!/bin/sh\nexit 0\n", executable));
    EXPECT_FALSE(Controller::isExecutableFile(plain));
    // A directory usually carries execute permission as well, so the permission alone must not be
    // enough.
    EXPECT_FALSE(Controller::isExecutableFile(dir.path()));
    EXPECT_TRUE(Controller::isExecutableFile(runnable));

    QString answer = plain;
    const auto controller = shellCondition();
    // Stands in for the file dialog. `answer` is captured by reference, so changing the variable
    // later changes what the same runner returns.
    controller->setPanelRunner([&answer](QWidget*, const ComVantorel_FerloOpenPanel::Request& request) {
        EXPECT_FALSE(request.chooseDirectories);
        EXPECT_TRUE(request.executablesOnly) << "the panel lists only what can run";
        return std::optional<ComVantorel_FerloOpenPanel::Answer>({answer, 0});
    });
    // The plain file is picked but refused: the embedded script stays chosen and the file is not
    // added to the menu.
    choose(*controller, chooserTitle());
    EXPECT_TRUE(controller->isEmbeddedScript());
    EXPECT_EQ(controller->menu().shape(), (QStringList{"embedded script", "-", chooserTitle()}));

    answer = runnable;
    choose(*controller, chooserTitle());
    const auto alias = controller->scriptValue().as<Alias>();
    ASSERT_TRUE(alias);
    EXPECT_EQ(alias->path(), runnable);

    // A listed file that lost its execute permission is shown disabled.
    ASSERT_TRUE(QFile::setPermissions(runnable, QFile::ReadOwner | QFile::WriteOwner));
    // The permission changed on disk without the controller's part in it, so the menu is built
    // again before the item is read.
    controller->loadPopUp();
    const qsizetype index = controller->menu().shape().indexOf(QStringLiteral("runnable.sh"));
    ASSERT_GE(index, 0);
    EXPECT_FALSE(controller->menu().at(index).enabled);
}

TEST(ShellScriptPopUpController, SameNamedScriptsShowTheirFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a")) && QDir(dir.path()).mkpath(QStringLiteral("b")));
    const QString first = dir.filePath(QStringLiteral("a/run.sh"));
    const QString second = dir.filePath(QStringLiteral("b/run.sh"));
    ASSERT_TRUE(writeFile(first, "exit 0\n", executable) && writeFile(second, "exit 0\n", executable));
    const auto controller = shellCondition();
    // One entry is an alias and the other a plain path string, and both are listed as files. As
    // both are called run.sh, each title gets its folder's name; a file with a name of its own,
    // such as runnable.sh above, is listed without one.
    controller->setObjectList({aliasValue(first), Value(second)});
    EXPECT_EQ(controller->menu().shape(), (QStringList{"embedded script", "-", "run.sh \u2014 a", "run.sh \u2014 b", "-",
                                                       chooserTitle()}));
}

TEST(ShellScriptPopUpController, StoredScriptsComeBackUnchanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.sh"));
    ASSERT_TRUE(writeFile(path, "exit 0\n", executable));
    // The é makes the script more than plain ASCII, so the bytes have to survive the way into the
    // editor's text and back.
    const Value inside(platform::ObjectPtr(std::make_shared<Script>(QStringLiteral("/usr/bin/perl"),
                                                                      QByteArray("exit 0 if $ARGV[0] =~ /é/;\n"))));
    for (const Value& stored : {aliasValue(path), Value(path), inside}) {
        // Each stored form is tried with and without an editor that exists before the value is
        // set, since merely showing a script must not alter it.
        for (const bool withEditor : {false, true}) {
            const auto controller = shellCondition();
            if (withEditor)
                controller->embeddedView();
            controller->setObjectValue(stored);
            EXPECT_TRUE(controller->scriptValue().isEqual(stored)) << stored.description().toStdString();
        }
    }

    const auto controller = shellCondition();
    controller->setObjectValue(inside);
    // Here the order is turned round: the editor is made after the value was set and must still
    // pick up its interpreter.
    controller->embeddedView();
    EXPECT_EQ(controller->editor()->shell(), QStringLiteral("/usr/bin/perl"));
    controller->editor()->scriptView()->setPlainText(QStringLiteral("exit 1\n"));
    controller->editor()->shellField()->setText(QStringLiteral("/bin/sh"));
    const auto edited = controller->scriptValue().as<Script>();
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->shell(), QStringLiteral("/bin/sh"));
    EXPECT_EQ(edited->scriptData(), QByteArray("exit 1\n"));
    // The edit must go into another script object. The stored one is shared with its owner, who
    // would otherwise see it change without being told.
    EXPECT_EQ(inside.as<Script>()->shell(), QStringLiteral("/usr/bin/perl"));
}

TEST(ShellScriptPopUpController, TheInterpreterChoosesColoursAndInstructions)
{
    struct Case {
        QString shell;
        QString language;
        QString instruction;
        bool found;
    };
    // Interpreters without a rule of their own, here fish and zsh, are coloured as bash and get
    // the general instruction. Whether zsh and python3 exist differs between machines, so those
    // expectations are worked out at run time. The test does need /bin/bash and /usr/bin/perl to
    // be installed, and no fish at the path given.
    const QList<Case> cases{
        {QStringLiteral("/usr/local/bin/fish"), QStringLiteral("bash"), QStringLiteral("passed in as the first argument"),
         false},
        {QStringLiteral("/bin/bash"), QStringLiteral("bash"), QStringLiteral("Use <b>$1</b>"), true},
        {QStringLiteral("/bin/zsh"), QStringLiteral("bash"), QStringLiteral("passed in as the first argument"),
         QFileInfo::exists(QStringLiteral("/bin/zsh"))},
        {QStringLiteral("/usr/bin/perl"), QStringLiteral("perl"), QStringLiteral("Use <b>$ARGV[0]</b>"), true},
        {QStringLiteral("/usr/bin/python3"), QStringLiteral("python"), QStringLiteral("Use <b>sys.argv[1]</b>"),
         QFileInfo::exists(QStringLiteral("/usr/bin/python3"))},
    };
    // One controller runs through all cases, so each new path must also replace the colours,
    // instruction and tool tip left by the one before.
    const auto controller = shellCondition();
    controller->embeddedView();
    for (const Case& c : cases) {
        // QLineEdit::setText emits neither textEdited nor editingFinished, so the editor has to
        // follow the field without those signals.
        controller->editor()->shellField()->setText(c.shell);
        EXPECT_EQ(controller->editor()->highlighter()->language(), c.language) << c.shell.toStdString();
        const QString instruction = controller->editor()->instructionField()->text();
        EXPECT_TRUE(instruction.contains(c.instruction)) << instruction.toStdString();
        EXPECT_TRUE(instruction.contains(QStringLiteral("Exit with status <b>0</b>"))) << c.shell.toStdString();
        // The tool tip carries the warning exactly when the interpreter is missing; a warning left
        // over from an earlier case fails here.
        EXPECT_EQ(controller->editor()->shellField()->toolTip().contains(QStringLiteral("cannot be found")), !c.found)
            << c.shell.toStdString();
    }
}

TEST(ShellScriptPopUpController, ShellPathsCompleteCaseSensitively)
{
    const auto controller = shellCondition();
    controller->embeddedView();
    QCompleter* completer = controller->editor()->shellField()->completer();
    ASSERT_TRUE(completer);
    // Where file names are case-sensitive, two paths that differ only in case are two files, so
    // completion must not treat them as one.
    EXPECT_EQ(completer->caseSensitivity(), Qt::CaseSensitive);
}

TEST(ShellScriptPopUpController, TheColourThemeFileColoursTheScript)
{
    QTemporaryDir dir;
    const QString theme = dir.filePath(QStringLiteral("Ferlo.xccolortheme"));
    // Components run from 0 to 1 and are scaled to 255, so "1 0 0" becomes pure red.
    const platform::Dictionary colors{{QStringLiteral("xcode.syntax.comment"), QStringLiteral("1 0 0")},
                                      {QStringLiteral("xcode.syntax.keyword"), QStringLiteral("0 0.5 1")},
                                      {QStringLiteral("xcode.syntax.string"), QStringLiteral("red")}};
    ASSERT_TRUE(writeFile(theme, platform::PropertyList::write(platform::Dictionary{{QStringLiteral("Colors"), colors}},
                                                               platform::PropertyListFormat::Xml)));
    auto controller = shellCondition(theme);
    controller->embeddedView();
    const Highlighter& highlighter = *controller->editor()->highlighter();
    EXPECT_EQ(highlighter.colorForSyntaxElement(Highlighter::commentElement), QColor(255, 0, 0));
    // Only blue is compared: green is 0.5 of 255, which is 127.5, and the test does not fix how
    // that is rounded.
    EXPECT_EQ(highlighter.colorForSyntaxElement(Highlighter::keywordElement).blue(), 255);
    // Text that is no colour, and a key the theme lacks, give black.
    EXPECT_EQ(highlighter.colorForSyntaxElement(Highlighter::stringElement), QColor(Qt::black));
    EXPECT_EQ(highlighter.colorForSyntaxElement(Highlighter::variableElement), QColor(Qt::black));

    ASSERT_TRUE(writeFile(theme, "not a property list"));
    // The capture starts before the controller and its editor are made, as the message is written
    // during one of those two steps.
    PemmetLogCapture log(false);
    // The assignment destroys the first controller, so the `highlighter` reference taken from it
    // must not be used from here on.
    controller = shellCondition(theme);
    controller->embeddedView();
    EXPECT_TRUE(log.text().contains(QStringLiteral("Error opening color theme for file")));
    // A file that cannot be read is handled differently from a key the theme lacks: the comment
    // colour does not turn black.
    EXPECT_NE(controller->editor()->highlighter()->colorForSyntaxElement(Highlighter::commentElement),
              QColor(Qt::black));
}

TEST(ShellScriptPopUpController, ColoursComeFromThreeNumbersOrAreBlack)
{
    EXPECT_EQ(Controller::colorFromString(QStringLiteral("0 1 0")), QColor(0, 255, 0));
    // Too few and too many numbers, words, and a component above 1 all give black. "0 2 0" is thus
    // refused as a whole, not cut down to full green.
    for (const char* text : {"", "0 1", "0 1 0 1", "a b c", "0 2 0"})
        EXPECT_EQ(Controller::colorFromString(QString::fromLatin1(text)), QColor(Qt::black)) << text;
}
