/*
 * Checks how a script body is put between the first and last line of its handler, how those lines
 * are taken off again for the editor, and how a range in the full source is moved into the shown
 * body. The language and the handler name given to the wrapper decide both lines. The work is done
 * on plain strings, and a missing line is seen only in the log.
 */
#include "pane/editor/scripts/ScriptWrapper.h"

#include "tests/pemmet/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using Wrapper = ComVantorel_FerloScriptWrapper;

const QString js = QStringLiteral("JavaScript");
const QString as = QStringLiteral("AppleScript");
const QString matchHandler = QStringLiteral("ferloMatchFile");
const QString processHandler = QStringLiteral("ferloProcessFile");

} // namespace

TEST(ScriptWrapper, NewScriptsAreTheHandlerAroundTheDefaultBody)
{
    EXPECT_EQ(Wrapper(js, matchHandler).sourceWithBody(Wrapper::defaultBody(true)),
              QStringLiteral("function ferloMatchFile(theFile, inputAttributes) {\rreturn true\r}"));
    // The default action body is empty, so two carriage returns meet: one ends the first line, the
    // other ends the empty body.
    EXPECT_EQ(Wrapper(as, processHandler).sourceWithBody(Wrapper::defaultBody(false)),
              QStringLiteral("on ferloProcessFile(theFile, inputAttributes)\r\rend ferloProcessFile"));
}

TEST(ScriptWrapper, TheEditorShowsOnlyTheBody)
{
    struct Case {
        const char* name;
        QString language;
        QString handler;
        QString source;
        QString body;
        QString logged;
    };
    // One tab is taken from each indented line and deeper indents keep the rest: "\t\treturn true"
    // becomes "\treturn true". Line ends stay as they were, \r or \n. A missing first or last line
    // is logged, and what is there is still shown.
    const QList<Case> cases{
        {"new JavaScript condition", js, matchHandler,
         QStringLiteral("function ferloMatchFile(theFile, inputAttributes) {\rreturn true\r}"),
         QStringLiteral("return true"), QString()},
        {"empty AppleScript action", as, processHandler,
         QStringLiteral("on ferloProcessFile(theFile, inputAttributes)\r\rend ferloProcessFile"), QString(), QString()},
        {"older AppleScript first line, tab-indented", as, matchHandler,
         QStringLiteral("on ferloMatchFile(theFile)\r\tset a to 1\r\tif a is 1 then\r\t\treturn true\r\tend if\rend "
                        "ferloMatchFile"),
         QStringLiteral("set a to 1\rif a is 1 then\r\treturn true\rend if"), QString()},
        {"Linux line ends, tab-indented", js, matchHandler,
         QStringLiteral("function ferloMatchFile(theFile, inputAttributes) {\n\tvar a = 1;\n\treturn a == 1;\n}"),
         QStringLiteral("var a = 1;\nreturn a == 1;"), QString()},
        {"no first line", js, matchHandler, QStringLiteral("return true\r}"), QStringLiteral("return true"),
         QStringLiteral("JavaScript missing preamble")},
        {"no last line", as, matchHandler, QStringLiteral("on ferloMatchFile(theFile, inputAttributes)\rreturn true"),
         QStringLiteral("return true"), QStringLiteral("AppleScript missing postamble")},
        {"the older first line is AppleScript's only", js, matchHandler,
         QStringLiteral("on ferloMatchFile(theFile)\rreturn true\r}"),
         QStringLiteral("on ferloMatchFile(theFile)\rreturn true"), QStringLiteral("JavaScript missing preamble")},
        {"empty source logs nothing", js, matchHandler, QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps one case's message from counting for the next.
        PemmetLogCapture log(false);
        EXPECT_EQ(Wrapper(c.language, c.handler).bodyOfSource(c.source), c.body) << c.name;
        if (c.logged.isEmpty())
            EXPECT_TRUE(log.text().isEmpty()) << c.name << ": " << log.text().toStdString();
        else
            EXPECT_TRUE(log.text().contains(c.logged)) << c.name << ": " << log.text().toStdString();
    }
}

TEST(ScriptWrapper, ErrorRangesMoveIntoTheEditorText)
{
    const Wrapper wrapper(js, matchHandler);
    // The hidden part is the first line and its one line end, so source position `hidden` is
    // position 0 in the editor.
    const qsizetype hidden = wrapper.firstLine().size() + 1;
    const QString body = QStringLiteral("return 1 +;\nvar b;");
    struct Case {
        const char* name;
        Wrapper::Range source;
        Wrapper::Range shown;
    };
    // The body has 18 characters. A range is cut to the part that lies in it: one starting 3
    // before the body with length 9 keeps 6 at position 0, and one at 2 with length 500 keeps 16.
    // Ranges wholly in a hidden line become empty, at 0 or at 18.
    const QList<Case> cases{
        {"first body line", {hidden, 11}, {0, 11}},
        {"inside the first body line", {hidden + 7, 4}, {7, 4}},
        {"second body line", {hidden + 12, 6}, {12, 6}},
        {"inside the hidden first line", {9, 14}, {0, 0}},
        {"from the hidden first line into the body", {hidden - 3, 9}, {0, 6}},
        {"the hidden last line", {hidden + body.size() + 1, 1}, {body.size(), 0}},
        {"longer than the text", {hidden + 2, 500}, {2, body.size() - 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrapper.bodyRange(c.source, body.size()), c.shown) << c.name;
}
