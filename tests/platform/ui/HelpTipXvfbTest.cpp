// The help tip beside a control, under a real pointer and keyboard (Xvfb,
// xdotool): a click elsewhere closes the tip and still presses what it was
// aimed at, and typing goes on reaching the field that had the keyboard.

#include "platform/ui/HelpTextController.h"
#include "tests/support/widgets/RealInput.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

constexpr const char* childVariable = "FERLO_HELP_TIP_CHILD";
using Tip = ComVantorel_PemmetHelpTextController;
using ferlotest::RealInput;

void runTipCases()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    auto* status = new QPushButton(QStringLiteral("Rule Status"));
    auto* add = new QPushButton(QStringLiteral("Add"));
    layout->addWidget(field);
    layout->addWidget(status);
    layout->addStretch(1);
    layout->addWidget(add);
    // Room above the status button for the tip, and the other button well away from it.
    status->setMinimumHeight(30);
    layout->insertSpacing(1, 200);
    window.setGeometry(100, 200, 600, 600);
    window.show();
    ASSERT_TRUE(RealInput::focusWindow(&window));
    int added = 0;
    QObject::connect(add, &QPushButton::clicked, [&added] { ++added; });

    QPointer<Tip> tip = new Tip(QStringLiteral("Title"), QStringLiteral("Body"), status);
    tip->showRelativeToRect(status->rect(), status, Tip::maxYEdge);
    ASSERT_TRUE(RealInput::waitFor([&] { return tip && tip->isVisible(); }));
    ASSERT_TRUE(RealInput::click(field));
    ASSERT_TRUE(RealInput::waitFor([&] { return !tip || !tip->isVisible(); })) << "a click elsewhere closes the tip";
    ASSERT_TRUE(RealInput::type(QStringLiteral("ab"), 60));
    EXPECT_TRUE(RealInput::waitFor([&] { return field->text() == QLatin1String("ab"); })) << "the click reached the field";

    tip = new Tip(QStringLiteral("Title"), QStringLiteral("Body"), status);
    tip->showRelativeToRect(status->rect(), status, Tip::maxYEdge);
    ASSERT_TRUE(RealInput::waitFor([&] { return tip && tip->isVisible(); }));
    ASSERT_TRUE(RealInput::type(QStringLiteral("c"), 60));
    EXPECT_TRUE(RealInput::waitFor([&] { return field->text() == QLatin1String("abc"); }))
        << "the tip takes no keys";
    ASSERT_TRUE(RealInput::click(add));
    EXPECT_TRUE(RealInput::waitFor([&] { return added == 1; })) << "the first click elsewhere is not lost";
    EXPECT_TRUE(RealInput::waitFor([&] { return !tip || !tip->isVisible(); }));
    EXPECT_FALSE(tip && tip->geometry().contains(RealInput::globalCentre(add)));
}

TEST(HelpTipXvfbTest, AClickOutsideTheTipClosesItAndStillReachesWhatItWasAimedAt)
{
    ferlotest::runWithRealInput(childVariable, runTipCases, QStringLiteral("HelpTipXvfbTest.*"));
}

} // namespace
