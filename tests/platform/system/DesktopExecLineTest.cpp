#include "FixtureFiles.h"

#include "platform/system/DesktopEntry.h"
#include "platform/system/DesktopExecLine.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

const DesktopExecLine::Context context{QStringLiteral("Text Editor"), QStringLiteral("editor-icon"),
                                       QStringLiteral("/usr/share/applications/editor.desktop")};

QList<QStringList> linesFor(const QString& exec, const QStringList& files)
{
    Error error;
    std::optional<DesktopExecLine> line = DesktopExecLine::parse(exec, &error);
    EXPECT_TRUE(line) << exec.toStdString() << ": " << error.description.toStdString();
    return line ? line->commandLines(files, context) : QList<QStringList>();
}

} // namespace

TEST(DesktopExecLine, FieldCodesExpandIntoArgumentVectors)
{
    const QStringList two{"/home/u/a b.txt", "/home/u/ü;$(x).txt"};
    struct Case { const char* exec; QStringList files; QList<QStringList> expected; };
    const Case cases[] = {
        {"editor %F", two, {{"editor", "/home/u/a b.txt", "/home/u/ü;$(x).txt"}}},
        {"editor %f", two, {{"editor", "/home/u/a b.txt"}, {"editor", "/home/u/ü;$(x).txt"}}},
        {"editor --file=%f", {"/a"}, {{"editor", "--file=/a"}}},
        {"editor %U", two, {{"editor", "file:///home/u/a%20b.txt", "file:///home/u/%C3%BC;$(x).txt"}}},
        {"editor %u", {"/tmp/x y"}, {{"editor", "file:///tmp/x%20y"}}},
        {"editor %f", {}, {{"editor"}}},
        {"editor %F --new", {}, {{"editor", "--new"}}},
        {"editor %i %c %k", {}, {{"editor", "--icon", "editor-icon", "Text Editor",
                                  "/usr/share/applications/editor.desktop"}}},
        {"editor \"--title=%c\" 100%% %d %m", {}, {{"editor", "--title=Text Editor", "100%"}}},
        {"\"/opt/My App/bin/app\" --x \"a \\\"q\\\" \\$HOME \\\\ \\`\" %F", {"/f"},
         {{"/opt/My App/bin/app", "--x", "a \"q\" $HOME \\ `", "/f"}}},
        {"sh -c 'echo \"$1\"' sh %f", {"/f"}, {{"sh", "-c", "echo \"$1\"", "sh", "/f"}}},
        {"  tool\t--a\\ b   \"\"  ", {}, {{"tool", "--a b", ""}}},
        {"tool --open", {"/x", "/y"}, {{"tool", "--open", "/x", "/y"}}}, // files are never dropped
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesFor(QString::fromUtf8(c.exec), c.files), c.expected) << c.exec;
}

TEST(DesktopExecLine, RelativePathsAreMadeAbsoluteSoTheyCannotPassAsOptions)
{
    const QList<QStringList> lines = linesFor("tool %F", {"--help"});
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().value(1), QDir::current().absoluteFilePath("--help"));
}

TEST(DesktopExecLine, MalformedLinesAreRefused)
{
    const char* cases[] = {
        "",
        "   ",
        "\"\" %f",
        "editor \"unterminated",
        "editor 'unterminated",
        "editor %f %U",
        "editor %f %f",
        "editor --files=%F",
        "editor x%U",
        "editor -%i",
        "editor %z",
        "editor %",
        "sh -c \"cat %f\"",
        "%f",
        "x%u --y",
    };
    for (const char* exec : cases) {
        Error error;
        EXPECT_FALSE(DesktopExecLine::parse(QString::fromUtf8(exec), &error)) << exec;
        EXPECT_EQ(error.domain, "DesktopEntry") << exec;
    }
}

TEST(DesktopExecLine, EntryUnescapesTheValueBeforeQuoting)
{
    // In the file a literal backslash inside quotes takes four backslashes.
    const DesktopKeyFile file = DesktopKeyFile::parse("[Desktop Entry]\nType=Application\nName=Q\nName[de]=Kuh\n"
                                                      "Exec=tool \"a\\\\\\\\b\" \\s%c %F\n");
    std::optional<DesktopEntry> entry = DesktopEntry::fromKeyFile(file, "/apps/q.desktop", "q.desktop", nullptr);
    ASSERT_TRUE(entry);
    Error error;
    EXPECT_EQ(entry->commandLines({"/f"}, "de_DE", &error), QList<QStringList>({{"tool", "a\\b", "Kuh", "/f"}}));

    std::optional<DesktopEntry> noExec = DesktopEntry::fromKeyFile(
        DesktopKeyFile::parse("[Desktop Entry]\nType=Application\n"), "/apps/n.desktop", "n.desktop", nullptr);
    ASSERT_TRUE(noExec);
    EXPECT_TRUE(noExec->commandLines({"/f"}, {}, &error).isEmpty());
    EXPECT_EQ(error.code, 4);
}

// A written line, read back as a desktop entry's reader reads it (string
// escapes, then the quoting), runs the very arguments it was written for.
TEST(DesktopExecLine, WrittenLinesQuoteWhatAShellOrTheReaderWouldSplitOrExpand)
{
    using Target = DesktopExecLine::Target;
    struct Case {
        const char* argument;
        const char* entry; // as the desktop entry holds it
        const char* dbus;  // as the activation file holds it
    };
    const Case cases[] = {
        {"/opt/my app/bin/tool", R"("/opt/my app/bin/tool")", R"("/opt/my app/bin/tool")"},
        {"/home/é/漢字/tool", "/home/é/漢字/tool", "/home/é/漢字/tool"},
        {"/home/$x/tool", R"("/home/\\$x/tool")", R"("/home/\\$x/tool")"},
        {R"(/home/a\b)", R"("/home/a\\\\b")", R"("/home/a\\\\b")"},
        {R"(/home/say "hi")", R"("/home/say \\"hi\\"")", R"("/home/say \\"hi\\"")"},
        {"/home/`id`", R"("/home/\\`id\\`")", R"("/home/\\`id\\`")"},
        {"/home/100%", "/home/100%%", "/home/100%"},
        {"/home/it's", R"("/home/it's")", R"("/home/it's")"},
        {"/home/a;b|c&d", R"("/home/a;b|c&d")", R"("/home/a;b|c&d")"},
        {"", R"("")", R"("")"},
    };
    for (const Case& c : cases) {
        const QString argument = QString::fromUtf8(c.argument);
        EXPECT_EQ(DesktopExecLine::written({argument}, Target::DesktopEntry), QString::fromUtf8(c.entry)) << c.argument;
        EXPECT_EQ(DesktopExecLine::written({argument}, Target::DBusActivation), QString::fromUtf8(c.dbus))
            << c.argument;
    }

    QStringList all{"/home/my home é 漢字 $x/bin/tool"};
    for (const Case& c : cases)
        all.append(QString::fromUtf8(c.argument));
    const QString line = DesktopExecLine::written(all, Target::DesktopEntry) + QStringLiteral(" %F");
    const DesktopKeyFile file = DesktopKeyFile::parse("[Desktop Entry]\nExec=" + line.toUtf8() + "\n");
    Error error;
    std::optional<DesktopExecLine> parsed = DesktopExecLine::parse(file.string("Desktop Entry", "Exec"), &error);
    ASSERT_TRUE(parsed) << error.description.toStdString();
    EXPECT_EQ(parsed->commandLines({"/f"}, context), QList<QStringList>({all + QStringList{"/f"}}));
}
