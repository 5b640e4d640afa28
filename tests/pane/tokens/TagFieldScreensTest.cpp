// Screenshots of the tag field with its completion list open ("Dynamic
// Tag…", "Any Existing Tags", the divider and known tags) and of the dynamic
// tag editor open on a dynamic tag, light and dark, at scale 1 and 2, drawn
// on a real X server.

#include "model/tokens/DynamicTagToken.h"
#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/Registration.h"
#include "pane/tokens/DynamicTagEditorController.h"
#include "pane/tokens/TagField.h"
#include "platform/ui/MotionSetting.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Runs in two roles, told apart by this environment variable. The plain run prepares the output
// folder and passes the variable, the test's own filter and a path list per scale to the helper; a
// run that finds the variable set registers the token classes and draws the shots. The names in
// shots() link the two, since they form the expected paths in one role and choose the state
// writeShot() puts the field into in the other.
constexpr const char* childVariable = "FERLO_TAG_FIELD_SCREENS_CHILD";

const QStringList& shots()
{
    static const QStringList names{QStringLiteral("completion"), QStringLiteral("dynamic-tag-editor")};
    return names;
}

const QString area = QStringLiteral("editor-tags");

void writeShot(const QString& shot, const QString& path)
{
    // Declared before the window so that it outlives the field, which is given its address and is
    // deleted as the window's child.
    platform::ui::MotionSetting motion;
    motion.setReduced(true);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addSpacing(60);
    layout->addWidget(new QLabel(QStringLiteral("Remove tags:")));
    auto* field = new ComVantorel_FerloTagField;
    field->setMotionSetting(&motion);
    field->setUsesExistingTagsToken(true);
    field->setTagSource([] {
        return QStringList{QStringLiteral("Invoices"), QStringLiteral("Paid"), QStringLiteral("Receipts"),
                           QStringLiteral("Taxes 2026"), QStringLiteral("Work")};
    });
    layout->addWidget(field);
    layout->addStretch(1);
    window.resize(640, 560);
    auto client = ComVantorel_FerloDynamicTagToken::initWithName(QStringLiteral("Client"), QStringLiteral("Client"));
    client->setSubTokens({platform::Value(QStringLiteral("client ")),
                          platform::Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("name")))});
    field->setObjectValue({platform::Value(QStringLiteral("Inbox")), platform::Value(platform::ObjectPtr(client))});
    field->sizeToFit();
    window.show();
    field->setFocus();
    QApplication::processEvents();
    if (shot == QLatin1String("completion")) {
        field->showCompletions();
        // With both extra rows on top the divider is row 2, so this selects row 3, the first known
        // tag.
        field->selectCompletionRow(field->dividerIndex() + 1);
    } else {
        field->editDynamicTag(client);
    }
    // Lets the list or editor opened above be laid out and painted before the grab.
    QApplication::processEvents();
    EXPECT_TRUE(ferlotest::grabWindowToFile(&window, path)) << path.toStdString();
    // The completion shot asks for no editor, so the pointer may be null here.
    if (field->dynamicTagEditor())
        field->dynamicTagEditor()->close();
}

TEST(TagFieldScreensTest, WritesTheCompletionListAndTheDynamicTagEditorLightAndDarkAtScaleOneAndTwoUnderXvfb)
{
    if (qEnvironmentVariableIsSet(childVariable)) {
        ferloRegisterTokenClasses();
        // Returning here keeps a child run from reaching the launch below and starting children of
        // its own.
        return ferlotest::writeShotsInEveryTheme(area, shots(), writeShot);
    }
    QDir().mkpath(ferlotest::screensFolder() + QLatin1Char('/') + area);
    const auto paths = [](const QString& scale) { return ferlotest::screenshotPaths(area, shots(), scale); };
    if (!ferlotest::expectScreenshotsAtEachScale(childVariable, QStringLiteral("TagFieldScreensTest.*"), paths, 500))
        GTEST_SKIP() << "xvfb-run is not installed";
}

} // namespace
