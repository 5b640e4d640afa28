/*
 * Checks alert services that share one ask() call: one answers from a script, one opens a
 * QMessageBox, and one passes requests to another service one at a time. Callbacks put the pressed
 * button's index into a list, so the list shows both which answer came and in what order. Scripted
 * answers come from the event loop and not from inside ask(), so the tests run events before they
 * look at the list.
 */
#include "platform/ui/MessageBoxAlertService.h"
#include "platform/ui/ScriptedAlertService.h"
#include "platform/ui/SerialAlertService.h"

#include "tests/support/widgets/WidgetTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace platform::ui {
namespace {

// The text holds tags so that the message box test can tell plain text from markup. Delete is
// button 0 and Cancel is button 1.
const AlertRequest question{QStringLiteral("Cannot Move Condition"), QStringLiteral("<b>not</b> markup"),
                            {QStringLiteral("Delete"), QStringLiteral("Cancel")}};

TEST(AlertServiceTest, TheScriptedAlertsAnswerInOrderLaterAndRecordWhatWasAsked)
{
    QWidget window;
    ScriptedAlertService alerts;
    // Two answers are queued for three requests, so the third waits until answerWaiting(). The
    // offsets tell the callbacks apart: the second request gets answer 0 and records 10 + 0 = 10.
    alerts.queueAnswer(1);
    alerts.queueAnswer(0);
    QList<int> answers;
    alerts.ask(&window, question, [&answers](int button) { answers.append(button); });
    alerts.ask(nullptr, {QStringLiteral("Second"), {}, {}}, [&answers](int button) { answers.append(10 + button); });
    alerts.ask(&window, {QStringLiteral("Third"), {}, {}}, [&answers](int button) { answers.append(20 + button); });
    EXPECT_TRUE(answers.isEmpty()) << "never inside the asking call";
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, (QList<int>{1, 10}));
    EXPECT_EQ(alerts.waitingCount(), 1);
    alerts.answerWaiting(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, (QList<int>{1, 10, 20}));
    ASSERT_EQ(alerts.asked().size(), 3);
    EXPECT_EQ(alerts.asked()[0].window, &window);
    EXPECT_EQ(alerts.asked()[0].request.title, question.title);
    EXPECT_EQ(alerts.asked()[0].request.buttons, question.buttons);
    EXPECT_EQ(alerts.asked()[1].window, nullptr);
}

class MessageBoxAlertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_ = std::make_unique<QWidget>();
        window_->resize(300, 200);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    // The callback keeps a reference to answers, so the list must outlive the box. The box is
    // looked up among the window's children by its object name, since ask() does not hand it back.
    QMessageBox* openBox(QList<int>& answers)
    {
        alerts_.ask(window_.get(), question, [&answers](int button) { answers.append(button); });
        return window_->findChild<QMessageBox*>(MessageBoxAlertService::objectName);
    }

    std::unique_ptr<QWidget> window_;
    MessageBoxAlertService alerts_;
};

TEST_F(MessageBoxAlertTest, IsModalToItsWindowAndAnswersWithThePressedButton)
{
    QList<int> answers;
    // A QPointer turns null when its object is destroyed, which lets the test wait for the box to
    // be gone after the answer.
    QPointer<QMessageBox> box = openBox(answers);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible()) << "open() returned without waiting";
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), question.title);
    EXPECT_EQ(box->informativeText(), question.text);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    ASSERT_EQ(box->buttons().size(), 2);
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Delete"));
    EXPECT_TRUE(answers.isEmpty());
    // Cancel is found by its text, because buttons() need not follow the order of the request. The
    // expected answer is its index in the request, 1.
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == QLatin1String("Cancel"))
            button->click();
    }
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return box.isNull(); }));
    EXPECT_EQ(answers, QList<int>{1});
}

TEST_F(MessageBoxAlertTest, EscapeAnswersWithTheSecondButton)
{
    QList<int> answers;
    QPointer<QMessageBox> box = openBox(answers);
    ASSERT_TRUE(box);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.data()));
    // Delete, button 0, is the default, so an answer of 1 shows that Escape does not press the
    // default button.
    QTest::keyClick(box.data(), Qt::Key_Escape);
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return box.isNull(); }));
    EXPECT_EQ(answers, QList<int>{1});
}

TEST(AlertServiceTest, SerialAlertsShowOneAtATimeInOrderAndSkipClosedWindows)
{
    ScriptedAlertService shown;
    SerialAlertService alerts(shown);
    auto window = std::make_unique<QWidget>();
    QList<int> answers;
    alerts.ask(nullptr, {QStringLiteral("First"), {}, {}}, [&](int button) {
        answers.append(button);
        // Asked from an answer: after those already waiting.
        alerts.ask(nullptr, {QStringLiteral("Fourth"), {}, {}}, [&](int b) { answers.append(40 + b); });
    });
    alerts.ask(nullptr, {QStringLiteral("Second"), {}, {}}, [&](int button) { answers.append(20 + button); });
    // This request waits behind Second, and its window is destroyed before its turn comes.
    alerts.ask(window.get(), {QStringLiteral("Gone"), {}, {}}, [&](int button) { answers.append(30 + button); });
    EXPECT_EQ(shown.asked().size(), 1) << "the others wait for the first answer";
    // The alert on show is not counted: three were asked, one is shown and two wait.
    EXPECT_EQ(alerts.waitingCount(), 2);

    shown.answerWaiting(1);
    QCoreApplication::processEvents();
    ASSERT_EQ(shown.asked().size(), 2);
    EXPECT_EQ(shown.asked()[1].request.title, QStringLiteral("Second"));
    window.reset();
    shown.answerWaiting(0);
    QCoreApplication::processEvents();
    shown.answerWaiting(0);
    QCoreApplication::processEvents();
    // The closed window's callback still runs, with -1, which records 30 - 1 = 29. Fourth was
    // asked while First was being answered, so it comes last: 40 + 0 = 40.
    EXPECT_EQ(answers, (QList<int>{1, 20, 29, 40}));
    ASSERT_EQ(shown.asked().size(), 3) << "an alert of a closed window is never shown";
    EXPECT_EQ(shown.asked()[2].request.title, QStringLiteral("Fourth"));
    EXPECT_FALSE(alerts.isShowing());
}

} // namespace
} // namespace platform::ui
