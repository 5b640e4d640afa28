// The completion of the word being typed in a line edit: the words shown
// are the source's answer to the word the caret ends, an answer to an
// earlier word is dropped, and choosing a word replaces only the word typed.
#include "platform/ui/LineEditCompleter.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

using platform::ui::LineEditCompleter;

class LineEditCompleterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit;
        layout->addWidget(field);
        layout->addStretch(1);
        window.resize(400, 300);
        window.show();
        field->setFocus();
        QApplication::setActiveWindow(&window);
        completer = new LineEditCompleter(field, [this](const QString& prefix, LineEditCompleter::Answer answer) {
            asked.append(prefix);
            answers.append(std::move(answer));
        });
    }

    QStringList shown() const
    {
        QStringList rows;
        if (QListView* view = completer->popup()->view(); view && view->isVisible())
            for (int row = 0; row < view->model()->rowCount(); ++row)
                rows.append(view->model()->index(row, 0).data().toString());
        return rows;
    }

    QWidget window;
    QLineEdit* field = nullptr;
    LineEditCompleter* completer = nullptr;
    QStringList asked;
    QList<LineEditCompleter::Answer> answers;
};

TEST_F(LineEditCompleterTest, TheWordAtTheCaretIsAskedForAndAChoiceReplacesOnlyIt)
{
    QTest::keyClicks(field, QStringLiteral("big, Inv"));
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.last(), QStringLiteral("Inv")) << "the word after the last comma or space";
    answers.last()({QStringLiteral("Invoice 2024.pdf"), QStringLiteral("Inventory")});
    EXPECT_EQ(shown(), (QStringList{"Invoice 2024.pdf", "Inventory"}));

    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), QStringLiteral("big, Inventory"));
    EXPECT_TRUE(shown().isEmpty()) << "the list closes on a choice";
}

// The user typed on while the source was still busy: its answer to the
// shorter word would show words that no longer fit, so it is dropped; a
// later answer to the current word (more values read) is taken.
TEST_F(LineEditCompleterTest, AnAnswerToAnEarlierWordIsDroppedAndLaterAnswersToTheCurrentOneAreTaken)
{
    QTest::keyClicks(field, QStringLiteral("In"));
    ASSERT_EQ(asked.size(), 2);
    LineEditCompleter::Answer stale = answers.at(1);
    QTest::keyClick(field, Qt::Key_V);
    stale({QStringLiteral("Index")});
    EXPECT_TRUE(shown().isEmpty());
    answers.last()({QStringLiteral("Invoice")});
    EXPECT_EQ(shown(), QStringList{"Invoice"});
    answers.last()({QStringLiteral("Invoice"), QStringLiteral("Inventory")});
    EXPECT_EQ(shown(), (QStringList{"Invoice", "Inventory"})) << "more words as they come";
}

TEST_F(LineEditCompleterTest, EscapeAnEmptyWordAndTheWordItselfOfferNothing)
{
    QTest::keyClicks(field, QStringLiteral("Inv"));
    answers.last()({QStringLiteral("Inv"), QStringLiteral("Invoice")});
    EXPECT_EQ(shown(), QStringList{"Invoice"}) << "the word as typed is not offered";
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(field->text(), QStringLiteral("Inv"));

    const qsizetype before = asked.size();
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_EQ(asked.size(), before) << "nothing is asked after a separator";
    EXPECT_TRUE(shown().isEmpty());
}

} // namespace
