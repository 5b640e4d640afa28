// The pattern editors on real widgets (offscreen): a pattern round trip
// through the editor, typing and inserting tokens, the characters each
// variant deletes or turns into path separators, the live example, hostile
// pastes, the date pattern editor's forms, and the Tab walk.

#include "model/tokens/DateFormatToken.h"
#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/LogMessageFormatToken.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Registration.h"
#include "pane/tokens/CommentPatternEditorController.h"
#include "pane/tokens/DatePatternEditorController.h"
#include "pane/tokens/LogMessagePatternEditorController.h"
#include "pane/tokens/TokenPalette.h"
#include "pane/tokens/TokenPasteboard.h"
#include "pane/tokens/ValueObjectPlaceholder.h"
#include "platform/ui/MenuImageStyle.h"
#include "platform/ui/Popover.h"
#include "platform/ui/MotionSetting.h"
#include "tests/support/RecordingTranslator.h"
#include "tests/support/widgets/UrlRecorder.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QToolButton>
#include <QUrl>
#include <QTimer>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using platform::Array;
using platform::Value;
using Editor = ComVantorel_FerloFilenamePatternEditorController;
using FilenameToken = ComVantorel_FerloFilenameFormatToken;
using DateToken = ComVantorel_FerloDateFormatToken;

namespace {

// Drives the pattern editors through real widgets and compares what their fields hold with
// patterns spelled out in words. Most tests build a Sheet, open a pattern on it, act through keys,
// the clipboard, a menu or direct calls, and then read the edit field, the row, the beep count or
// the value reported on closing. The date tests either reach a date editor through a token of the
// filename editor or run their own over a Sheet's window and row. The tests with a Case table
// build a new Sheet for each case, so counts start at zero.
Value token(const QString& name)
{
    return Value(FilenameToken::tokenWithName(name));
}

// Together with token() it lets the tables below write a pattern as a plain list of mixed text and
// tokens.
Value text(const QString& string)
{
    return Value(string);
}

// Strings as they stand, tokens as <name>.
QString describe(const Array& elements)
{
    QString description;
    for (const Value& element : elements) {
        // The cast also accepts date and match tokens, so the words show a token's name but not
        // its class, case or sub-tokens. Tests that care about those compare with isEqual or cast
        // the element themselves.
        if (const auto formatToken = element.as<ComVantorel_FerloFormatToken>())
            description += QStringLiteral("<%1>").arg(formatToken->name());
        else
            description += element.toString();
    }
    return description;
}

// A sheet window with a row's pattern field, and an editor attached to it.
struct Sheet {
    explicit Sheet(std::unique_ptr<Editor> made = std::make_unique<Editor>())
        : editor(std::move(made)),
          row(new ComVantorel_FerloTokenField(editor->tokenClassName()))
    {
        ferloRegisterTokenClasses();
        // Must come before setMotionSetting and open(), so that the editor works with reduced
        // motion from the start.
        motion.setReduced(true);
        editor->setMotionSetting(&motion);
        // Counts beeps instead of sounding them. The callback holds the Sheet's address; the
        // QWidget member keeps a Sheet from being copied or moved, so that address stays good.
        editor->setBeep([this] { ++beeps; });
        auto* layout = new QVBoxLayout(&window);
        layout->addSpacing(120);
        layout->addWidget(row);
        layout->addStretch(1);
        window.resize(640, 520);
        window.show();
        editor->attachToField(row);
    }

    // Gives the same pattern to the row and to the editor, as two separate hand-overs, so a test
    // can tell which of the two an action changes. `closedWith` and `closes` stay untouched until
    // the editor reports that it closed.
    void open(const Array& pattern)
    {
        row->setElements(pattern);
        editor->runForWindow(&window, QVariant(), QVariant::fromValue(pattern), row,
                             [this](platform::ui::Popover*, const QVariant&, const QVariant& value) {
                                 closedWith = value.value<Array>();
                                 ++closes;
                             });
        QApplication::processEvents();
    }

    // Dereferences the editor's field without a check; the tests call it after open().
    ComVantorel_FerloTokenField& field() { return *editor->editField(); }

    // Declared first and so destroyed last: the editor, and any date editor a test lends it to,
    // keeps a pointer to it.
    platform::ui::MotionSetting motion;
    QWidget window;
    // Must stay ahead of `row`: members are initialised in declaration order, and the row's field
    // is built with the class name this editor gives.
    std::unique_ptr<Editor> editor;
    // Not owned here: the window's layout makes it a child of the window, which is destroyed after
    // the editor.
    ComVantorel_FerloTokenField* row;
    Array closedWith;
    int closes = 0;
    int beeps = 0;
};

// A token takes up one caret position, so in a field holding only <name> position 1 is just behind
// the token. An empty `typed` merely focuses the field and places the caret.
void typeAt(ComVantorel_FerloTokenField& field, int position, const QString& typed)
{
    field.setFocus();
    QTextCursor cursor = field.textCursor();
    cursor.setPosition(position);
    field.setTextCursor(cursor);
    QTest::keyClicks(&field, typed);
}

// Each pattern is checked twice, in the edit field after opening and in the value handed over on
// closing. The comparison uses isEqual because the description in words would miss lost sub-tokens
// or a lost upper case; it serves only as the failure message.
TEST(PatternEditorTest, PatternsRoundTripThroughTheEditorUnchanged)
{
    auto dated = FilenameToken::tokenWithName(QStringLiteral("dateAdded"));
    dated->setSubTokens(DateToken::defaultDateFormatTokens());
    auto upper = FilenameToken::tokenWithName(QStringLiteral("name"));
    upper->setStringCase(ComVantorel_FerloFormatToken::UpperCase);
    // Covers the empty pattern, text alone, tokens side by side, text between tokens, and tokens
    // that carry sub-tokens or a string case.
    const QList<Array> patterns{
        {},
        {text(QStringLiteral("plain text"))},
        {token(QStringLiteral("name")), token(QStringLiteral("extension"))},
        {Value(dated), text(QStringLiteral(" ")), Value(upper), text(QStringLiteral(".")),
         token(QStringLiteral("extension"))},
        {text(QStringLiteral("a")), token(QStringLiteral("counter")), text(QStringLiteral("b"))},
    };
    for (const Array& pattern : patterns) {
        Sheet sheet;
        sheet.open(pattern);
        EXPECT_TRUE(sheet.field().elements().isEqual(pattern)) << describe(pattern).toStdString();
        sheet.editor->doneButton()->click();
        QApplication::processEvents();
        // Exactly one report for one click on the Done button; the count is per pattern because
        // the Sheet is new each time.
        EXPECT_EQ(sheet.closes, 1);
        EXPECT_TRUE(sheet.closedWith.isEqual(pattern)) << describe(sheet.closedWith).toStdString();
    }
}

TEST(PatternEditorTest, TypingAndInsertingBuildTheExpectedPattern)
{
    struct Case {
        const char* what;
        Array start;
        int caret;            // -1: the edit field does not have the focus
        const char* typed;
        const char* inserted; // a drag token's name
        const char* expected;
    };
    const QList<Case> cases{
        {"inside a string", {text(QStringLiteral("abcd"))}, 2, "", "name", "ab<name>cd"},
        {"at the start", {text(QStringLiteral("abcd"))}, 0, "", "extension", "<extension>abcd"},
        {"at the end", {text(QStringLiteral("ab"))}, 2, "", "kind", "ab<kind>"},
        {"not focused: at the end", {text(QStringLiteral("ab")), token(QStringLiteral("name"))}, -1, "", "extension",
         "ab<name><extension>"},
        {"typed then inserted", {}, 0, "Scan ", "dateAdded", "Scan <dateAdded>"},
        {"after a token", {token(QStringLiteral("name"))}, 1, "-", "counter", "<name>-<counter>"},
    };
    for (const Case& c : cases) {
        Sheet sheet;
        sheet.open(c.start);
        // A caret of -1 moves the focus to the Done button and ignores `typed`. The token must
        // then land at the end: "ab<name>" becomes "ab<name><extension>".
        if (c.caret >= 0)
            typeAt(sheet.field(), c.caret, QString::fromUtf8(c.typed));
        else
            sheet.editor->doneButton()->setFocus();
        const auto palette = sheet.editor->dragTokenBox();
        platform::ObjectPtr dragToken;
        // Looks through the palette for the drag token with the wanted name, so the test inserts
        // the very object a user would drag. A name the palette lacks leaves the pointer null and
        // stops the test at the assertion below.
        for (qsizetype i = 0; i < palette->count(); ++i) {
            const auto held = palette->field(i)->elements().at(0).as<ComVantorel_FerloFormatToken>();
            if (held && held->name() == QLatin1String(c.inserted))
                dragToken = held;
        }
        ASSERT_TRUE(dragToken) << c.what;
        sheet.editor->insertToken(dragToken);
        // In the case "typed then inserted", typing "Scan " leaves the caret at 5, so the token
        // follows the space and the field reads "Scan <dateAdded>".
        EXPECT_EQ(describe(sheet.field().elements()), QString::fromUtf8(c.expected)) << c.what;
        // The inserted token is a copy: the drag token stays the palette's own.
        EXPECT_EQ(sheet.field().stringIndexOfToken(dragToken), platform::ui::TokenField::notFound) << c.what;
        // The editor's own pattern must agree with its field while the editor is still open, not
        // just after closing.
        EXPECT_EQ(describe(sheet.editor->pattern()), QString::fromUtf8(c.expected)) << c.what;
        EXPECT_EQ(describe(sheet.row->elements()), describe(c.start)) << "the row changes on closing only";
    }
}

TEST(PatternEditorTest, TheInsertElementMenuListsEveryDragToken)
{
    Sheet sheet;
    sheet.open({});
    QMenu* menu = sheet.editor->insertTokensMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), QStringLiteral("Insert Element"));
    // This Sheet sets no custom tokens, so the menu has one action for each palette field and
    // nothing more.
    EXPECT_EQ(menu->actions().size(), sheet.editor->dragTokenBox()->count());
    // Each item tells what its token gives when the pointer rests on it.
    const auto firstToken = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(
        sheet.editor->dragTokenBox()->field(0)->elements().at(0).toObject());
    ASSERT_TRUE(firstToken);
    ASSERT_FALSE(firstToken->helpText().isEmpty());
    EXPECT_EQ(ferlotest::toolTipShownOver(*menu, menu->actions().constFirst()), firstToken->helpText());
    menu->actions().constFirst()->trigger();
    EXPECT_EQ(sheet.field().elements().count(), 1);

    // It leads the edit field's context menu away from tokens.
    QString firstItem;
    // Queued before the context menu event is sent, because a menu that runs its own event loop
    // would hold up sendEvent. The timer fires inside that loop, notes the first item and closes
    // the menu, which lets the call return. If no menu comes up, `firstItem` stays empty and the
    // comparison fails.
    QTimer::singleShot(0, [&firstItem] {
        if (auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            firstItem = shown->actions().value(0) ? shown->actions().value(0)->text() : QString();
            shown->close();
        }
    });
    QWidget* viewport = sheet.field().viewport();
    // Four pixels from the right edge at mid-height, clear of the single token at the start of the
    // field.
    const QPoint empty(viewport->width() - 4, viewport->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, empty, viewport->mapToGlobal(empty));
    QApplication::sendEvent(viewport, &event);
    EXPECT_EQ(firstItem, QStringLiteral("Insert Element"));
}

// Every item of "Insert Element" shows its token's chip, padded so that all
// chips end at the same place, and the menu's icon column is as wide as the
// widest of them: the titles line up after the chips.
TEST(PatternEditorTest, TheInsertElementItemsShowTheirChipsAligned)
{
    const auto client = ComVantorel_FerloMatchToken::initCustomTokenWithName(QStringLiteral("Client"),
                                                                              ComVantorel_FerloMatchToken::customText);
    Sheet sheet;
    // The editor takes a function rather than a list, so it can ask for the rule's tokens again
    // later. It is set before open() so that the menu includes the custom token.
    sheet.editor->setCustomTokens([client] { return QList<ComVantorel_FerloFormatToken::TokenPtr>{client}; });
    sheet.open({});
    QMenu* menu = sheet.editor->insertTokensMenu();
    ASSERT_TRUE(menu);
    int width = -1;
    int items = 0;
    for (QAction* item : menu->actions()) {
        // Separators and disabled items stand for no token that can be inserted, so they need no
        // image and are not counted.
        if (item->isSeparator() || !item->isEnabled())
            continue;
        ++items;
        const QList<QSize> sizes = item->icon().availableSizes();
        ASSERT_FALSE(sizes.isEmpty()) << item->text().toStdString() << " has no image";
        // The first item's image sets the width that the rest must match; -1 marks that none has
        // been seen yet.
        if (width < 0)
            width = sizes.first().width();
        EXPECT_EQ(sizes.first().width(), width) << item->text().toStdString();
    }
    EXPECT_EQ(items, sheet.editor->dragTokenBox()->count() + 1) << "the drag tokens and the custom token";
    // An icon column narrower than the images would let the titles run into the chips.
    EXPECT_GE(platform::ui::MenuImageStyle::iconExtent(*menu), width);
}

// Types the same "a:b" into every variant. Where colons are not allowed the colon is deleted with
// one beep, giving "ab"; where path separators are allowed it becomes a token without a beep;
// comments and log messages otherwise keep it as text.
TEST(PatternEditorTest, EachVariantDeletesOrSplitsColonsAsItsPatternAllows)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<Editor>()> make;
        bool pathSeparators;
        const char* expected;
        int beeps;
    };
    // The table holds functions that make an editor, because a unique_ptr cannot be copied into
    // the list and each case needs an editor of its own.
    const auto name = [] { return std::make_unique<Editor>(); };
    const auto comment = [] { return std::unique_ptr<Editor>(new ComVantorel_FerloCommentPatternEditorController); };
    const auto log = [] { return std::unique_ptr<Editor>(new ComVantorel_FerloLogMessagePatternEditorController); };
    const QList<Case> cases{
        {"name", name, false, "ab", 1},
        {"folder path", name, true, "a<pathSeparator>b", 0},
        {"comment", comment, false, "a:b", 0},
        {"comment with separators", comment, true, "a<pathSeparator>b", 0},
        {"log message", log, false, "a:b", 0},
    };
    for (const Case& c : cases) {
        Sheet sheet(c.make());
        // Set before open(), so the colon is already handled the case's way when it is typed.
        sheet.editor->setAllowsPathSeparator(c.pathSeparators);
        sheet.open({});
        typeAt(sheet.field(), 0, QStringLiteral("a:b"));
        EXPECT_EQ(describe(sheet.field().elements()), QString::fromUtf8(c.expected)) << c.what;
        EXPECT_EQ(sheet.beeps, c.beeps) << c.what;
    }
    // Leading and doubled colons in a folder path.
    Sheet folder;
    folder.editor->setAllowsPathSeparator(true);
    // Calls the filter directly on an editor that was not opened. Each colon gives a separator of
    // its own, so "::" yields two and a leading colon is not dropped.
    EXPECT_EQ(describe(folder.editor->filterObjects({text(QStringLiteral(":x"))})), QStringLiteral("<pathSeparator>x"));
    EXPECT_EQ(describe(folder.editor->filterObjects({text(QStringLiteral("::"))})),
              QStringLiteral("<pathSeparator><pathSeparator>"));
}

// Opening alone must fill the example, without any key press. The name token gives "item" and the
// extension token brings its own dot, which makes "item.xxx" with no text between them.
TEST(PatternEditorTest, TheExampleRendersTheSampleFile)
{
    struct Case {
        const char* what;
        Array pattern;
        const char* expected;
    };
    const QList<Case> cases{
        {"base name and extension", {token(QStringLiteral("name")), token(QStringLiteral("extension"))}, "item.xxx"},
        {"kind and comment", {token(QStringLiteral("kind")), text(QStringLiteral(" ")), token(QStringLiteral("finderComment"))},
         "Document comment"},
        {"counter", {text(QStringLiteral("n")), token(QStringLiteral("counter"))}, "n7"},
        {"text only", {text(QStringLiteral("fixed"))}, "fixed"},
    };
    for (const Case& c : cases) {
        Sheet sheet;
        sheet.open(c.pattern);
        EXPECT_EQ(sheet.editor->exampleField()->text(), QString::fromUtf8(c.expected)) << c.what;
    }
    // Typing updates it at once.
    Sheet sheet;
    sheet.open({token(QStringLiteral("name"))});
    // Position 1 is behind the only token, so the pattern becomes "<name>-x" and the example
    // "item-x".
    typeAt(sheet.field(), 1, QStringLiteral("-x"));
    EXPECT_EQ(sheet.editor->exampleField()->text(), QStringLiteral("item-x"));
}

TEST(PatternEditorTest, TheSampleFileAnswersEveryKey)
{
    // A null path stands for having no folder.
    ValueObjectPlaceholder sample(QString{});
    EXPECT_EQ(sample.valueForKeyPath(QStringLiteral("displayBasename")).toString(), QStringLiteral("item"));
    // The prefix before the key is ignored, and the next check shows that a doubled prefix is
    // ignored as well.
    EXPECT_EQ(sample.valueForKeyPath(QStringLiteral("ferlobuiltin:displayExtension")).toString(), QStringLiteral("xxx"));
    EXPECT_EQ(sample.valueForKeyPath(QStringLiteral("ferlobuiltin:ferlobuiltin:kind")).toString(),
              QStringLiteral("Document"));
    EXPECT_EQ(sample.valueForKeyPath(QStringLiteral("persistentCounterValue")).toInteger(0), 7);
    // The two counters give different numbers, 7 and 1, so mixing up their keys would show.
    EXPECT_EQ(sample.valueForKeyPath(QStringLiteral("nonpersistentCounterValue")).toInteger(0), 1);
    EXPECT_TRUE(sample.valueForKeyPath(QStringLiteral("dateAdded")).isDate());
    // An unknown key answers with its own name instead of an empty value.
    EXPECT_EQ(sample.valueForKeyPath(QStringLiteral("noSuchKey")).toString(), QStringLiteral("noSuchKey"));
    EXPECT_EQ(sample.valueForKeyPath(QStringLiteral("ferlospot:kMDItemFSSize")).toInteger(0), 1);
    EXPECT_EQ(sample.valueForKeyPath(QStringLiteral("coreSourceDomain")).toString(), QStringLiteral("example"));
    // No folder: the volume is "Home"; the source folder names it.
    EXPECT_EQ(sample.volumeName(), QStringLiteral("Home"));
    EXPECT_TRUE(sample.valueForKeyPath(QStringLiteral("originalDirectory")).toString().contains(QStringLiteral("Home")));
    // The temporary directory's volume has a different name on each machine, so the check asks
    // only that there is one.
    EXPECT_FALSE(ValueObjectPlaceholder(QDir::tempPath()).volumeName().isEmpty());
}

// The sample's words are in the user's language; names of the sample's
// file parts that are not words (the extension) are not.
TEST(PatternEditorTest, TheSampleFilesWordsAreTranslated)
{
    // Returns texts in a marked form and remembers what it was asked, so a word that skipped
    // translation would appear without the marks.
    ferlotest::RecordingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    ValueObjectPlaceholder sample(QString{});
    const auto shown = [&sample](const char* key) { return sample.valueForKeyPath(QString::fromUtf8(key)).toString(); };
    const auto quoted = [](const char* text) { return ferlotest::RecordingTranslator::quoted(QString::fromUtf8(text)); };
    // Only the word is marked: the dot and extension are appended outside the translated text.
    EXPECT_EQ(shown("name"), quoted("item") + QStringLiteral(".xxx"));
    EXPECT_EQ(shown("displayBasename"), quoted("item"));
    EXPECT_EQ(shown("displayExtension"), QStringLiteral("xxx"));
    EXPECT_EQ(shown("originalDirectoryName"), quoted("source folder"));
    // The path reads as volume, arrow, ellipsis, arrow, folder. Volume and folder are each
    // translated separately, so the marks must surround both names but not the arrows.
    EXPECT_TRUE(shown("originalDirectory").contains(quoted("Home") + QStringLiteral(" \u25B8 \u2026 \u25B8 ") + quoted("source folder")))
        << shown("originalDirectory").toStdString();
    EXPECT_TRUE(shown("originalDirectoryRelativeToWatchedFolder").contains(quoted("source folder")));
    EXPECT_EQ(shown("kindCategoryString"), quoted("Documents"));
    EXPECT_EQ(shown("kind"), quoted("Document"));
    EXPECT_EQ(shown("finderComment"), quoted("comment"));
    // Removed before it goes out of scope, and before later tests compare untranslated text. The
    // object itself lives on to answer the checks below.
    QCoreApplication::removeTranslator(&translator);
    // Checks the translation context too: a word looked up under another context would not be
    // found in a catalogue that files it under this one.
    for (const char* text : {"item", "source folder", "Home", "Documents", "Document", "comment"})
        EXPECT_TRUE(translator.wasAsked(QStringLiteral("ValueObjectPlaceholder"), QString::fromUtf8(text))) << text;
}

TEST(PatternEditorTest, HostilePastesLeaveTheEditFieldUnchangedWithABeep)
{
    // The data goes under the filename tokens' own type, so the field tries to read it as tokens
    // instead of passing over an unknown format.
    const QString type = ComVantorel_FerloTokenPasteboard::mimeType(FilenameToken::archivedClassName());
    // The cases are bytes that are no archive, a well-formed archive holding a date token under
    // the wrong type, and a blob one byte over the size limit. QByteArrayLiteral keeps the leading
    // zero byte because it takes its length from the literal.
    const QList<std::pair<const char*, QByteArray>> cases{
        {"not an archive", QByteArrayLiteral("\x00\x01garbage")},
        {"another class's tokens", ComVantorel_FerloTokenPasteboard::archiveElements(
                                       {Value(DateToken::tokenWithName(QStringLiteral("year")))})},
        {"a blob far too big", QByteArray(ComVantorel_FerloTokenPasteboard::maxArchiveSize + 1, 'x')},
    };
    for (const auto& [what, data] : cases) {
        Sheet sheet;
        const Array pattern{text(QStringLiteral("keep ")), token(QStringLiteral("name"))};
        sheet.open(pattern);
        auto* mime = new QMimeData;
        mime->setData(type, data);
        // Plain text is offered alongside. Since the field must stay as it was, a refused archive
        // may not fall back to pasting this text.
        mime->setText(QStringLiteral("plain"));
        // The clipboard takes ownership of the mime data, which is why it is allocated with new
        // and not deleted here.
        QApplication::clipboard()->setMimeData(mime);
        sheet.field().setFocus();
        sheet.field().paste();
        EXPECT_TRUE(sheet.field().elements().isEqual(pattern)) << what;
        // One beep for each refused paste.
        EXPECT_EQ(sheet.beeps, 1) << what;
    }
}

TEST(PatternEditorTest, TheRulesCustomTokensAreOfferedAndPastedOnesItLacksAreLeftOutWithABeep)
{
    using MatchToken = ComVantorel_FerloMatchToken;
    // This object is the rule's own token; the paste below must end up referring to it.
    const auto client = MatchToken::initCustomTokenWithName(QStringLiteral("Client"), MatchToken::customText);
    Sheet sheet;
    sheet.editor->setCustomTokens([client] { return QList<ComVantorel_FerloFormatToken::TokenPtr>{client}; });
    sheet.open({});
    ComVantorel_FerloTokenPalette* palette = sheet.editor->customTokenView();
    // Asserted, not just expected: the palette must hold exactly the one token the function
    // returns.
    ASSERT_EQ(palette->count(), 1);
    EXPECT_FALSE(palette->isHidden());
    QStringList items;
    for (QAction* item : sheet.editor->insertTokensMenu()->actions())
        items.append(item->text());
    EXPECT_TRUE(items.contains(QStringLiteral("Custom Attributes")));

    // From another rule: its Client and an Other this rule does not have.
    const auto theirClient = MatchToken::initCustomTokenWithName(QStringLiteral("Client"), MatchToken::customText);
    // Both foreign tokens are separate objects. Only the name "Client" also exists in this rule,
    // so a match has to be made by name and not by identity.
    const auto theirOther = MatchToken::initCustomTokenWithName(QStringLiteral("Other"), MatchToken::customText);
    auto* mime = new QMimeData;
    // Written by the field's own token delegate, so the clipboard holds what a copy from another
    // rule's field would put there.
    sheet.field().tokenDelegate().writeElements(
        {Value(theirClient->tokenForFormatting()), text(QStringLiteral("-")), Value(theirOther->tokenForFormatting())},
        *mime);
    QApplication::clipboard()->setMimeData(mime);
    sheet.field().setFocus();
    sheet.field().paste();
    const Array pasted = sheet.field().elements();
    // Of the three elements written, Client and the dash remain and Other is left out; the rest of
    // the paste is kept.
    ASSERT_EQ(pasted.count(), 2) << describe(pasted).toStdString();
    // The pasted token is tied to this rule's `client`, not to `theirClient`, so a later rename of
    // the rule's token reaches it.
    EXPECT_EQ(pasted.at(0).as<ComVantorel_FerloFormatToken>()->sourceToken(), client);
    EXPECT_EQ(sheet.beeps, 1);
}

TEST(PatternEditorTest, ACustomTokenDeletedOrRenamedElsewhereLeavesOrRenamesExactlyItsTokens)
{
    using MatchToken = ComVantorel_FerloMatchToken;
    using TokenPtr = ComVantorel_FerloFormatToken::TokenPtr;
    const auto client = MatchToken::initCustomTokenWithName(QStringLiteral("Client"), MatchToken::customText);
    const auto project = MatchToken::initCustomTokenWithName(QStringLiteral("Project"), MatchToken::customText);
    // Captured by reference in the function below: assigning to this list changes what the editor
    // gets the next time it asks.
    QList<TokenPtr> rules{client, project};
    Sheet sheet;
    sheet.editor->setCustomTokens([&rules] { return rules; });
    // Client appears twice, so renaming or removing it has to reach every token made from it, not
    // just the first.
    const Array pattern{Value(client->tokenForFormatting()), text(QStringLiteral(" ")),
                        Value(project->tokenForFormatting()), token(QStringLiteral("name")),
                        Value(client->tokenForFormatting())};
    sheet.open(pattern);
    // Custom tokens read by their names without the prefix.
    const auto named = [](const ComVantorel_FerloTokenField* field) {
        // The prefix is part of the stored name, so it is stripped to keep the expected strings
        // readable.
        return describe(field->elements()).remove(MatchToken::customTokenPrefix);
    };
    ASSERT_EQ(named(&sheet.field()), QStringLiteral("<Client> <Project><name><Client>"));

    // The name is changed first and the editor told afterwards. Both the row and the open edit
    // field must follow at once, unlike ordinary edits, which reach the row on closing.
    client->setName(MatchToken::customTokenPrefix + QStringLiteral("Customer"));
    sheet.editor->customTokenModified(client);
    for (ComVantorel_FerloTokenField* field : {sheet.row, &sheet.field()})
        EXPECT_EQ(named(field), QStringLiteral("<Customer> <Project><name><Customer>"));

    // The list is shortened before the editor is told, so it already lacks Project when the
    // palette is counted.
    rules = {client};
    sheet.editor->customTokensDeleted({project});
    for (ComVantorel_FerloTokenField* field : {sheet.row, &sheet.field()})
        EXPECT_EQ(named(field), QStringLiteral("<Customer> <name><Customer>"));
    EXPECT_EQ(sheet.editor->customTokenView()->count(), 1);

    // A token of a custom token the rule lost another way goes too.
    rules = {};
    // Nothing is named as deleted, yet both Customer tokens must go because the function no longer
    // returns their source. "<Customer> <name><Customer>" leaves " <name>", with the text and the
    // filename token untouched.
    sheet.editor->customTokensDeleted({});
    EXPECT_EQ(named(&sheet.field()), QStringLiteral(" <name>"));
    // Removing tokens this way is silent; beeps are for input that is refused.
    EXPECT_EQ(sheet.beeps, 0);
}

TEST(PatternEditorTest, EachDateTokenEditsItsOwnDefaultDatePattern)
{
    auto first = FilenameToken::tokenWithName(QStringLiteral("dateAdded"));
    auto second = FilenameToken::tokenWithName(QStringLiteral("dateModified"));
    // Both tokens start without sub-tokens, which makes the date editor begin with the default
    // date pattern.
    first->setSubTokens({});
    second->setSubTokens({});
    Sheet sheet;
    sheet.open({Value(first), text(QStringLiteral(" ")), Value(second)});
    sheet.editor->editDateFormat(first);
    ComVantorel_FerloDatePatternEditorController* dates = sheet.editor->dateController();
    ASSERT_TRUE(dates);
    // The date editor belongs to the filename editor but needs its own motion setting here.
    dates->setMotionSetting(&sheet.motion);
    const auto year = dates->editField()->elements().at(0).toObject();
    ASSERT_TRUE(std::dynamic_pointer_cast<DateToken>(year));
    // Changes the year to two digits inside the editor's field; the change reaches the first
    // token's sub-tokens by the time closing has been processed.
    dates->selectDigitCount(year, 2);
    dates->close();
    QApplication::processEvents();
    ASSERT_FALSE(first->subTokens().isEmpty());
    EXPECT_EQ(first->subTokens().at(0).as<DateToken>()->digitCount(), 2u);

    // The same date editor object is used again for the second token. If the default pattern's
    // tokens were shared instead of copied, the two digits chosen for the first token would show
    // up here.
    sheet.editor->editDateFormat(second);
    const auto otherYear = dates->editField()->elements().at(0).as<DateToken>();
    ASSERT_TRUE(otherYear);
    EXPECT_EQ(otherYear->digitCount(), 4u) << "the second token starts from the untouched default";
    // Equal-looking years are not enough: they must be separate objects, or a later change to one
    // would alter the other.
    EXPECT_NE(otherYear.get(), first->subTokens().at(0).toObject().get());
    dates->close();
    QApplication::processEvents();
}

// Laid over the row's field, the editor has nothing to point at and draws
// no tail; the date pattern editor opened on one of its tokens points at it.
TEST(PatternEditorTest, AnEditorLaidOverItsFieldDrawsNoTailAndOneOpenedOnATokenDoes)
{
    Sheet sheet;
    sheet.open({text(QStringLiteral("Scan ")), token(QStringLiteral("dateAdded"))});
    EXPECT_FALSE(sheet.editor->popover()->isTailShown());
    // Element 1 is the date token; element 0 is the text "Scan ".
    sheet.editor->editDateFormat(sheet.field().elements().at(1).toObject());
    ComVantorel_FerloDatePatternEditorController* dates = sheet.editor->dateController();
    // The null check comes first in the condition, so a missing date editor fails the assertion
    // instead of being dereferenced.
    ASSERT_TRUE(dates && dates->isOpen());
    EXPECT_TRUE(dates->popover()->isTailShown());
    dates->close();
    QApplication::processEvents();
}

TEST(PatternEditorTest, DateFormsAreMarkedAndAGoneTokenPutsTheCaretAtTheEnd)
{
    Sheet sheet;
    // Declared after the Sheet and so destroyed before it, which its borrowed motion setting and
    // beep counter require. The Sheet itself is not opened; it lends its window and row.
    ComVantorel_FerloDatePatternEditorController dates;
    dates.setMotionSetting(&sheet.motion);
    dates.setBeep([&sheet] { ++sheet.beeps; });
    const Array pattern = DateToken::defaultDateFormatTokens();
    dates.runForWindow(&sheet.window, QVariant(), QVariant::fromValue(pattern), sheet.row, nullptr);
    const auto year = pattern.at(0).as<DateToken>();
    // The menu is made without a parent, so the unique_ptr has to delete it.
    std::unique_ptr<QMenu> menu(dates.menuForToken(year, nullptr));
    ASSERT_TRUE(menu);
    int marked = 0;
    for (QAction* item : menu->actions())
        marked += item->isChecked() ? 1 : 0;
    // Exactly one form carries the check mark, the one the year token has now.
    EXPECT_EQ(marked, 1);
    // A token no longer in the field: the form is still set, the caret goes to the end.
    const auto gone = DateToken::tokenWithName(QStringLiteral("month"));
    // This month token was never in the field, so the editor cannot find a position for it. The
    // form is still set on the object, and the caret falls back to the end of the text.
    dates.selectDigitCount(gone, 2);
    EXPECT_EQ(gone->digitCount(), 2u);
    EXPECT_EQ(dates.editField()->textCursor().position(), int(dates.editField()->stringLength()));
    // Typed colons are deleted with a beep.
    typeAt(*dates.editField(), 0, QStringLiteral(":"));
    EXPECT_EQ(sheet.beeps, 1);
    dates.close();
    QApplication::processEvents();
}

// The names of `palette`'s tokens, with "~" before a match token's.
QStringList paletteNames(const ComVantorel_FerloTokenPalette& palette)
{
    QStringList names;
    // Goes through every element of every palette field and passes over plain text, so the list
    // can be longer or shorter than the palette's count.
    for (qsizetype i = 0; i < palette.count(); ++i)
        for (const Value& element : palette.field(i)->elements())
            if (const auto held = element.as<ComVantorel_FerloFormatToken>())
                names.append(held->className() == ComVantorel_FerloMatchToken::archivedClassName()
                                 ? QStringLiteral("~") + held->name()
                                 : held->name());
    return names;
}

TEST(PatternEditorTest, AFolderPathOffersTheAnythingTokenAndTakesItPasted)
{
    using Match = ComVantorel_FerloMatchToken;
    // The word token serves as the contrast: another match token, which a folder path must not
    // take.
    const Value anything(Match::tokenWithName(Match::anythingName));
    const Value word(Match::tokenWithName(QStringLiteral("word")));
    const QString ownType = ComVantorel_FerloTokenPasteboard::mimeType(FilenameToken::archivedClassName());
    const QString matchType = ComVantorel_FerloTokenPasteboard::mimeType(Match::archivedClassName());
    struct Case {
        const char* what;
        bool allows;
        QString type;
        Array pasted;
        const char* expected;
        int beeps;
    };
    // Refusal comes in two kinds. With the anything token allowed, a foreign match token is
    // dropped with a beep and the rest is pasted; with it not allowed, the whole paste is refused,
    // so even the text "Clients" stays out.
    const QList<Case> cases{
        {"copied from a folder path", true, ownType, {text(QStringLiteral("Clients")), anything}, "Clients<anything>", 0},
        {"copied from a match pattern", true, matchType, {anything}, "<anything>", 0},
        {"another match token", true, matchType, {word, anything}, "<anything>", 1},
        {"a name, which takes none", false, ownType, {text(QStringLiteral("Clients")), anything}, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sheet sheet;
        sheet.editor->setAllowsPathSeparator(true);
        // Set before open(), so the palette is already built with or without the token when its
        // names are read.
        sheet.editor->setAllowsAnythingToken(c.allows);
        sheet.open({});
        EXPECT_EQ(paletteNames(*sheet.editor->dragTokenBox()).contains(QStringLiteral("~anything")), c.allows);
        // Its tool tip warns that such a folder cannot be made.
        ComVantorel_FerloTokenPalette* box = sheet.editor->dragTokenBox();
        for (qsizetype i = 0; i < box->count(); ++i) {
            const Array held = box->field(i)->elements();
            // An empty palette field gives null instead of reading a first element that is not
            // there. When the token is not allowed, no field matches and the tool tip check does
            // not run.
            const auto token = held.isEmpty() ? nullptr : held.at(0).as<Match>();
            if (token && token->name() == Match::anythingName) {
                EXPECT_EQ(box->field(i)->toolTip(),
                          QStringLiteral("Matches any text, including nothing. Use this to match an existing folder "
                                         "without specifying the full name. Note that the folder cannot be created "
                                         "for you when using this."));
            }
        }
        auto* mime = new QMimeData;
        // Archives the elements directly under the case's type, so the clipboard type and the
        // contents can be varied independently of any field.
        mime->setData(c.type, ComVantorel_FerloTokenPasteboard::archiveElements(c.pasted));
        QApplication::clipboard()->setMimeData(mime);
        sheet.field().setFocus();
        sheet.field().paste();
        QApplication::processEvents();
        EXPECT_EQ(describe(sheet.field().elements()), QString::fromUtf8(c.expected));
        EXPECT_EQ(sheet.beeps, c.beeps);
        const Array shown = sheet.field().elements();
        if (c.allows && !shown.isEmpty()) {
            // The words cannot tell a match token from a filename token of the same name, so the
            // last element's class is checked as well.
            EXPECT_TRUE(shown.at(shown.count() - 1).as<Match>()) << "still the match token";
        }
    }
}

TEST(PatternEditorTest, NumericDateFormsOfMoreThanOneDigitAreUnderlined)
{
    Sheet sheet;
    ComVantorel_FerloDatePatternEditorController dates;
    dates.setMotionSetting(&sheet.motion);
    const auto month = DateToken::tokenWithName(QStringLiteral("month"));
    dates.runForWindow(&sheet.window, QVariant(), QVariant::fromValue(Array{Value(month)}), sheet.row, nullptr);
    ASSERT_TRUE(dates.editField());
    // The token is taken from the edit field, not from `month`, because the underline is asked of
    // that field's delegate for the object it shows.
    const platform::ObjectPtr shown = dates.editField()->elements().at(0).toObject();
    struct Form {
        qint64 code;
        bool underlined;
    };
    // The underlined form comes first and the others after it on the same token, so the underline
    // has to disappear again when the form changes. Code 3 shows that a larger code alone does not
    // underline.
    for (const Form form : {Form{2, true}, Form{1, false}, Form{3, false}}) {
        dates.selectDigitCount(shown, form.code);
        EXPECT_EQ(dates.editField()->tokenDelegate().isUnderlined(shown), form.underlined) << form.code;
    }
    dates.close();
    QApplication::processEvents();
}

TEST(PatternEditorTest, EachEditorsHelpButtonOpensItsPage)
{
    // Set up before any click, so that both kinds of address are caught here instead of being
    // opened on the desktop.
    const UrlRecorder recorder({QStringLiteral("https"), QStringLiteral("file")});
    Sheet sheet;
    sheet.open({});
    ASSERT_TRUE(sheet.editor->helpButton());
    EXPECT_EQ(sheet.editor->helpButton()->accessibleName(), QStringLiteral("Help"));
    sheet.editor->helpButton()->click();
    ComVantorel_FerloDatePatternEditorController dates;
    dates.setMotionSetting(&sheet.motion);
    dates.runForWindow(&sheet.window, QVariant(), QVariant::fromValue(DateToken::defaultDateFormatTokens()), sheet.row,
                       nullptr);
    ASSERT_TRUE(dates.helpButton());
    dates.helpButton()->click();
    // Asserted before the entries are read, since indexing a shorter list would abort the run. The
    // order is that of the clicks: filename editor, then date editor.
    ASSERT_EQ(recorder.opened.size(), 2);
    // Only the fragment is compared, so the check does not depend on where the help pages are
    // kept.
    EXPECT_EQ(recorder.opened.at(0).fragment(), QStringLiteral("ActionPatterns"));
    EXPECT_EQ(recorder.opened.at(1).fragment(), QStringLiteral("DatePatterns"));
    dates.close();
    QApplication::processEvents();
}

TEST(PatternEditorTest, TabWalksEveryNamedControlOfTheEditor)
{
    Sheet sheet;
    sheet.open({token(QStringLiteral("name"))});
    QWidget* view = sheet.editor->view();
    ASSERT_TRUE(view);
    // Collected before the walk starts, so a control that Tab passes over is still in the set and
    // is reported.
    const QSet<QWidget*> stops = ferlotest::visibleTabStops(view);
    // These two checks keep the final one meaningful: an empty set of stops would pass it without
    // testing anything.
    EXPECT_TRUE(stops.contains(&sheet.field()));
    EXPECT_TRUE(stops.contains(sheet.editor->doneButton()));
    ferlotest::expectNamedAndReached(stops, ferlotest::tabWalk(&sheet.field(), 200));
}

} // namespace
