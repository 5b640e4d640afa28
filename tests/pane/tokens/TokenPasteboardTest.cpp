// Tokens through the clipboard and drops: the class's own type carries equal
// tokens back, plain text goes everywhere, and hostile data is refused
// whole with a beep; pasted references to custom tokens the rule lacks are
// left out.

#include "model/tokens/DateFormatToken.h"
#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Registration.h"
#include "model/tokens/TextReplacement.h"
#include "pane/tokens/TokenField.h"
#include "pane/tokens/TokenPasteboard.h"
#include "platform/core/KeyedArchiver.h"
#include "tests/pemmet/LogCapture.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

using platform::Array;
using platform::Value;

namespace {

using FilenameToken = ComVantorel_FerloFilenameFormatToken;

// Sends token patterns from one field to another by way of the clipboard and of drops made from
// synthetic events, then compares what arrived. Good patterns must come back as equal but separate
// tokens; bad archives are tried twice, once straight through unarchiveElements for the reason and
// once through paste for the effect on a field. The clipboard is shared by the whole process, so
// each test that pastes fills it first. Beeps are counted per field, which tells a silent
// insertion from a refused one.
const QString filenameClass = FilenameToken::archivedClassName();

Value filenameToken(const QString& name)
{
    return Value(FilenameToken::tokenWithName(name));
}

// Strings as they stand, tokens as their signature text.
QString describe(const Array& elements)
{
    // The brackets keep neighbouring strings apart: "a" and "b" give [a][b], while a merged run
    // gives [ab]. Elements are expected to be strings or to hold an object, as toObject() is
    // dereferenced unchecked.
    QString text;
    for (const Value& element : elements)
        text += element.isString() ? QStringLiteral("[%1]").arg(element.toString()) : element.toObject()->description();
    return text;
}

// The count is asserted first so that the loop cannot index past the end of a shorter result.
// ASSERT leaves only this helper; the calling test goes on. Tokens must be equal yet different
// objects, or editing a pasted token would also change its source.
void expectEqualElements(const Array& actual, const Array& expected)
{
    ASSERT_EQ(actual.count(), expected.count()) << describe(actual).toStdString();
    for (qsizetype i = 0; i < expected.count(); ++i) {
        EXPECT_TRUE(actual.at(i).isEqual(expected.at(i))) << i << ": " << describe(actual).toStdString();
        if (expected.at(i).isObject()) {
            EXPECT_NE(actual.at(i).toObject(), expected.at(i).toObject()) << "inserted as a copy";
        }
    }
}

// A shown field that counts its beeps. The beep callback captures this, so a Field has to stay
// where it was built for as long as its widget lives.
struct Field {
    explicit Field(const QString& tokenClass = filenameClass) : widget(tokenClass)
    {
        widget.tokenDelegate().setBeep([this] { ++beeps; });
        widget.resize(300, 30);
        widget.show();
    }
    ComVantorel_FerloTokenField widget;
    int beeps = 0;
};

Array samplePattern()
{
    // The upper case setting is there to be lost: with a plain token, a round trip that dropped
    // its settings would go unnoticed.
    auto name = FilenameToken::tokenWithName(QStringLiteral("name"));
    name->setStringCase(ComVantorel_FerloFormatToken::UpperCase);
    return {Value(QStringLiteral("IMG-")), Value(name), Value(QStringLiteral(".")),
            filenameToken(QStringLiteral("extension"))};
}

// Sends enter, move and drop in the order Qt does, to the viewport, which is where a scroll area
// receives them. sendEvent returns only once each event is handled, so the caller's QMimeData may
// live on the stack.
void dropOn(ComVantorel_FerloTokenField& field, QMimeData& mime)
{
    const QPoint at = field.viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field.viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field.viewport(), &drop);
}

TEST(TokenPasteboardTest, CopyAndPasteCarryEqualTokensUnderTheClassTypeAndPlainText)
{
    // Called at the start of each test that reads archives, because any test may be run alone; it
    // therefore has to bear repeated calls in one process.
    ferloRegisterTokenClasses();
    Field source;
    const Array pattern = samplePattern();
    source.widget.setElements(pattern);
    source.widget.selectAll();
    source.widget.copy();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->hasFormat(QStringLiteral("application/x-ComVantorel_FerloFilenameFormatTokenPboardType")));
    EXPECT_EQ(copied->text(), source.widget.displayText());

    Field target;
    target.widget.paste();
    expectEqualElements(target.widget.elements(), pattern);
    EXPECT_EQ(target.beeps, 0);

    // The clipboard type is named after the token class, so this field finds no type of its own
    // and takes the text instead: one string, hence a single pair of brackets.
    Field otherClass(ComVantorel_FerloDateFormatToken::archivedClassName());
    otherClass.widget.paste();
    EXPECT_EQ(describe(otherClass.widget.elements()), QStringLiteral("[%1]").arg(source.widget.displayText()))
        << "a field of another token class takes the plain text";
}

TEST(TokenPasteboardTest, ADropInsertsEqualTokensAtTheDropPoint)
{
    ferloRegisterTokenClasses();
    const Array pattern = samplePattern();
    QMimeData mime;
    Field source;
    source.widget.effectiveDelegate().writeElements(pattern, mime);
    Field target;
    dropOn(target.widget, mime);
    expectEqualElements(target.widget.elements(), pattern);
}

// Archives no honest field writes, each refused whole.
QByteArray foreignClassArchive()
{
    // A well-formed archive whose only element is a date token, so the refusal has to come from
    // the check of the class and not from a decoding failure.
    const Value year(ComVantorel_FerloDateFormatToken::tokenWithName(QStringLiteral("year")));
    return platform::KeyedArchiver::archivedData(Value(Array{year}));
}

QByteArray cyclicArchive()
{
    // The name token holds the extension token, which holds the name token again. The archive must
    // be taken while both links stand, since undoing them first would leave nothing cyclic to
    // refuse.
    auto outer = FilenameToken::tokenWithName(QStringLiteral("name"));
    auto inner = FilenameToken::tokenWithName(QStringLiteral("extension"));
    inner->setSubTokens({Value(outer)});
    outer->setSubTokens({Value(inner)});
    const QByteArray data = platform::KeyedArchiver::archivedData(Value(Array{Value(outer)}));
    inner->setSubTokens({}); // the test's own cycle, broken again
    outer->setSubTokens({});
    return data;
}

TEST(TokenPasteboardTest, HostileDataInsertsNothingAndBeeps)
{
    ferloRegisterTokenClasses();
    struct Case {
        const char* what;
        QByteArray data;
        const char* reason; // part of the error's text
    };
    // A valid archive that two cases spoil. Adding maxArchiveSize bytes puts it over the limit
    // whatever its own length, and the expected "more than" shows that size is reported rather
    // than bad content; cutting it in half leaves an incomplete property list.
    const QByteArray honest = ComVantorel_FerloTokenPasteboard::archiveElements(samplePattern());
    const QList<Case> cases = {
        {"garbage", QByteArray("bplist00 not really"), "property list"},
        {"too large", honest + QByteArray(ComVantorel_FerloTokenPasteboard::maxArchiveSize, 'x'), "more than"},
        {"a token of another class", foreignClassArchive(), "ComVantorel_FerloDateFormatToken"},
        {"a cycle", cyclicArchive(), "cycle"},
        {"not a list", platform::KeyedArchiver::archivedData(Value(QStringLiteral("just text"))),
         "other than a pattern"},
        {"a list of numbers", platform::KeyedArchiver::archivedData(Value(Array{Value(1), Value(2)})),
         "text and tokens"},
        {"a foreign object", platform::KeyedArchiver::archivedData(
                                 Value(Array{Value(std::make_shared<ComVantorel_FerloTextReplacement>(
                                     QStringLiteral("a"), QStringLiteral("b")))})),
         "ComVantorel_FerloTextReplacement"},
        {"truncated", honest.left(honest.size() / 2), "property list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An archiver that failed and returned no bytes would otherwise make a case test empty
        // data instead of what it names.
        ASSERT_FALSE(c.data.isEmpty());
        platform::Error error;
        // Paste only beeps, so the reason is read here; matching part of the message makes sure
        // each case is refused for its own fault and not for another.
        EXPECT_FALSE(ComVantorel_FerloTokenPasteboard::unarchiveElements(c.data, filenameClass, &error));
        EXPECT_TRUE(error.description.contains(QLatin1String(c.reason))) << error.description.toStdString();
        Field target;
        target.widget.setElements({Value(QStringLiteral("kept"))});
        // On the heap because the clipboard takes ownership of it.
        auto* mime = new QMimeData;
        mime->setData(ComVantorel_FerloTokenPasteboard::mimeType(filenameClass), c.data);
        // Readable text is offered beside the bad archive: paste must not fall back to it, so the
        // field keeps [kept] and beeps exactly once.
        mime->setText(QStringLiteral("plain"));
        QApplication::clipboard()->setMimeData(mime);
        target.widget.paste();
        EXPECT_EQ(describe(target.widget.elements()), QStringLiteral("[kept]"));
        EXPECT_EQ(target.beeps, 1);
    }
}

// Text offered that cannot be read (no bytes behind the plain text type)
// inserts nothing, and the log says why; readable text logs nothing.
TEST(TokenPasteboardTest, UnreadableTextInsertsNothingAndIsLogged)
{
    const QString logged = QStringLiteral("Error reading string data from pasteboard.");
    struct Case {
        const char* what;
        QByteArray text;
        const char* pattern;
        bool logs;
    };
    for (const Case& c : {Case{"unreadable", QByteArray(), "[kept]", true},
                          Case{"readable", QByteArray("more "), "[more kept]", false}}) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so that the message logged for the unreadable text is not
        // looked for in the log of the readable one.
        PemmetLogCapture log;
        Field target;
        target.widget.setElements({Value(QStringLiteral("kept"))});
        auto* mime = new QMimeData;
        // Empty bytes still list the type, so hasText() is true although there is nothing to read,
        // which is the state this test needs.
        mime->setData(QStringLiteral("text/plain"), c.text);
        ASSERT_TRUE(mime->hasText());
        QApplication::clipboard()->setMimeData(mime);
        // Puts the insertion point before the existing text, so that readable text gives "more
        // kept" as one run.
        QTextCursor start = target.widget.textCursor();
        start.setPosition(0);
        target.widget.setTextCursor(start);
        target.widget.paste();
        EXPECT_EQ(describe(target.widget.elements()), QLatin1String(c.pattern));
        EXPECT_EQ(log.text().contains(logged), c.logs) << log.text().toStdString();
    }
}

TEST(TokenPasteboardTest, PastedReferencesToCustomTokensTheRuleLacksAreLeftOutWithABeep)
{
    ferloRegisterTokenClasses();
    // Two custom tokens go into the pasted pattern as references, with a dash between them; only
    // "Client" will have a counterpart in the receiving field.
    const auto client = ComVantorel_FerloMatchToken::initCustomTokenWithName(QStringLiteral("Client"),
                                                                              ComVantorel_FerloMatchToken::customText);
    const auto other = ComVantorel_FerloMatchToken::initCustomTokenWithName(QStringLiteral("Other"),
                                                                             ComVantorel_FerloMatchToken::customText);
    const Array pasted = {Value(client->tokenForFormatting()), Value(QStringLiteral("-")),
                          Value(other->tokenForFormatting())};
    QMimeData mime;
    Field source;
    source.widget.effectiveDelegate().writeElements(pasted, mime);

    Field knowing;
    // A separate object from the pasted one's source, sharing its name and kind, so the tie cannot
    // rest on pointer identity.
    const auto rulesClient = ComVantorel_FerloMatchToken::initCustomTokenWithName(
        QStringLiteral("Client"), ComVantorel_FerloMatchToken::customText);
    knowing.widget.tokenDelegate().setCustomTokens(
        [&] { return QList<ComVantorel_FerloFormatToken::TokenPtr>{rulesClient}; });
    dropOn(knowing.widget, mime);
    const Array kept = knowing.widget.elements();
    // Of the three pasted elements the reference to "Other" is dropped, leaving the client token
    // and the dash, with one beep for the loss.
    ASSERT_EQ(kept.count(), 2) << describe(kept).toStdString();
    const auto tied = kept.at(0).as<ComVantorel_FerloFormatToken>();
    ASSERT_TRUE(tied);
    EXPECT_EQ(tied->sourceToken(), rulesClient) << "tied to the rule's own custom token";
    EXPECT_EQ(kept.at(1).toString(), QStringLiteral("-"));
    EXPECT_EQ(knowing.beeps, 1);

    Field unknowing; // no custom tokens known: nothing to check against
    dropOn(unknowing.widget, mime);
    EXPECT_EQ(unknowing.widget.elements().count(), 3);
    EXPECT_EQ(unknowing.beeps, 0);
}

} // namespace
