// The script editors' shared help button reads its texts under this
// system's own context, where the translation tools file them.

#include "pane/editor/scripts/ScriptEditorStyle.h"
#include "tests/support/RecordingTranslator.h"

#include <QCoreApplication>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ScriptEditorStyleTest, TheHelpButtonsTextsAreTranslatedUnderTheirOwnContext)
{
    ferlotest::RecordingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    const std::unique_ptr<QToolButton> button(ComVantorel_FerloScriptEditorStyle::makeHelpButton(nullptr));
    QCoreApplication::removeTranslator(&translator);
    const QString context = QStringLiteral("ComVantorel_FerloScriptEditorStyle");
    EXPECT_TRUE(translator.wasAsked(context, QStringLiteral("Help")));
    EXPECT_TRUE(translator.wasAsked(context, QStringLiteral("Help on scripts")));
    EXPECT_EQ(button->toolTip(), ferlotest::RecordingTranslator::quoted(QStringLiteral("Help")));
    EXPECT_EQ(button->accessibleName(), ferlotest::RecordingTranslator::quoted(QStringLiteral("Help on scripts")));
}

} // namespace
