// The action row widgets: stored actions show on the page of their value
// type and build again unchanged through the controls and option panels,
// and edits in the controls and panels reach the action.

#include "tests/pane/editor/rowviews/ActionRowGallery.h"
#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"

#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/MoveCopyOptionsController.h"
#include "pane/editor/rowviews/DisplayNotificationOptionsController.h"
#include "pane/editor/rowviews/OpenFileOptionsPanel.h"

#include "platform/ui/ColorLabelPicker.h"
#include "platform/ui/ScriptedAlertService.h"
#include "platform/ui/ValueDisplay.h"

#include "model/actions/ServerData.h"
#include "model/files/DefaultAppData.h"
#include "pemmet/ScopedSystemInfo.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include "tests/support/TestSupport.h"
#include "tests/support/widgets/WidgetTestSupport.h"

using namespace rowviewstest;

namespace {

using Sounds = ComVantorel_FerloDisplayNotificationOptionsController;

// Drives the action row widgets as a user would, through pop-ups, boxes and typed keys, and then
// reads the outcome on the model side. For a row that is the action it builds; for an option panel
// made directly it is the dictionary handed to its constructor, which the panel's controls write
// to. File and folder dialogs are replaced by a picker context whose runPanel function returns a
// prepared answer, so the context must be set on the value area before an "Other…" item is chosen.
// Signal spies tell a change of the action apart from a change of the row's layout.
class ActionRowContentTest : public ActionRowsTest {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test goes on to build paths
    // from a directory that was never created.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QTemporaryDir dir_;
};

TEST_F(ActionRowContentTest, StoredActionsShowAndBuildAgainUnchangedThroughControlsAndPanels)
{
    for (const StoredAction& c : storedActions(dir_.path())) {
        SCOPED_TRACE(c.label.toStdString());
        // The snapshot is deep so that a write into the stored action's options, nested values
        // included, cannot change the snapshot as well and go unnoticed in the comparison below.
        const Dictionary before = c.action->options().deepCopy();
        OpenAction open = openAction(c.action, *c.schema);
        ASSERT_TRUE(open.content);
        EXPECT_EQ(selected(*open.content->kindPopUp()), c.action->name());
        EXPECT_EQ(open.content->valueArea()->pageName(), c.page);
        std::unique_ptr<QWidget> panel(open.content->createOptionsPanel(nullptr));
        // createOptionsPanel() returns null for a kind without options, so a panel has to exist
        // exactly where the stored case names one.
        EXPECT_EQ(bool(panel), c.panel != ActionRow::OptionsPanel::none);
        if (panel)
            panel->show();
        // The action is built while the panel is still open, so anything the panel wrote merely by
        // being shown would make the two actions differ.
        const ComVantorel_FerloActionPtr rebuilt = open.row->action();
        EXPECT_TRUE(rebuilt->isEqual(*c.action)) << rebuilt->actionSignature().toStdString();
        EXPECT_TRUE(c.action->options().isEqual(before));
        // The panel was made without a parent, so this pointer is its only owner. It goes before
        // the content that created it, and the row goes last, when open leaves the scope.
        panel.reset();
        open.content.reset();
    }
}

TEST_F(ActionRowContentTest, AFolderPickedThroughThePopUpsPanelReachesTheActionAndTheRecentList)
{
    // A row opened without an action starts as a move with no folder, which is why it is not valid
    // until a folder is picked.
    OpenAction open = openAction(nullptr);
    ComVantorel_FerloActionValueArea& area = *open.content->valueArea();
    ASSERT_EQ(area.pageName(), "Folder");
    EXPECT_FALSE(open.row->isValid());
    QStringList offered;
    // The function below captures this by reference: while it is empty the panel counts as
    // cancelled, and once it is filled the same function acts as a user picking a folder.
    std::optional<ComVantorel_FerloOpenPanel::Answer> answer;
    ComVantorel_FerloPickerContext context;
    context.runPanel = [&](QWidget*, const ComVantorel_FerloOpenPanel::Request& request) {
        offered.append(request.startDirectory);
        return answer;
    };
    area.setPickerContext(context);
    QSignalSpy changed(open.content.get(), &ActionContent::changed);
    ASSERT_TRUE(pickInPopUp(*area.folderPopUp(), QStringLiteral("Other\u2026")));
    // Cancelling must leave no trace: no changed signal is sent and the row still lacks its
    // folder.
    EXPECT_EQ(changed.count(), 0) << "cancelled";
    EXPECT_FALSE(open.row->isValid());

    answer = ComVantorel_FerloOpenPanel::Answer{dir_.path(), 0};
    ASSERT_TRUE(pickInPopUp(*area.folderPopUp(), QStringLiteral("Other\u2026")));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(open.row->isValid());
    EXPECT_TRUE(open.row->action()->parameter().isEqual(folderAt(dir_.path())));
    // The value area adds to the recent list that this context points to, so the test can read the
    // pick through its own copy of the context.
    EXPECT_EQ(context.recentFolders->items, QList<Value>{folderAt(dir_.path())}) << "the sheet's recent list";
    EXPECT_EQ(area.folderPopUp()->accessibleName(),
              "Value: Move to folder: " + QFileInfo(dir_.path()).fileName());
    // This third pick serves only to record where the panel would start. The answer is still the
    // same folder, and the start directory must now be the folder already held by the row.
    ASSERT_TRUE(pickInPopUp(*area.folderPopUp(), QStringLiteral("Other\u2026")));
    EXPECT_EQ(offered.last(), dir_.path());

    // The Trash from the quick list.
    ASSERT_TRUE(pickInPopUp(*area.folderPopUp(), ComVantorel_FerloFolder::trashFolder()->displayName()));
    EXPECT_TRUE(open.row->action()->parameter().isEqual(Value(platform::ObjectPtr(ComVantorel_FerloFolder::trashFolder()))));
}

TEST_F(ActionRowContentTest, AnApplicationRowHoldsTheDefaultUntilAnotherIsPicked)
{
    OpenAction open = openAction(nullptr);
    ASSERT_TRUE(choose(*open.content->kindPopUp(), QStringLiteral("open")));
    ComVantorel_FerloActionValueArea& area = *open.content->valueArea();
    ASSERT_EQ(area.pageName(), "Application");
    // Unlike a move without a folder, a fresh "open" row is valid at once, because the application
    // its pop-up shows is also the value it builds.
    ASSERT_TRUE(open.row->isValid()) << "the pop-up shows the default application";
    EXPECT_TRUE(open.row->action()->parameter().isEqual(
        Value(platform::ObjectPtr(ComVantorel_FerloAppData::defaultAppData()))));

    const QString desktop = dir_.filePath(QStringLiteral("viewer.desktop"));
    QFile file(desktop);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name inside the entry differs from the file name in its capital letter, so finding
    // "Viewer" and not "viewer" below shows that the name was read from the contents.
    file.write("[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\n");
    // Closing writes out the buffered text, which must be on disk before the picker reads the
    // file.
    file.close();
    ComVantorel_FerloPickerContext context;
    context.runPanel = [&](QWidget*, const ComVantorel_FerloOpenPanel::Request& request) {
        // The application picker has to restrict the panel to desktop entries, the one kind of
        // file it asks for.
        EXPECT_EQ(request.suffixes, QStringList{"desktop"});
        return std::optional<ComVantorel_FerloOpenPanel::Answer>({desktop, 0});
    };
    area.setPickerContext(context);
    ASSERT_TRUE(pickInPopUp(*area.appPopUp(), QStringLiteral("Other\u2026")));
    const auto app = open.row->action()->parameter().as<ComVantorel_FerloAppData>();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->name(), QStringLiteral("Viewer"));
    EXPECT_EQ(area.appPopUp()->currentText(), QStringLiteral("Viewer"));
}

TEST_F(ActionRowContentTest, WithoutAHelperAddingAServerEndsAtOnceKeepingThePreviousOne)
{
    const Value server(
        platform::ObjectPtr(ComVantorel_FerloServerData::serverDataWithURL(QUrl("sftp://host.test/uploads"))));
    OpenAction open = openAction(makeAction("upload", server));
    ComVantorel_FerloActionValueArea& area = *open.content->valueArea();
    ASSERT_EQ(area.pageName(), "Server");
    EXPECT_FALSE(area.serverPicker()->isNoneItemShown()) << "the stored server is listed";
    ASSERT_TRUE(pickInPopUp(*area.serverPopUp(), QStringLiteral("Add Server\u2026")));
    EXPECT_FALSE(area.serverPicker()->isWaiting());
    // Picking the "Add Server…" item must not become the row's value: the action still holds the
    // server it was opened with, and the pop-up does not fall back to its none item.
    EXPECT_TRUE(open.row->action()->parameter().isEqual(server));
    EXPECT_FALSE(area.serverPicker()->isNoneItemShown());
}

TEST_F(ActionRowContentTest, TypedWordsColoursAndListChoicesReachTheAction)
{
    OpenAction words = openAction(makeAction("keyword", Array{"a"}));
    QLineEdit* field = words.content->valueArea()->textField();
    // The field opens showing the stored word "a", which would otherwise be joined to the typed
    // text.
    field->clear();
    QTest::keyClicks(field, QStringLiteral("red, green ,blue"));
    // The text is split at commas and the spaces on both sides of a word are dropped, so "red,
    // green ,blue" gives three words, with "green" free of its two spaces.
    EXPECT_TRUE(words.row->action()->parameter().isEqual(Value(Array{"red", "green", "blue"})));

    OpenAction colour = openAction(nullptr);
    ASSERT_TRUE(choose(*colour.content->kindPopUp(), QStringLiteral("color")));
    EXPECT_EQ(colour.content->valueArea()->pageName(), "Color");
    // The picker always shows a colour, so the row builds the one shown.
    EXPECT_TRUE(colour.row->isValid());
    colour.content->valueArea()->colorPicker()->swatch(4)->click();
    EXPECT_TRUE(colour.row->action()->parameter().isEqual(Value(4)));

    OpenAction list = openAction(nullptr, smallActionSchema());
    ASSERT_TRUE(choose(*list.content->kindPopUp(), QStringLiteral("color")));
    EXPECT_TRUE(list.row->action()->parameter().isEqual(Value(0)));
    // The pop-up is chosen from by position, while the action stores the value listed at that
    // position: here index 2 gives 5, and before this choice the action held 0.
    ASSERT_TRUE(choose(*list.content->valueArea()->listPopUp(), QVariant::fromValue(qsizetype(2))));
    EXPECT_TRUE(list.row->action()->parameter().isEqual(Value(5)));
}

TEST_F(ActionRowContentTest, AnotherKindSwapsTheValuePageAndAnnouncesTheNewShape)
{
    OpenAction open = openAction(nullptr);
    QSignalSpy changed(open.content.get(), &ActionContent::changed);
    QSignalSpy layout(open.content.get(), &ActionContent::layoutChanged);
    ASSERT_TRUE(choose(*open.content->kindPopUp(), QStringLiteral("copy")));
    EXPECT_EQ(changed.count(), 1);
    // Copy uses the same folder page as move, so the action changes but the layout does not, and a
    // listener need not arrange the row again.
    EXPECT_EQ(layout.count(), 0);
    ASSERT_TRUE(choose(*open.content->kindPopUp(), QStringLiteral("archive")));
    EXPECT_EQ(open.content->valueArea()->pageName(), "Blank");
    // The spy counts from the start of the test, so this single signal comes from the switch to
    // archive and its blank page.
    EXPECT_EQ(layout.count(), 1);
    EXPECT_EQ(open.content->createOptionsPanel(nullptr), nullptr);
}

TEST_F(ActionRowContentTest, KindMenuLeavesOutWhatCannotRunAndExplainsWhatTheRuleRulesOut)
{
    OpenAction open = openAction(nullptr, smallActionSchema());
    EXPECT_EQ(ActionContent::kindMenu(*open.row).shape(), QStringList({"Note", "Paint"}));

    OpenAction first = openAction(makeAction("move", folderAt(dir_.path())));
    OpenAction other = openAction(nullptr);
    // update() tells the row model about the other rows of the rule, here a move. The widget does
    // not follow by itself in this test, so refresh() is called to bring the pop-up up to date.
    other.row->update({first.row.get()}, true);
    other.content->refresh();
    QComboBox& popUp = *other.content->kindPopUp();
    EXPECT_FALSE(isChoosable(popUp, ActionRow::continueName));
    EXPECT_FALSE(isChoosable(popUp, ActionRow::recurseName));
    // A kind that is ruled out stays in the pop-up as a disabled item with the reason as its tool
    // tip. If it were left out, findData() would return -1 and the text would be empty.
    EXPECT_EQ(popUp.itemData(popUp.findData(ActionRow::recurseName), Qt::ToolTipRole).toString(),
              "Cannot use this action in Smart Folder rules.");
    EXPECT_TRUE(isChoosable(popUp, QStringLiteral("ignore")));
}

TEST_F(ActionRowContentTest, MoveCopyPanelWritesOnlyWhatTheUserChanges)
{
    Dictionary options{{"throwAwayDupes", true}, {"replaceExisting", 2}};
    ComVantorel_FerloMoveCopyOptionsController panel(options, ActionRow::MoveCopyShape{});
    EXPECT_EQ(selected(*panel.sameNamePopUp()), qint64(2));
    EXPECT_TRUE(panel.duplicatesBox()->isChecked());
    // No structure stored: the box is off and its pop-up disabled.
    EXPECT_FALSE(panel.structureBox()->isChecked());
    EXPECT_FALSE(panel.structurePopUp()->isEnabled());
    // Building the panel must not write defaults: the missing keepFolderStructure key is still
    // missing, although its box is already shown as off.
    EXPECT_TRUE(options.isEqual(Dictionary{{"throwAwayDupes", true}, {"replaceExisting", 2}}));

    ASSERT_TRUE(choose(*panel.sameNamePopUp(), qint64(1)));
    panel.duplicatesBox()->click();
    panel.structureBox()->click();
    EXPECT_TRUE(panel.structurePopUp()->isEnabled());
    ASSERT_TRUE(choose(*panel.structurePopUp(), quint64(ComVantorel_FerloAction::fullEnclosingPath)));
    // Three controls were used and three keys changed: the same-name choice went from 2 to 1, the
    // duplicates box from true to false, and the structure choice added 3 for the full enclosing
    // path.
    EXPECT_TRUE(options.isEqual(
        Dictionary{{"throwAwayDupes", false}, {"replaceExisting", 1}, {"keepFolderStructure", 3}}));
    panel.structureBox()->click();
    // Turning the box off stores 0 and keeps the key, so after a user's change the dictionary
    // differs from one where the structure was never set.
    EXPECT_EQ(options.value("keepFolderStructure"), Value(0));

    // A server has no duplicates to throw away: what is stored stays.
    Dictionary remote{{"throwAwayDupes", true}};
    ActionRow::MoveCopyShape serverShape;
    serverShape.showsDuplicates = false;
    ComVantorel_FerloMoveCopyOptionsController serverPanel(remote, serverShape);
    // isVisible() is false for every child of a window that is not shown, so without this call the
    // next check would pass even if the box were not hidden.
    serverPanel.show();
    EXPECT_FALSE(serverPanel.duplicatesBox()->isVisible());
    ASSERT_TRUE(choose(*serverPanel.sameNamePopUp(), qint64(1)));
    EXPECT_TRUE(remote.isEqual(Dictionary{{"throwAwayDupes", true}, {"replaceExisting", 1}}));
}

TEST_F(ActionRowContentTest, ASoundMatchingNoItemStaysStoredAsADisabledItem)
{
    Dictionary options{{"soundName", "/gone/chime.oga"}};
    ComVantorel_FerloDisplayNotificationOptionsController panel(options);
    panel.show();
    QComboBox& popUp = *panel.soundPopUp();
    // The label is the file's base name, while the item keeps the full path as its data, so
    // "/gone/chime.oga" reads "chime".
    EXPECT_EQ(popUp.currentText(), "chime");
    EXPECT_FALSE(isChoosable(popUp, QStringLiteral("/gone/chime.oga")));
    EXPECT_EQ(options.value("soundName"), Value("/gone/chime.oga"));

    ASSERT_TRUE(choose(popUp, ActionRow::defaultSoundName));
    EXPECT_EQ(options.value("soundName"), Value(ActionRow::defaultSoundName));
    ASSERT_TRUE(choose(popUp, QString()));
    EXPECT_EQ(options.value("soundName"), Value(""));

    const QStringList shape = ComVantorel_FerloDisplayNotificationOptionsController::soundMenu(ActionRow::defaultSoundName).shape();
    EXPECT_EQ(shape.mid(0, 3), QStringList({"none", "Default Sound", "-"}));
    // The default sound is shown by its title only. Its stored name must not turn up a second time
    // as a leftover item, as the missing file's name did above.
    EXPECT_FALSE(shape.contains(ActionRow::defaultSoundName));
}

// Records what it is asked to play instead of reaching a sound system.
struct RecordingSoundPlayer : platform::ui::SoundPlayer {
    // Reports success and leaves the second argument alone, so the panel sees a sound that played
    // and has no failure to handle.
    bool play(const QString& sound, QString*) override
    {
        played.append(sound);
        return true;
    }
    QStringList played;
};

TEST_F(ActionRowContentTest, AChosenSoundPlaysOnceThroughTheSheetsPlayerAndNoneStaysSilent)
{
    OpenAction open = openAction(makeAction("notify", filenameTokens({"name"}), {{"soundName", ""}}));
    ASSERT_TRUE(open.content);
    // The player is shared so that the test can still read the recorded sounds while the picker
    // context holds it too.
    const auto player = std::make_shared<RecordingSoundPlayer>();
    const QString picked = dir_.filePath(QStringLiteral("chime.oga"));
    ComVantorel_FerloPickerContext context;
    context.sounds = player;
    context.runPanel = [&](QWidget*, const ComVantorel_FerloOpenPanel::Request&) {
        return std::optional<ComVantorel_FerloOpenPanel::Answer>({picked, 0});
    };
    // The player and the file picker reach the options panel by way of the value area, so they are
    // set before the content creates the panel.
    open.content->valueArea()->setPickerContext(context);
    std::unique_ptr<QWidget> panel(open.content->createOptionsPanel(nullptr));
    auto* sounds = dynamic_cast<ComVantorel_FerloDisplayNotificationOptionsController*>(panel.get());
    ASSERT_TRUE(sounds);
    EXPECT_TRUE(player->played.isEmpty()) << "showing the stored sound plays nothing";
    ASSERT_TRUE(choose(*sounds->soundPopUp(), ActionRow::defaultSoundName));
    ASSERT_TRUE(choose(*sounds->soundPopUp(), Sounds::chooseFileValue)) << "Other… picks a file";
    EXPECT_EQ(open.row->action()->options().value("soundName"), Value(picked));
    ASSERT_TRUE(choose(*sounds->soundPopUp(), QString()));
    // Three choices leave two entries: the default sound is played under its theme name, the
    // picked file by its path, and the choice of none adds nothing.
    EXPECT_EQ(player->played, QStringList({"message-new-instant", picked}));
    EXPECT_EQ(open.row->action()->options().value("soundName"), Value(""));
}

// The pop-up lists the sound files of the system's sound themes and the
// user's own (found off the main thread, by their names, themes apart
// where names repeat); a sound file picked earlier stays offered, and can
// be chosen again.
TEST_F(ActionRowContentTest, TheSystemsAndTheUsersSoundFilesAreOffered)
{
    // The files are created empty, so whatever the pop-up lists has been recognised by name and
    // place, not by its sound data. Missing parent folders are made first.
    const auto makeSound = [this](const QString& path) {
        QDir().mkpath(QFileInfo(dir_.filePath(path)).path());
        QFile file(dir_.filePath(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return dir_.filePath(path);
    };
    const QString bell = makeSound(QStringLiteral("system1/sounds/freedesktop/stereo/bell.oga"));
    const QString message = makeSound(QStringLiteral("system1/sounds/freedesktop/stereo/message.oga"));
    makeSound(QStringLiteral("system1/sounds/freedesktop/index.theme"));
    const QString otherBell = makeSound(QStringLiteral("system2/sounds/retro/bell.wav"));
    const QString mine = makeSound(QStringLiteral("home/share/sounds/Mine.ogg"));
    const QString picked = makeSound(QStringLiteral("Music/picked.wav"));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), dir_.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("home/share")));
    environment.insert(QStringLiteral("XDG_DATA_DIRS"),
                       dir_.filePath(QStringLiteral("system1")) + QLatin1Char(':') + dir_.filePath(QStringLiteral("system2")));
    ASSERT_TRUE(ferlotest::useOwnMountTable(environment, dir_.path()));
    // This stands in for the system information until the end of the scope. It is built after the
    // variables are set, and declared before the panel so that it outlives the panel and its
    // listing.
    const ComVantorel_PemmetScopedSystemInfo info(
        std::make_shared<ComVantorel_PemmetSystemInfo>(ComVantorel_PemmetSystemInfo::Roots{environment}));

    Dictionary options{{"soundName", picked}};
    Sounds panel(options);
    QSignalSpy listed(&panel, &Sounds::soundsListed);
    // The files are found off the main thread, so the pop-up is complete only once the signal has
    // arrived through the event loop. Reading it earlier would depend on timing.
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !listed.isEmpty(); }));
    EXPECT_FALSE(panel.isListing());
    QComboBox& popUp = *panel.soundPopUp();
    EXPECT_EQ(popUp.currentData().toString(), picked);
    EXPECT_TRUE(isChoosable(popUp, picked)) << "a sound file picked earlier stays offered";
    QStringList shown;
    for (int row = 0; row < popUp.count(); ++row)
        shown.append(popUp.itemText(row).isEmpty() ? QStringLiteral("-") : popUp.itemText(row));
    // "bell" exists in two themes and so carries the theme's name, while "message" exists once and
    // stands alone. "Mine" comes from the user's data folder, and "picked", which lies in none of
    // the searched folders, gets a group of its own before the last item.
    EXPECT_EQ(shown, (QStringList{"none", "Default Sound", "-", "bell (freedesktop)", "bell (retro)", "message", "-",
                                  "Mine", "-", "picked", "-", "Other\u2026"}))
        << shown.join(QLatin1Char('|')).toStdString();
    for (const QString& sound : {bell, message, otherBell, mine})
        EXPECT_TRUE(isChoosable(popUp, sound)) << sound.toStdString();
    EXPECT_EQ(popUp.findText(QStringLiteral("index")), -1) << "only sound files";

    ASSERT_TRUE(choose(popUp, mine));
    EXPECT_EQ(options.value("soundName"), Value(mine));
    // By now another sound is stored, so this shows that the earlier pick is still offered after
    // the user has moved away from it.
    ASSERT_TRUE(choose(popUp, picked));
    EXPECT_EQ(options.value("soundName"), Value(picked));
}

TEST_F(ActionRowContentTest, OpenFilePanelSetsBringFront)
{
    Dictionary options{{"bringFront", 0}};
    ComVantorel_FerloOpenFileOptionsPanel panel(options);
    // The option is stored as a number: 0 shows the box unchecked, and one click writes 1.
    EXPECT_FALSE(panel.bringFrontBox()->isChecked());
    panel.bringFrontBox()->click();
    EXPECT_EQ(options.value("bringFront"), Value(1));
}

TEST_F(ActionRowContentTest, TheKeywordKindIsOfferedDisabledWithItsReasonAndAStoredOneIsKept)
{
    // Declared before the row that is given its address, so it is still there when the row's
    // widgets are destroyed; the second service below is placed the same way.
    platform::ui::ScriptedAlertService alerts;
    OpenAction open = openAction(nullptr);
    open.content->setAlertService(&alerts);
    QSignalSpy changed(open.content.get(), &ActionContent::changed);
    QComboBox& kinds = *open.content->kindPopUp();
    const int item = kinds.findData(ActionContent::keywordKindName);
    ASSERT_GE(item, 0);
    const auto* model = qobject_cast<QStandardItemModel*>(kinds.model());
    ASSERT_TRUE(model);
    // QComboBox cannot say whether a single item is enabled, so the state is read from the item
    // model behind it.
    EXPECT_FALSE(model->item(item)->isEnabled());
    EXPECT_EQ(kinds.itemData(item, Qt::ToolTipRole).toString(), ActionRow::keywordReason());

    // Forced onto it anyway, the row keeps its kind and asks nothing.
    ASSERT_TRUE(choose(kinds, ActionContent::keywordKindName));
    // An alert is raised from the event loop, as the stored row below shows, so checking without
    // handling events first would miss one that is still waiting.
    QCoreApplication::processEvents();
    EXPECT_TRUE(alerts.asked().isEmpty());
    EXPECT_EQ(open.row->actionName(), "move");
    EXPECT_EQ(selected(kinds), "move");
    EXPECT_EQ(changed.count(), 0);

    // A row that opens holding the kind keeps it, and is told once.
    platform::ui::ScriptedAlertService later;
    const auto keywords = makeAction("keyword", Array{"a"});
    OpenAction stored = openAction(keywords);
    stored.content->setAlertService(&later);
    EXPECT_EQ(selected(*stored.content->kindPopUp()), "keyword");
    // Opening the row and giving it the service must not ask at once; the question comes only when
    // events are handled, and by then the row is complete.
    EXPECT_TRUE(later.asked().isEmpty());
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return later.asked().count() == 1; }));
    EXPECT_EQ(later.asked().front().request.buttons, QStringList({"Go to Website", "View Later"}));
    ASSERT_TRUE(stored.row->action());
    EXPECT_TRUE(stored.row->action()->isEqual(*keywords)) << "a stored one is saved as it was";
}

} // namespace
