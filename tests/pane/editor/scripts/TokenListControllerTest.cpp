// The script attribute list with a fake sheet: names of output tokens,
// adding and removing rows of both tables, the attribute pop-ups and the
// attribute picker, the custom-token notifications it posts and hears, and
// lists handed in and read back unchanged.

#include "TokenListTestSupport.h"

#include "model/tokens/FilenameFormatToken.h"
#include "pane/editor/scripts/TokenListInputModel.h"
#include "pane/editor/scripts/TokenListOutputModel.h"
#include "pane/editor/scripts/TokenListRowMove.h"
#include "pane/editor/scripts/TokenListTableView.h"
#include "pane/editor/scripts/TokenListView.h"

#include "tests/support/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace tokenlisttest;

namespace {

using Controller = ComVantorel_FerloTokenListController;
using Menu = ComVantorel_FerloTokenListAttributeMenu;

// Googletest makes a new fixture for each test, so no list or notification carries over. The host
// is declared before the list because the list is constructed with it and must be destroyed first.
class TokenListControllerTest : public ::testing::Test {
protected:
    FakeHost host;
    Controller list{host};

    ComVantorel_FerloTokenListTableView* inputTable() { return list.view()->inputTable(); }
    ComVantorel_FerloTokenListTableView* outputTable() { return list.view()->outputTable(); }
    // Looks the widget up anew on each call, so a test does not hold on to a combo box that the
    // table may have replaced. The result is null where the cell has no combo box.
    QComboBox* popUp(int row)
    {
        return qobject_cast<QComboBox*>(inputTable()->indexWidget(
            list.inputModel()->index(row, ComVantorel_FerloTokenListInputModel::attributeColumn)));
    }
    // Chooses the item titled `title` in the pop-up of input row `row`, as the user does.
    void choose(int row, const QString& title)
    {
        QComboBox* box = popUp(row);
        ASSERT_TRUE(box);
        const int index = box->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        box->setCurrentIndex(index);
        // Setting the index from code does not emit activated(), which Qt sends only for a user's
        // choice, so the signal is emitted by hand. A failed ASSERT above leaves just this helper,
        // and the test goes on.
        emit box->activated(index);
    }
};

// ---------------------------------------------------------------- names

TEST_F(TokenListControllerTest, NamesAreUniqueAcrossTheRuleAndATokenKeepsItsOwn)
{
    const std::shared_ptr<MatchToken> invoice = customToken(QStringLiteral("Invoice"));
    // "Total" and "Total 1" are both taken, so that a search for a free number has to go past the
    // first one it tries.
    host.defined = {invoice, customToken(QStringLiteral("Total")), customToken(QStringLiteral("Total 1")),
                    customToken(QStringLiteral("Cost %1"))};
    // An empty proposal becomes "unnamed". A taken name gets the first free number: "Total" and
    // "Total 1" exist, so "Total 2" results. Case counts, so "invoice" is free beside "Invoice". A
    // token being renamed does not collide with itself, which is why the third row keeps its name.
    const struct {
        const char* proposal;
        platform::ObjectPtr renamed;
        const char* name;
    } cases[] = {
        {"", nullptr, "unnamed"},
        {"Invoice", nullptr, "Invoice 1"},
        {"Invoice", invoice, "Invoice"},
        {"Total", nullptr, "Total 2"},
        {"Customer", nullptr, "Customer"},
        {"invoice", nullptr, "invoice"},
        // Markers in the user's text stay text.
        {"Cost %1", nullptr, "Cost %1 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list.uniqueName(QString::fromUtf8(c.proposal), c.renamed), QString::fromUtf8(c.name)) << c.proposal;
}

TEST_F(TokenListControllerTest, NewTokensAreNumberedAcrossBothTypesAndCommittingAnUnchangedNameKeepsIt)
{
    // The result is dropped; the call is there so that the view exists before rows are added.
    list.view();
    // The last token is a date and still gets number 3, because text and date tokens share one set
    // of names.
    for (MatchToken::CustomType type : {MatchToken::customText, MatchToken::customText, MatchToken::customText, MatchToken::customDate})
        list.addOutputToken(type);
    EXPECT_EQ(outputNames(list), QStringList({"unnamed", "unnamed 1", "unnamed 2", "unnamed 3"}));
    // The second column shows the type as a mark: a hollow bullet for a date, a filled one for
    // text.
    EXPECT_EQ(list.outputModel()->data(list.outputModel()->index(3, 1), Qt::DisplayRole).toString(), QStringLiteral("\u25E6"));
    EXPECT_EQ(list.outputModel()->data(list.outputModel()->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("\u2022"));

    // Committing the name field as it stands, and renaming to a taken name.
    host.posted.clear();
    // The edit is accepted, but nothing is announced, because nothing changed.
    ASSERT_TRUE(list.outputModel()->setData(list.outputModel()->index(1, 0), QStringLiteral("unnamed 1"), Qt::EditRole));
    EXPECT_EQ(outputNames(list).at(1), QStringLiteral("unnamed 1"));
    EXPECT_TRUE(host.posted.isEmpty());
    // "unnamed" and "unnamed 1" belong to other rows. The next try, "unnamed 2", is the token's
    // own name and so counts as free, and the token ends up with the name it had.
    list.updateOutputToken(2, QStringLiteral("unnamed"));
    EXPECT_EQ(outputNames(list).at(2), QStringLiteral("unnamed 2"));
    // The number is added to the whole proposed name and does not replace the one at its end, so
    // the result is "unnamed 3 1" and not "unnamed 4".
    list.updateOutputToken(2, QStringLiteral("unnamed 3"));
    EXPECT_EQ(outputNames(list).at(2), QStringLiteral("unnamed 3 1"));
    list.updateOutputToken(2, QStringLiteral("Invoice"));
    EXPECT_EQ(outputNames(list).at(2), QStringLiteral("Invoice"));
}

// ---------------------------------------------------------------- output tokens

TEST_F(TokenListControllerTest, AnAddedTokenIsRegisteredAnnouncedAndInsertedAfterTheSelection)
{
    list.view();
    list.addOutputToken(MatchToken::customText);
    list.addOutputToken(MatchToken::customDate);
    // The arguments are the first row and the number of rows. With row 0 selected the next token
    // goes in at row 1 and pushes the date token to row 2. Its name follows from the names in use,
    // not from its place, hence "unnamed 2" above "unnamed 1".
    outputTable()->selectRows(0, 1);
    list.addOutputToken(MatchToken::customText);
    EXPECT_EQ(outputNames(list), QStringList({"unnamed", "unnamed 2", "unnamed 1"}));
    EXPECT_EQ(outputTable()->selectedRow(), 1);
    ASSERT_EQ(host.registered.count(), 3);
    // The host keeps tokens in the order they were added, the list in the order of its rows: the
    // third one registered stands in row 1 and the second, the date, in row 2.
    EXPECT_EQ(host.registered.at(2), list.outputTokens().at(1).toObject());
    EXPECT_EQ(host.registered.at(1).get(), list.outputTokens().at(2).toObject().get());
    EXPECT_EQ(list.outputTokens().at(2).as<MatchToken>()->customTokenType(), quint64(MatchToken::customDate));

    // One notification for each addition. The token travels in an array in the user info, and the
    // notification's object stays empty.
    ASSERT_EQ(host.postedNames(), QStringList(3, Notifier::addedName));
    const platform::Notification& added = host.posted.last();
    EXPECT_FALSE(added.object);
    const platform::Array tokens = added.userInfo.value(Notifier::tokensKey).toArray();
    ASSERT_EQ(tokens.count(), 1);
    EXPECT_EQ(tokens.at(0).toObject(), host.registered.at(2));

    // A rename is announced the other way round: the token is the notification's object and the
    // user info is empty. Listeners must therefore read the two kinds differently.
    list.updateOutputToken(1, QStringLiteral("Customer"));
    EXPECT_EQ(host.postedNames().last(), Notifier::modifiedName);
    EXPECT_EQ(host.posted.last().object, host.registered.at(2));
    EXPECT_EQ(host.posted.last().userInfo.count(), 0);
    EXPECT_EQ(host.registered.at(2)->description().isEmpty(), false);
    // The token stores its name with a prefix, while the list's rows show it without.
    EXPECT_EQ(std::dynamic_pointer_cast<MatchToken>(host.registered.at(2))->name(),
              QStringLiteral("ferlocustomtoken:Customer"));
}

TEST_F(TokenListControllerTest, RemovingATokenAnnouncesItAndAsksFirstWhenTheRuleUsesIt)
{
    list.view();
    list.addOutputToken(MatchToken::customText);
    list.addOutputToken(MatchToken::customText);
    list.addOutputToken(MatchToken::customText);
    const platform::ObjectPtr used = list.outputTokens().at(1).toObject();
    // Only the middle token counts as used by the rule, so just its removal may raise a question.
    host.referenced = {used};
    // Drops the three announcements of the additions, so that the checks below see removals only.
    host.posted.clear();

    outputTable()->selectRows(2, 1);
    list.removeOutputToken();
    EXPECT_EQ(outputNames(list), QStringList({"unnamed", "unnamed 1"}));
    // The last row was removed, so the selection moves up to row 1. That is the token in use, and
    // the next removals act on it without a new selection.
    EXPECT_EQ(outputTable()->selectedRow(), 1);
    ASSERT_EQ(host.postedNames(), QStringList{Notifier::deletedName});
    EXPECT_EQ(host.posted.at(0).userInfo.value(Notifier::tokensKey).toArray().count(), 1);
    EXPECT_TRUE(host.alerts.asked().isEmpty());

    // Used elsewhere: "Cancel" keeps it, "Delete" removes it.
    host.posted.clear();
    // Answers are indexes into the alert's buttons, "Delete" and "Cancel", so 1 cancels and 0
    // deletes. The answer is queued before the call that raises the alert.
    host.alerts.queueAnswer(1);
    list.removeOutputToken();
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return host.alerts.asked().count() == 1; }));
    // The alert has only been asked at this point. Another round of events lets its answer take
    // effect, as otherwise the checks for an unchanged list could pass too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(host.alerts.asked().at(0).request.title, QStringLiteral("Delete Token"));
    EXPECT_EQ(host.alerts.asked().at(0).request.buttons, QStringList({"Delete", "Cancel"}));
    EXPECT_EQ(outputNames(list), QStringList({"unnamed", "unnamed 1"}));
    EXPECT_TRUE(host.posted.isEmpty());

    host.alerts.queueAnswer(0);
    list.removeOutputToken();
    // The removal happens after the answer arrives, not inside the call, so the test waits for the
    // row to go.
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return outputNames(list).count() == 1; }));
    EXPECT_EQ(outputNames(list), QStringList{"unnamed"});
    ASSERT_EQ(host.postedNames(), QStringList{Notifier::deletedName});
    EXPECT_EQ(host.posted.at(0).userInfo.value(Notifier::tokensKey).toArray().at(0).toObject(), used);

    // Nothing selected: nothing happens.
    outputTable()->selectRows(-1, 0);
    EXPECT_FALSE(list.view()->removeOutputButton()->isEnabled());
    list.removeOutputToken();
    EXPECT_EQ(outputNames(list).count(), 1);
}

// ---------------------------------------------------------------- input attributes

TEST_F(TokenListControllerTest, InputRowsAreAddedAfterTheSelectionAndRemovedKeepingASelection)
{
    list.view();
    list.addInputAttribute();
    EXPECT_EQ(inputKeys(list), QStringList{"name"}) << "the first offered attribute, never \"Any File\"";
    EXPECT_EQ(inputTable()->selectedRow(), 0);
    ASSERT_TRUE(popUp(0));
    EXPECT_EQ(popUp(0)->currentText(), QStringLiteral("Name"));

    choose(0, QStringLiteral("Kind"));
    EXPECT_EQ(inputKeys(list), QStringList{"kind"});
    list.addInputAttribute();
    inputTable()->selectRows(0, 1);
    list.addInputAttribute();
    EXPECT_EQ(inputKeys(list), QStringList({"kind", "name", "name"}));
    // Both added rows read "name", so the keys cannot show where the new one went; the selected
    // row, 1, does.
    EXPECT_EQ(inputTable()->selectedRow(), 1);
    EXPECT_TRUE(list.view()->removeInputButton()->isEnabled());

    list.removeInputAttribute();
    EXPECT_EQ(inputKeys(list), QStringList({"kind", "name"}));
    // Row 1 of three is gone and the row below has moved up into its place, so the selection stays
    // at 1. The next removal takes the last row, and the selection falls back to 0.
    EXPECT_EQ(inputTable()->selectedRow(), 1);
    list.removeInputAttribute();
    EXPECT_EQ(inputTable()->selectedRow(), 0);
    list.removeInputAttribute();
    EXPECT_TRUE(inputKeys(list).isEmpty());
    EXPECT_FALSE(list.view()->removeInputButton()->isEnabled());
    // Called once more with no rows and no selection, where there is nothing to remove.
    list.removeInputAttribute();

    // With an empty schema there is no attribute to offer, so adding must leave the list empty and
    // not create a row without a value.
    FakeHost empty{ComVantorel_FerloRuleSchema()};
    Controller emptyList{empty};
    emptyList.addInputAttribute();
    EXPECT_TRUE(emptyList.inputAttributes().isEmpty());
}

// Calls the models' drop handlers directly with the data a drag would carry: the numbers of the
// moved rows, encoded under the type name of that table.
TEST_F(TokenListControllerTest, ADroppedBlockIsSelectedAndTheOwnerHearsOfIt)
{
    list.setInputAttributes(platform::Array{QStringLiteral("name"), QStringLiteral("kind"),
                                            QStringLiteral("finderComment")});
    list.setOutputTokens(platform::Array{customToken(QStringLiteral("A")), customToken(QStringLiteral("B")),
                                         customToken(QStringLiteral("C"))});
    list.view();
    // Made after both lists were handed in, so that only the two drops are counted.
    QSignalSpy changed(&list, &Controller::listsChanged);

    QMimeData inputs;
    inputs.setData(ComVantorel_FerloTokenListInputModel::mimeTypeName, ComVantorel_FerloTokenListRowMove::encode({2}));
    // Row and column -1 with a valid parent are Qt's form for a drop directly on an item. Dropped
    // on row 0, row 2 goes in front of it.
    ASSERT_TRUE(list.inputModel()->dropMimeData(&inputs, Qt::MoveAction, -1, -1, list.inputModel()->index(0, 0)));
    EXPECT_EQ(inputKeys(list), QStringList({"finderComment", "name", "kind"}));
    EXPECT_EQ(inputTable()->selectedRow(), 0);
    ASSERT_TRUE(popUp(0));
    EXPECT_EQ(popUp(0)->currentText(), QStringLiteral("Comment"));

    QMimeData outputs;
    outputs.setData(ComVantorel_FerloTokenListOutputModel::mimeTypeName,
                    ComVantorel_FerloTokenListRowMove::encode({0, 1}));
    // This is a drop between rows, after the last one. The target 3 counts the rows as they stood
    // before the move; with rows 0 and 1 taken out from above it, the block starts at 3 - 2 = 1.
    ASSERT_TRUE(list.outputModel()->dropMimeData(&outputs, Qt::MoveAction, 3, 0, QModelIndex()));
    EXPECT_EQ(outputNames(list), QStringList({"C", "A", "B"}));
    EXPECT_EQ(outputTable()->selectionModel()->selectedRows().count(), 2);
    // With rows 1 and 2 selected, the first of them is reported.
    EXPECT_EQ(outputTable()->selectedRow(), 1);
    // One signal for each drop, although three rows moved in all.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(TokenListControllerTest, APopUpTakingTheFocusSelectsItsRowForTheRemoveButton)
{
    list.setInputAttributes(platform::Array{QStringLiteral("name"), QStringLiteral("kind"), QStringLiteral("name")});
    QWidget* view = list.view();
    view->show();
    view->activateWindow();
    // A widget gets the keyboard focus only in an active window, so the focus step below would
    // prove nothing without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    EXPECT_FALSE(list.view()->removeInputButton()->isEnabled());
    popUp(1)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return inputTable()->selectedRow() == 1; }));
    EXPECT_TRUE(list.view()->removeInputButton()->isEnabled());
    list.removeInputAttribute();
    // The middle row is the only "kind", so two remaining "name" rows show that the focused row
    // was the one removed.
    EXPECT_EQ(inputKeys(list), QStringList({"name", "name"}));
}

TEST_F(TokenListControllerTest, ThePopUpOffersAttributesTokensTheRowsOwnEntryAndOther)
{
    const std::shared_ptr<MatchToken> customer = customToken(QStringLiteral("Customer"));
    host.available = {customer};

    // An attribute without a display name is left out (and logged) instead
    // of failing the whole menu.
    const Menu menu = Menu::build({&host.schema(), host.available, false}, platform::Value("ferlospot:kMDItemAuthors"));
    EXPECT_EQ(menu.menu().shape(), QStringList({"Name", "Kind", "Comment", "-", customer->displayValue(), "-",
                                                "Authors", "-", "Other…"}));
    // The last item is recognised by its value, so its title can be translated freely.
    EXPECT_TRUE(Menu::isOther(menu.menu().at(menu.menu().count() - 1).value));
    // With no tokens and no present value, those sections go together with their separators. The
    // flag, now true, brings in "OpenMeta Tags".
    EXPECT_EQ(Menu::build({&host.schema(), {}, true}, {}).menu().shape(),
              QStringList({"Name", "Kind", "OpenMeta Tags", "Comment", "-", "Other…"}));

    // An attribute the catalogue no longer knows still shows, disabled.
    const Menu gone = Menu::build({&host.schema(), {}, false}, platform::Value("ferlospot:kMDItemGone"));
    // Three attributes and a separator fill places 0 to 3, so the row's own entry is at 4.
    EXPECT_EQ(gone.menu().at(4).title, QStringLiteral("attribute unavailable"));
    EXPECT_FALSE(gone.menu().at(4).enabled);
    EXPECT_EQ(Menu::build({&host.schema(), {}, false}, platform::Value("ferlobuiltin:dateTaken")).menu().at(4).title,
              QStringLiteral("Date Taken (Ferlo)"));

    // Choosing the token stores the format token that renders it.
    list.setInputAttributes(platform::Array{QStringLiteral("name")});
    list.view();
    choose(0, customer->displayValue());
    // The row does not hold the custom token itself but a format token around it, and its source
    // must be the same object, so that a later rename reaches the row.
    const auto chosen = list.inputAttributes().at(0).as<ComVantorel_FerloFormatToken>();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->sourceToken(), platform::ObjectPtr(customer));
    EXPECT_EQ(popUp(0)->currentText(), customer->displayValue());
}

TEST_F(TokenListControllerTest, OtherOpensThePickerAndAnAttributeWithoutANameIsRefused)
{
    list.setInputAttributes(platform::Array{QStringLiteral("name"), QStringLiteral("kind")});
    list.view();
    choose(1, QStringLiteral("Other…"));
    // The picker is attached to the pop-up that was used, here the second row's.
    EXPECT_EQ(host.pickerAnchor, popUp(1));
    // The last field decides the prefix of the stored key: false gives "ferlospot:", and true,
    // used further down, gives "ferlobuiltin:".
    host.answerPicker(ComVantorel_FerloPickerRow{QStringLiteral("kMDItemAuthors"), QStringLiteral("Authors"), {}, false});
    EXPECT_EQ(inputKeys(list), QStringList({"name", "ferlospot:kMDItemAuthors"}));
    // The stored key changes at once, but the pop-up may be made again later, so the test waits
    // and allows for a moment without one.
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return popUp(1) && popUp(1)->currentText() == "Authors"; }));
    const QStringList items = [&] {
        QStringList titles;
        for (int i = 0; i < popUp(1)->count(); ++i)
            titles.append(popUp(1)->itemText(i));
        return titles;
    }();
    // The empty text in the middle is the separator, as a combo box returns no title for it.
    EXPECT_EQ(items.mid(items.count() - 3), QStringList({"Authors", "", "Other…"}));

    choose(0, QStringLiteral("Other…"));
    host.answerPicker(ComVantorel_FerloPickerRow{QStringLiteral("dateTaken"), QStringLiteral("Date Taken"), {}, true});
    EXPECT_EQ(inputKeys(list).at(0), QStringLiteral("ferlobuiltin:dateTaken"));

    // Two rows alike: the one whose pop-up was used takes the attribute.
    list.setInputAttributes(platform::Array{QStringLiteral("name"), QStringLiteral("kind"), QStringLiteral("kind")});
    choose(2, QStringLiteral("Other…"));
    host.answerPicker(ComVantorel_FerloPickerRow{QStringLiteral("kMDItemAuthors"), QStringLiteral("Authors"), {}, false});
    // Rows 1 and 2 both held "kind". A search by value would find row 1 first, so the row has to
    // be remembered from the pop-up that opened the picker.
    EXPECT_EQ(inputKeys(list), QStringList({"name", "kind", "ferlospot:kMDItemAuthors"}));
    list.setInputAttributes(platform::Array{QStringLiteral("ferlobuiltin:dateTaken"),
                                            QStringLiteral("ferlospot:kMDItemAuthors")});

    // Nothing picked, and a picked attribute without a name: the entry stays.
    choose(0, QStringLiteral("Other…"));
    // No value means that the picker was left without a choice.
    host.answerPicker(std::nullopt);
    choose(0, QStringLiteral("Other…"));
    host.answerPicker(ComVantorel_FerloPickerRow{QStringLiteral("kMDItemNoSuchThing"), QString(), {}, false});
    EXPECT_EQ(inputKeys(list), QStringList({"ferlobuiltin:dateTaken", "ferlospot:kMDItemAuthors"}));
    // Choosing "Other…" moved the combo box to that item. As nothing was stored, the pop-up must
    // go back to the row's real entry and not stay on "Other…".
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return popUp(0) && popUp(0)->currentText() == "Date Taken (Ferlo)"; }));
}

// ---------------------------------------------------------------- notifications heard

TEST_F(TokenListControllerTest, TokensDeletedOrRenamedElsewhereReachTheInputRows)
{
    const std::shared_ptr<MatchToken> customer = customToken(QStringLiteral("Customer"));
    const std::shared_ptr<MatchToken> total = customToken(QStringLiteral("Total"));
    host.available = {customer, total};
    // The customer token is used by two rows with another token between them, so that a handler
    // stopping at the first match would be noticed.
    list.setInputAttributes(platform::Array{QStringLiteral("name"), customer->tokenForFormatting(),
                                            total->tokenForFormatting(), customer->tokenForFormatting()});
    list.view();

    // A token made elsewhere appears in the pop-ups once announced.
    const std::shared_ptr<MatchToken> reference = customToken(QStringLiteral("Reference"));
    host.available.append(reference);
    // The host already knows the token, but the pop-ups do not look there by themselves; they
    // change only after the notification.
    EXPECT_LT(popUp(0)->findText(reference->displayValue()), 0);
    host.postFromElsewhere(Notifier::addedName, nullptr, platform::Array{reference});
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return popUp(0) && popUp(0)->findText(reference->displayValue()) >= 0; }));

    // Renamed: the input that renders it follows, and its pop-up still shows it.
    customer->setName(QStringLiteral("ferlocustomtoken:Client"));
    // Uses the layout the list itself posts for a rename: the token is the object and there is no
    // user info.
    host.postFromElsewhere(Notifier::modifiedName, customer);
    EXPECT_EQ(inputKeys(list), QStringList({"name", "ferlocustomtoken:Client", "ferlocustomtoken:Total",
                                            "ferlocustomtoken:Client"}));
    // The keys above are right as soon as the notification returns, while the pop-up's text may
    // follow later.
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return popUp(1) && popUp(1)->currentText() == customer->displayValue(); }));

    // Deleted: every input that renders it goes; the others stay.
    host.available.removeOne(customer);
    host.postFromElsewhere(Notifier::deletedName, nullptr, platform::Array{customer});
    // Rows 1 and 3 are both gone. Removing while walking forward could skip a row, which a second
    // use of the token helps to show.
    EXPECT_EQ(inputKeys(list), QStringList({"name", "ferlocustomtoken:Total"}));
}

// ---------------------------------------------------------------- lists in and out

TEST_F(TokenListControllerTest, ListsHandedInAreReadBackEqualAndTheListWorksOnItsOwnCopy)
{
    const std::shared_ptr<MatchToken> customer = customToken(QStringLiteral("Customer"));
    // Covers the forms an input can take: a plain key, the two prefixed kinds and a format token.
    const platform::Array inputs{QStringLiteral("name"), QStringLiteral("ferlospot:kMDItemAuthors"),
                                 QStringLiteral("ferlobuiltin:dateTaken"), customer->tokenForFormatting()};
    const platform::Array outputs{customToken(QStringLiteral("Total")),
                                  customToken(QStringLiteral("Due"), MatchToken::customDate)};
    list.setInputAttributes(inputs);
    list.setOutputTokens(outputs);
    list.view();
    // Compared with the view already made, since filling the tables must not change the stored
    // values.
    EXPECT_TRUE(list.inputAttributes().isEqual(inputs));
    EXPECT_TRUE(list.outputTokens().isEqual(outputs));
    EXPECT_EQ(outputNames(list), QStringList({"Total", "Due"}));

    // Nothing is selected yet, so this call removes nothing. Only the second one, with row 0
    // selected, does, which leaves 4 - 1 = 3.
    list.removeInputAttribute();
    inputTable()->selectRows(0, 1);
    list.removeInputAttribute();
    EXPECT_EQ(inputs.count(), 4) << "the owner's list is not changed behind its back";
    EXPECT_EQ(list.inputAttributes().count(), 3);

    // Nothing to read from an empty list but empty lists.
    Controller fresh{host};
    EXPECT_TRUE(fresh.inputAttributes().isEmpty());
    EXPECT_TRUE(fresh.outputTokens().isEmpty());
}

} // namespace
