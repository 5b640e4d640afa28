// Screenshots of each pattern editor open over its row's field (name, folder
// path, comment, log message, a file specifier with its folder pop-up, of a
// short and of a long folder name, and the date pattern editor over a date
// token's field), light and dark, at scale 1 and 2, drawn on a real X server.

#include "model/tokens/DateFormatToken.h"
#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/LogMessageFormatToken.h"
#include "model/tokens/Registration.h"
#include "model/files/Folder.h"
#include "model/tokens/AbstractFileSpecifier.h"
#include "pane/tokens/AbstractFilePatternEditorController.h"
#include "pane/tokens/CommentPatternEditorController.h"
#include "pane/tokens/DatePatternEditorController.h"
#include "pane/tokens/LogMessagePatternEditorController.h"
#include "platform/ui/MotionSetting.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QDir>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Renders each pattern editor over the row field it edits and writes a picture for every shot
// name. The one test plays two roles: the outer run passes this variable's name, the test's own
// filter and the picture paths to a helper, while a run that finds the variable set registers the
// token classes and draws. In the drawing role a shot name selects the pattern, the editor class
// and the row layout, which writeShot puts together in one window, grabs and closes. The names are
// the shared key, since they decide the expected paths as well as the branch each function takes.
constexpr const char* childVariable = "FERLO_PATTERN_EDITOR_SCREENS_CHILD";

// A name added here without a branch elsewhere gets the file name pattern and the plain filename
// editor; one beginning with "file" gets the specifier editor and layout.
const QStringList& shots()
{
    static const QStringList names{QStringLiteral("name"), QStringLiteral("folder"),    QStringLiteral("comment"),
                                   QStringLiteral("log"),  QStringLiteral("file"),      QStringLiteral("file-wide"),
                                   QStringLiteral("date")};
    return names;
}

const QString area = QStringLiteral("editor-patterns");

QStringList screenPaths(const QString& scale)
{
    return ferlotest::screenshotPaths(area, shots(), scale);
}

platform::Value filenameToken(const QString& name)
{
    return platform::Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(name));
}

platform::Array patternFor(const QString& shot)
{
    using platform::Value;
    if (shot == QLatin1String("folder"))
        return {filenameToken(QStringLiteral("kind")), filenameToken(QStringLiteral("pathSeparator")),
                filenameToken(QStringLiteral("dateAdded"))};
    if (shot == QLatin1String("comment"))
        return {Value(QStringLiteral("From ")), filenameToken(QStringLiteral("sourceDomain"))};
    if (shot == QLatin1String("log"))
        return {Value(QStringLiteral("Filed ")),
                Value(ComVantorel_FerloLogMessageFormatToken::tokenWithName(QStringLiteral("name")))};
    if (shot == QLatin1String("date"))
        return ComVantorel_FerloDateFormatToken::defaultDateFormatTokens();
    // Serves "name", "file" and "file-wide": the file shots differ from the name shot in editor
    // and layout, not in pattern.
    return {filenameToken(QStringLiteral("dateAdded")), Value(QStringLiteral(" ")),
            filenameToken(QStringLiteral("name")), filenameToken(QStringLiteral("extension"))};
}

std::unique_ptr<ComVantorel_FerloPatternEditorController> editorFor(const QString& shot)
{
    // The date editor leaves here, so it gets neither the path separator setting nor the
    // instruction text applied below.
    if (shot == QLatin1String("date"))
        return std::make_unique<ComVantorel_FerloDatePatternEditorController>();
    std::unique_ptr<ComVantorel_FerloFilenamePatternEditorController> editor;
    if (shot == QLatin1String("comment"))
        editor = std::make_unique<ComVantorel_FerloCommentPatternEditorController>();
    else if (shot.startsWith(QLatin1String("file")))
        editor = std::make_unique<ComVantorel_FerloAbstractFilePatternEditorController>();
    else if (shot == QLatin1String("log"))
        editor = std::make_unique<ComVantorel_FerloLogMessagePatternEditorController>();
    else
        editor = std::make_unique<ComVantorel_FerloFilenamePatternEditorController>();
    // Only the folder shot's pattern holds a pathSeparator token, so only its editor is told to
    // allow one.
    editor->setAllowsPathSeparator(shot == QLatin1String("folder"));
    editor->setInstructionText(QStringLiteral("Build the pattern from text and attributes."));
    return editor;
}

// The folder of a file specifier shot, made in `scratch`: a short name, or
// one long enough to squeeze the pop-up beside the pattern.
QString specifierFolder(const QString& shot, const QTemporaryDir& scratch)
{
    // Must agree with the prefix test in writeShot: both file shots come here, and only
    // "file-wide" gets the long name.
    const QString name = shot == QLatin1String("file-wide")
                             ? QStringLiteral("Quarterly statements of every account held with the cooperative bank")
                             : QStringLiteral("Statements");
    // The directory is really created, so the path handed back names a folder that exists for as
    // long as `scratch` does.
    EXPECT_TRUE(QDir(scratch.path()).mkpath(name));
    return scratch.path() + QLatin1Char('/') + name;
}

void writeShot(const QString& shot, const QString& path)
{
    // Declared before the editor, which is given its address below, so that it is destroyed after
    // the editor.
    platform::ui::MotionSetting motion;
    motion.setReduced(true);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addSpacing(140);
    layout->addWidget(new QLabel(QStringLiteral("Rename file with pattern:")));
    // Made before the row because the field is constructed with the token class name the editor
    // reports. Being declared after the window, it is also destroyed before the window and the row
    // inside it.
    std::unique_ptr<ComVantorel_FerloPatternEditorController> editor = editorFor(shot);
    auto* row = new ComVantorel_FerloTokenField(editor->tokenClassName());
    const bool specifier = shot.startsWith(QLatin1String("file"));
    if (specifier) {
        // As the row shows it: the folder's name, then the pattern.
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(QStringLiteral("Act on the item in")));
        line->addWidget(new QLabel(QStringLiteral("Statements /")));
        // The stretch factor gives the field the width that the two labels leave over.
        line->addWidget(row, 1);
        layout->addLayout(line);
    } else {
        layout->addWidget(row);
    }
    layout->addStretch(1);
    window.resize(640, 600);
    const platform::Array pattern = patternFor(shot);
    row->setElements(pattern);
    editor->setMotionSetting(&motion);
    editor->attachToField(row);
    // Showing the window and processing events first lets the layout settle, so the row has its
    // real position and size when the editor opens over it.
    window.show();
    QApplication::processEvents();
    // A file specifier: the pattern in a folder of its own.
    const QTemporaryDir scratch;
    // The file editor takes a whole specifier, folder and pattern together, where the other
    // editors take the bare pattern array.
    const QVariant value =
        specifier ? QVariant::fromValue(platform::Value(platform::ObjectPtr(
                        std::make_shared<ComVantorel_FerloAbstractFileSpecifier>(
                            ComVantorel_FerloFolder::folderWithPath(specifierFolder(shot, scratch)), pattern))))
                  : QVariant::fromValue(pattern);
    // No closing callback is passed, since the shot needs the open editor and not its result.
    editor->runForWindow(&window, QVariant(), value, row, nullptr);
    EXPECT_TRUE(ferlotest::grabWindowToFile(&window, path)) << path.toStdString();
    editor->close();
}

TEST(PatternEditorScreensTest, WritesEachEditorOverItsRowLightAndDarkAtScaleOneAndTwoUnderXvfb)
{
    if (qEnvironmentVariableIsSet(childVariable)) {
        ferloRegisterTokenClasses();
        return ferlotest::writeShotsInEveryTheme(area, shots(), writeShot);
    }
    // A false result counts as a missing xvfb-run and skips the test instead of failing it.
    if (!ferlotest::expectScreenshotsAtEachScale(childVariable,
                                                   QStringLiteral("PatternEditorScreensTest.*"), screenPaths, 500))
        GTEST_SKIP() << "xvfb-run is not installed";
}

} // namespace
