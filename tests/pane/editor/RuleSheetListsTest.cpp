// What the rule editor sheet's pop-ups offer before the user picks anything:
// the destination folders used recently, kept in the preferences across
// openings and restarts, and what the other loaded rules already name.
#include "tests/pane/editor/RuleSheetTestSupport.h"

#include "model/actions/ServerData.h"
#include "model/files/AppData.h"
#include "model/files/Common.h"
#include "model/rules/RuleSet.h"
#include "pane/common/pickers/AppPopUpController.h"
#include "pane/common/pickers/FolderPopUpController.h"
#include "pane/common/pickers/RemoteURLPopUpController.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/ConditionValueArea.h"
#include "pane/editor/rowviews/SimpleRowContent.h"
#include "pemmet/ScopedSystemInfo.h"
#include "platform/core/PreferenceDomain.h"
#include "tests/pane/editor/rows/ActionRowsTestSupport.h"
#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

namespace sheettest {
namespace {

using platform::Value;
using Common = ComVantorel_FerloCommon;

// Checks which folders, servers, applications, kinds and attributes the sheet's pop-ups offer, and
// which folders are remembered afterwards. Each test first puts its sources in place, a stored
// preference or a rule set for another folder, and only then opens a sheet and reads its pop-ups.
// The fixture points the home and XDG folders at a temporary directory and answers the open panel
// from a member, so a test controls both what is stored and what is picked. Rule sets are shared
// by the whole process, so they are cleared after each test.
class RuleSheetListsTest : public SheetTest {
protected:
    // The temporary home is put in place before the base class sets up, so that whatever is made
    // there already works with these folders and not with those of the user running the tests.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), home.path());
        // Each folder is named after its variable, for example XDG_CONFIG_HOME inside the home.
        // storedFolderNames() builds that same path again, so the two must change together.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString place = home.filePath(QString::fromLatin1(name));
            QDir().mkpath(place);
            environment.insert(QString::fromLatin1(name), place);
        }
        ASSERT_TRUE(ferlotest::useOwnMountTable(environment, home.path()));
        systemInfo = std::make_unique<ComVantorel_PemmetScopedSystemInfo>(
            std::make_shared<ComVantorel_PemmetSystemInfo>(ComVantorel_PemmetSystemInfo::Roots{environment}));
        SheetTest::SetUp();
        // The rows take the runner when they are made: it answers what `chosen` holds.
        editor.pickers().runPanel = [this](QWidget*, const ComVantorel_FerloOpenPanel::Request&) {
            // The member is read when the panel runs, not when the rows are made, so a test can
            // choose another folder while its sheet is already open.
            return std::optional<ComVantorel_FerloOpenPanel::Answer>({chosen, 0});
        };
    }

    // Goes in the reverse order of the setup. The sheet's own teardown comes first, then the rule
    // sets, which would otherwise be offered in the next test, and the replaced system information
    // goes last so that both steps still see the temporary home.
    void TearDown() override
    {
        SheetTest::TearDown();
        ComVantorel_FerloRuleSet::deleteAllRules();
        systemInfo.reset();
    }

    // Creates the folder as well as naming it, so the path exists by the time a rule or the
    // preference refers to it. Asking twice for one name gives the same path.
    QString folder(const QString& name) const
    {
        QDir().mkpath(home.filePath(name));
        return QDir::cleanPath(home.filePath(name));
    }
    static Value folderValue(const QString& path) { return rowstest::folderAt(path); }

    RulePtr moveRule(const QString& destination)
    {
        return stored(ruleWith(QStringLiteral("Invoices"), {leaf("name", "string ends with", QStringLiteral("pdf"))},
                               {rowstest::makeAction("move", folderValue(destination))}));
    }

    // The folder names the preference holds, read from its file as a new
    // process would.
    QStringList storedFolderNames() const
    {
        // A domain object of its own, not the shared Common::preferences(), so a value that was
        // set but never written out would not show up here.
        platform::PreferenceDomain fresh(Common::preferencesDomainName, home.filePath(QStringLiteral("XDG_CONFIG_HOME")));
        QStringList names;
        const auto folders = Common::unarchiveFolders(fresh.value(Common::destinationFolderQuicklistKey));
        // A preference that is absent or can't be read as a list gives no names, so a test fails
        // on its comparison instead of reading an empty optional. Only the last part of each path
        // is kept, which lets the expected lists use short names.
        for (const Value& value : folders.value_or(platform::Array()))
            names.append(QFileInfo(value.as<ComVantorel_FerloFolder>()->path()).fileName());
        return names;
    }

    // Looks up the row in the sheet that is open now. What it returns belongs to that sheet, so it
    // has to be asked again after another opening.
    ComVantorel_FerloActionValueArea& firstActionArea() { return *actionRows().front()->actionContent()->valueArea(); }

    void pickOther(const QString& path)
    {
        // Set before the pick, because choosing "Other…" runs the panel, which answers with this
        // path.
        chosen = path;
        ASSERT_TRUE(rowviewstest::pickInPopUp(*firstActionArea().folderPopUp(), QStringLiteral("Other\u2026")));
    }

    QTemporaryDir home;
    std::unique_ptr<ComVantorel_PemmetScopedSystemInfo> systemInfo;
    QString chosen;
};

// The list the preference holds is offered from the first opening on; a
// folder picked in a sheet the user keeps comes first next time, also in a
// new process; a cancelled sheet changes nothing.
TEST_F(RuleSheetListsTest, RecentFoldersAreOfferedFromThePreferenceAndSavedOnlyOnOk)
{
    const QString recent1 = folder(QStringLiteral("Recent1"));
    const QString recent2 = folder(QStringLiteral("Recent2"));
    const QString used = folder(QStringLiteral("RecentUsed"));
    const QString picked = folder(QStringLiteral("RecentPicked"));
    // Written before any sheet is opened. The folder used by the rule itself is left out, so it
    // can be told apart from the remembered ones.
    ASSERT_TRUE(Common::writeDestinationFoldersQuicklist({folderValue(recent1), folderValue(recent2)}));

    open(moveRule(used));
    QComboBox* popUp = firstActionArea().folderPopUp();
    EXPECT_GE(popUp->findText(QStringLiteral("Recent1")), 0) << "offered after a restart";
    EXPECT_GE(popUp->findText(QStringLiteral("Recent2")), 0);
    pickOther(picked);
    EXPECT_EQ(popUp->currentText(), QStringLiteral("RecentPicked"));
    alerts.queueAnswer(0); // "Discard Changes"
    editor.askToCancelRuleSheet();
    settle();
    ASSERT_FALSE(alerts.asked().empty());
    ASSERT_FALSE(editor.sheet());
    // Checked in the file as well as in the next sheet: the pick had already changed this pop-up's
    // selection, so cancelling has to leave both places as they were.
    EXPECT_EQ(storedFolderNames(), (QStringList{"Recent1", "Recent2"})) << "a cancelled edit is not remembered";

    // A second sheet on the same editor, which would still offer the discarded folder if the
    // editor had kept it in memory. findText() gives -1 for an entry that isn't there.
    open(moveRule(used));
    EXPECT_LT(firstActionArea().folderPopUp()->findText(QStringLiteral("RecentPicked")), 0)
        << "nor offered by the next opening";
    pickOther(picked);
    sheet().okButton()->click();
    settle();
    ASSERT_EQ(handled, 1) << askedTexts().join(QLatin1Char('\n')).toStdString();
    // The new pick goes to the front, the two stored folders keep their order, and the folder the
    // rule had when the sheet opened comes last.
    EXPECT_EQ(storedFolderNames(), (QStringList{"RecentPicked", "Recent1", "Recent2", "RecentUsed"}));

    // A new process: a controller of its own reads the file again.
    ComVantorel_FerloRuleController restarted;
    // This controller isn't the fixture's, so it needs its alerts, schema and motion setting
    // before it can run a sheet.
    restarted.setAlertService(&alerts);
    restarted.setSchema(shippedSchema());
    restarted.setMotionSetting(&still);
    // The rule moves to Recent2, a folder already in the list, so the selected destination must
    // not disturb the remembered order. The result isn't needed, hence the empty callback.
    restarted.runForWindow(window.get(), nullptr, moveRule(recent2), [](const RulePtr&) {});
    ASSERT_TRUE(restarted.ruleSheet());
    QComboBox* again = static_cast<Row*>(restarted.ruleSheet()->actionView()->itemAtIndex(0))
                           ->actionContent()->valueArea()->folderPopUp();
    QStringList offered;
    // Collects each name's row in the pop-up, in the order expected. Rows 2, 3, 4, 5 would pass,
    // while 3, 2, 4, 5 would differ from the sorted copy.
    for (const QString& name : QStringList{"RecentPicked", "Recent1", "Recent2", "RecentUsed"})
        offered.append(QString::number(again->findText(name) >= 0 ? again->findText(name) : -1));
    const QStringList order = offered;
    QStringList sorted = order;
    // The rows are held as text but compared as numbers; as text, "10" would sort before "9". A
    // missing folder's -1 could still leave the list sorted, which is why it is looked for
    // separately.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    EXPECT_FALSE(order.contains(QStringLiteral("-1"))) << order.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(order, sorted) << "most recent first";
    // The controller is local to this test, so its sheet is closed and the pending events run
    // before it goes out of scope.
    restarted.cancelRuleSheet();
    settle();
}

// What the preference holds is outside input: a value of the wrong kind or
// an entry that does not decode is passed over, and a list longer than the
// menu promises is cut to its first eight.
TEST_F(RuleSheetListsTest, AStoredListThatCannotBeReadOrIsTooLongIsCutToWhatCanBeOffered)
{
    const int limit = ComVantorel_FerloFolderPopUpController::recentFolderLimit;
    platform::Array ten;
    // Two more than the limit: with a limit of 8 this makes Recent0 to Recent9, and the last two
    // must not be offered.
    for (int i = 0; i < limit + 2; ++i)
        ten.append(folderValue(folder(QStringLiteral("Recent%1").arg(i))));
    // The preference holds folders in archived form, so the cases below are built from archives
    // and not from the folder values themselves.
    const platform::Array archives = Common::archiveFolders(ten);
    struct Case {
        const char* name;
        Value stored;
        QStringList offered;
    };
    // The unreadable entry comes first, so finding Recent1 shows that reading goes on past it
    // instead of stopping there.
    platform::Array mixed{QByteArray("not an archive"), archives.at(1)};
    const Case cases[] = {
        {"not a list", Value(QStringLiteral("junk")), {}},
        {"an entry that does not decode", Value(mixed), {"Recent1"}},
        {"too long", Value(archives), {"Recent0", "Recent1", "Recent2", "Recent3", "Recent4", "Recent5", "Recent6",
                                       "Recent7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set directly under the key, without writeDestinationFoldersQuicklist(), since that
        // function takes folders and two of these values are not plain lists of them.
        ASSERT_TRUE(Common::preferences()->setValue(Common::destinationFolderQuicklistKey, c.stored));
        open(moveRule(folder(QStringLiteral("Used"))));
        QComboBox* popUp = firstActionArea().folderPopUp();
        QStringList offered;
        // The pop-up also holds other entries, among them the rule's own folder "Used". The prefix
        // picks out those that can only have come from the stored list.
        for (int row = 0; row < popUp->count(); ++row)
            if (popUp->itemText(row).startsWith(QStringLiteral("Recent")))
                offered.append(popUp->itemText(row));
        EXPECT_EQ(offered, c.offered);
        sheet().okButton()->click();
        settle();
        ASSERT_FALSE(editor.sheet()) << askedTexts().join(QLatin1Char('\n')).toStdString();
        EXPECT_LE(storedFolderNames().size(), limit);
        // Only the front of the saved list is compared, because the rule's own folder may follow
        // where there is room. In the first case nothing was offered, so this compares two empty
        // lists and the size check above carries the weight.
        EXPECT_EQ(storedFolderNames().mid(0, c.offered.size()), c.offered) << "saved back as offered";
    }
}

// A server, an application, a kind and a catalogue attribute one rule uses
// are offered by the pop-ups of a rule of another folder; the Trash and the
// other abstract folders are not among the folders the rules name.
TEST_F(RuleSheetListsTest, WhatTheOtherLoadedRulesNameIsOfferedInEveryRow)
{
    const QString desktopFile = home.filePath(QStringLiteral("viewer.desktop"));
    {
        // The block closes the file at its end, so the entry is fully written before
        // appDataWithPath() reads it.
        QFile file(desktopFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Shared Viewer\nExec=true %f\n");
    }
    const auto app = ComVantorel_FerloAppData::appDataWithPath(desktopFile);
    ASSERT_TRUE(app);
    const auto server = ComVantorel_FerloServerData::serverDataWithURL(QUrl(QStringLiteral("sftp://ana@shared.example/in/")));
    const QString named = folder(QStringLiteral("Named"));
    // One rule names something for each pop-up checked below: a kind, a catalogue attribute, a
    // server, an application and a folder. The Trash is added as the destination that must be left
    // out.
    const RulePtr other = ruleWith(
        QStringLiteral("Elsewhere"),
        {leaf("typeObject", "kind is", QStringLiteral("ferlokind:Zine document")),
         leaf("ferlospot:kMDItemAuthors", "string contains", QStringLiteral("Ana"))},
        {rowstest::makeAction("upload", Value(platform::ObjectPtr(server))),
         rowstest::makeAction("open", Value(platform::ObjectPtr(app))),
         rowstest::makeAction("move", folderValue(named)),
         rowstest::makeAction("move", Value(platform::ObjectPtr(ComVantorel_FerloFolder::trashFolder())))});
    const auto elsewhere = ComVantorel_FerloFolder::folderWithPath(folder(QStringLiteral("Elsewhere")));
    // The rule belongs to another folder's set and is never opened itself. The set has to be there
    // before the sheet opens, so that its contents can be offered.
    ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(elsewhere)->setRules(platform::Array{Value(other)});

    // Both actions start without a value and the condition uses a different kind, so whatever is
    // found below can't have come from this rule.
    open(ruleWith(QStringLiteral("Mine"), {leaf("typeObject", "kind is", QStringLiteral("public.image"))},
                  {rowstest::makeAction("upload", Value()), rowstest::makeAction("open", Value())}));
    ASSERT_EQ(actionRows().size(), 2);
    ComVantorel_FerloActionValueArea& upload = *actionRows().at(0)->actionContent()->valueArea();
    // From here on this name hides the fixture's open(), so no further sheet can be opened by that
    // name in this test.
    ComVantorel_FerloActionValueArea& open = *actionRows().at(1)->actionContent()->valueArea();
    EXPECT_TRUE(upload.serverPicker()->objectList().contains(Value(platform::ObjectPtr(server))))
        << "a server set up in one rule is offered in the next";
    EXPECT_TRUE(upload.serverPicker()->menu().shape().contains(QStringLiteral("shared.example")))
        << upload.serverPicker()->menu().shape().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(open.appPicker()->objectList().contains(Value(platform::ObjectPtr(app))));
    const auto* content = conditionRows().front()->rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
    ASSERT_TRUE(content);
    // The rule stores the kind as "ferlokind:Zine document", but the pop-up shows it without the
    // prefix.
    EXPECT_GE(content->valueArea()->kindPopUp()->findText(QStringLiteral("Zine document")), 0);
    // Looked up by the entry's data, the stored attribute key, so the test doesn't depend on how
    // the attribute is worded in the menu.
    EXPECT_GE(content->attributePopUp()->findData(QStringLiteral("ferlospot:kMDItemAuthors")), 0);

    const platform::Array folders = editor.pickerContext().referencedFolders;
    EXPECT_TRUE(folders.contains(folderValue(named)));
    EXPECT_FALSE(folders.contains(Value(platform::ObjectPtr(ComVantorel_FerloFolder::trashFolder()))))
        << "the Trash is left out";
}

// A stored "Open with" action shows its own application before the sheet's
// lists reach the row; the applications the other rules use are offered
// beside it all the same, each once, with the row's own still selected.
TEST_F(RuleSheetListsTest, AStoredApplicationIsOfferedWithTheApplicationsOtherRulesUse)
{
    // Uses EXPECT because an ASSERT returns without a value, which a function that returns one
    // can't do. Each call writes its own desktop file, so the two applications differ in path as
    // well as name.
    const auto desktopApp = [this](const QString& file, const QString& name) {
        const QString path = home.filePath(file);
        QFile entry(path);
        EXPECT_TRUE(entry.open(QIODevice::WriteOnly));
        // Only the numbered place is filled in by arg(), so the %f of the Exec line reaches the
        // file unchanged.
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=true %f\n").arg(name).toUtf8());
        // The file object is still in scope when the path is read below, so it must be closed here
        // for its contents to be on disk.
        entry.close();
        const auto app = ComVantorel_FerloAppData::appDataWithPath(path);
        EXPECT_TRUE(app);
        return Value(platform::ObjectPtr(app));
    };
    const Value shared = desktopApp(QStringLiteral("shared.desktop"), QStringLiteral("Shared Viewer"));
    const Value own = desktopApp(QStringLiteral("own.desktop"), QStringLiteral("Own Editor"));
    // Names both applications on purpose. Own Editor then reaches the picker twice, from the
    // opened row and from this rule, and still has to appear once.
    const RulePtr other = ruleWith(QStringLiteral("Elsewhere"), {leaf("name", "string ends with", QStringLiteral("txt"))},
                                   {rowstest::makeAction("open", shared), rowstest::makeAction("open", own)});
    const auto elsewhere = ComVantorel_FerloFolder::folderWithPath(folder(QStringLiteral("Elsewhere")));
    ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(elsewhere)->setRules(platform::Array{Value(other)});

    open(stored(ruleWith(QStringLiteral("Mine"), {leaf("name", "string ends with", QStringLiteral("pdf"))},
                         {rowstest::makeAction("open", own)})));
    ComVantorel_FerloAppPopUpController& picker = *firstActionArea().appPicker();
    const QStringList shape = picker.menu().shape();
    EXPECT_EQ(shape.count(QStringLiteral("Shared Viewer")), 1) << shape.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(shape.count(QStringLiteral("Own Editor")), 1) << shape.join(QLatin1Char('|')).toStdString();
    // The usual entries must survive the merge too: the default application and the way to choose
    // another.
    EXPECT_TRUE(shape.contains(ComVantorel_FerloAppData::defaultAppData()->name()));
    EXPECT_TRUE(shape.contains(QStringLiteral("Other\u2026")));
    // Compared by value and not by position, since entries added to the menu can shift the row's
    // own application to another place. The next check makes sure the visible pop-up agrees with
    // the controller.
    EXPECT_TRUE(picker.objectValue().isEqual(own)) << "the row's own application stays selected";
    EXPECT_EQ(firstActionArea().appPopUp()->currentText(), QStringLiteral("Own Editor"));
}

} // namespace
} // namespace sheettest
