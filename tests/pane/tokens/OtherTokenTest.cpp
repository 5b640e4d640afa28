// The "other…" drag token of the name pattern editor: offered only with an
// attribute picker, it opens the picker as soon as it is in the edit field,
// and the attribute picked takes its place; no choice removes it.

#include "model/tokens/FilenameFormatToken.h"
#include "tests/pane/tokens/PatternDescription.h"
#include "model/tokens/Registration.h"
#include "pane/tokens/FilenamePatternEditorController.h"
#include "pane/tokens/TokenPalette.h"
#include "platform/ui/MotionSetting.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::Array;
using platform::Value;
using Editor = ComVantorel_FerloFilenamePatternEditorController;
using FilenameToken = ComVantorel_FerloFilenameFormatToken;

// A picker that is opened and answered by the test.
struct FakePicker {
    // Opening the picker only counts the call and keeps the callback, so the test decides when the
    // choice arrives and what may happen before it.
    void install(Editor& editor)
    {
        editor.setAttributePicker([this](QWidget* at, Editor::AttributeChosen chosen) {
            ++opened;
            anchor = at;
            pending = std::move(chosen);
        });
    }
    // Hands the choice, or none, to the waiting callback. The callback is taken out of pending
    // before it runs, so it can be used only once, and a picker opened during the call would not
    // have its own callback wiped.
    void answer(const std::optional<Editor::PickedAttribute>& picked)
    {
        ASSERT_TRUE(pending);
        std::exchange(pending, nullptr)(picked);
    }

    int opened = 0;
    QWidget* anchor = nullptr;
    Editor::AttributeChosen pending;
};

struct OtherSheet {
    explicit OtherSheet(bool withPicker)
    {
        ferloRegisterTokenClasses();
        // With reduced motion the test does not have to wait for animations to end.
        motion.setReduced(true);
        editor.setMotionSetting(&motion);
        editor.setBeep([] {});
        // The picker is installed before the sheet runs, because whether the "other" token is
        // offered depends on it.
        if (withPicker)
            picker.install(editor);
        row = new ComVantorel_FerloTokenField(editor.tokenClassName());
        auto* layout = new QVBoxLayout(&window);
        layout->addSpacing(100);
        layout->addWidget(row);
        layout->addStretch(1);
        window.resize(640, 560);
        window.show();
        editor.attachToField(row);
        const Array pattern{Value(FilenameToken::tokenWithName(QStringLiteral("name")))};
        row->setElements(pattern);
        editor.runForWindow(&window, QVariant(), QVariant::fromValue(pattern), row, {});
        QApplication::processEvents();
    }

    // Takes the name of the first element in each field of the palette, so every field has to hold
    // a token at its start.
    QStringList dragTokenNames() const
    {
        QStringList names;
        ComVantorel_FerloTokenPalette* box = editor.dragTokenBox();
        for (qsizetype i = 0; i < box->count(); ++i)
            names.append(box->field(i)->elements().at(0).as<FilenameToken>()->name());
        return names;
    }

    QString pattern() const { return tokenstest::describePattern(editor.editField()->elements()); }

    // Declared before the editor, which is given a pointer to it, so that it is destroyed after
    // the editor.
    platform::ui::MotionSetting motion;
    QWidget window;
    Editor editor;
    FakePicker picker;
    ComVantorel_FerloTokenField* row = nullptr;
};

TEST(OtherTokenTest, OtherIsOfferedOnlyWithAnAttributePicker)
{
    EXPECT_FALSE(OtherSheet(false).dragTokenNames().contains(QStringLiteral("other")));
    EXPECT_TRUE(OtherSheet(true).dragTokenNames().contains(QStringLiteral("other")));
}

TEST(OtherTokenTest, ThePickedAttributeTakesTheOtherTokensPlaceAndNoChoiceRemovesIt)
{
    // The last member of a picked attribute selects the kind of token: true gives ferlobuiltin,
    // false gives ferlospot. A null shown text means that the displayed value is not checked.
    const struct {
        const char* what;
        std::optional<Editor::PickedAttribute> picked;
        const char* pattern;
        const char* shown;
    } cases[] = {
        {"built-in attribute", Editor::PickedAttribute{QStringLiteral("dateTaken"), QStringLiteral("date taken"), true},
         "<name>x<ferlobuiltin:dateTaken>", "date taken"},
        {"catalogue attribute",
         Editor::PickedAttribute{QStringLiteral("kMDItemAuthors"), QStringLiteral("Authors"), false},
         "<name>x<ferlospot:kMDItemAuthors>", nullptr},
        {"cancelled", std::nullopt, "<name>x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OtherSheet sheet(true);
        ComVantorel_FerloTokenField& field = *sheet.editor.editField();
        // The x after the name shows that the choice lands where the "other" token stood and
        // leaves its neighbours alone.
        field.insertElements(field.stringLength(), {Value(QStringLiteral("x"))});
        sheet.editor.insertToken(FilenameToken::tokenWithName(QStringLiteral("other")));
        EXPECT_EQ(sheet.picker.opened, 0) << "the picker waits for the insertion to end";
        QApplication::processEvents();
        ASSERT_EQ(sheet.picker.opened, 1);
        EXPECT_EQ(sheet.picker.anchor, &field);
        // A token takes up one position, just as a letter does: the name is 1, the x is 2 and the
        // "other" token is 3.
        EXPECT_EQ(field.textCursor().position(), 3) << "the caret is just after the token";
        sheet.picker.answer(c.picked);
        QApplication::processEvents();
        EXPECT_EQ(sheet.pattern(), QLatin1String(c.pattern));
        if (c.shown) {
            const Array elements = field.elements();
            EXPECT_EQ(elements.at(elements.count() - 1).as<FilenameToken>()->displayValue(), QLatin1String(c.shown));
        }
        // Putting the picked attribute in place changes the field as well, and that must not open
        // the picker again.
        EXPECT_EQ(sheet.picker.opened, 1) << "no second picker";
    }
}

TEST(OtherTokenTest, APatternChangedWhileThePickerIsOpenIsLeftAlone)
{
    OtherSheet sheet(true);
    ComVantorel_FerloTokenField& field = *sheet.editor.editField();
    sheet.editor.insertToken(FilenameToken::tokenWithName(QStringLiteral("other")));
    QApplication::processEvents();
    ASSERT_EQ(sheet.picker.opened, 1);
    // The user deletes the token before choosing.
    field.setElements({Value(QStringLiteral("plain"))});
    // The choice arrives after its token has gone. It must neither be inserted elsewhere nor
    // replace the new text.
    sheet.picker.answer(Editor::PickedAttribute{QStringLiteral("dateTaken"), QStringLiteral("date taken"), true});
    QApplication::processEvents();
    EXPECT_EQ(sheet.pattern(), QStringLiteral("plain"));
}

} // namespace
