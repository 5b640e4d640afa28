/*
 * Plays a user's session with the rule editor through real X input and judges it by the widgets,
 * the accessibility tree and the files on disk. A trial first calls leaveEarlierSession, which
 * sets the folder and the deep rule's bytes that the later file checks rely on, then
 * openWindowForInput, then makes rules with openNewRule, the choosing helpers and pressOk. Input
 * reaches the widgets by way of the X server, so a click or key is followed by a wait for the
 * state it should cause before the next step. Steps with fatal assertions return only from
 * themselves, so callers wrap them in ASSERT_NO_FATAL_FAILURE.
 */
#pragma once

#include "tests/endtoend/NewUserFixture.h"

#include "model/rules/CompoundPredicate.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/RuleSchema.h"
#include "model/tokens/FormatToken.h"
#include "pane/editor/RuleController.h"
#include "pane/editor/RuleRowController.h"
#include "pane/editor/RuleSheet.h"
#include "pane/common/rowbase/RuleRowView.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/ConditionValueArea.h"
#include "pane/editor/rowviews/RowTagField.h"
#include "pane/editor/rowviews/SimpleRowContent.h"
#include "pane/lists/PrefListsPane.h"
#include "pane/tokens/FilenamePatternEditorController.h"
#include "pane/tokens/TokenPalette.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/ui/TiledView.h"
#include "tests/support/widgets/AccessibilityTree.h"
#include "tests/support/widgets/RealInput.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QTimer>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

#include <sys/xattr.h>

#include <optional>

namespace endtoend {

// What a new user's trial on an X server needs beside the fixture: the
// rules an earlier session left, the rule editor reached and worked with
// real clicks and keys (RealInput), the screen reader's view of the
// program (AccessibilityTree), pictures of each step, and the files read
// back as the worker left them.
class NewUserTrialDriver : public NewUserFixture {
protected:
    using Row = ComVantorel_FerloRuleRowController;
    using Group = ComVantorel_FerloCompoundPredicate;
    using RealInput = ferlotest::RealInput;
    // The rule is found by this name both in the window's list and in the rules file, where the
    // first match is taken, so no other rule of a trial may bear it.
    static inline const QString deepRuleName = QStringLiteral("Five groups deep");

    static const ComVantorel_FerloRuleSchema& vocabulary()
    {
        // Loaded on the first call and kept for the whole process; the conditions built here and
        // the window's rule controller work from this one schema. The path macro has to be a plain
        // string literal, because QStringLiteral puts its own prefix in front.
        static const ComVantorel_FerloRuleSchema schema{QStringLiteral(FERLO_VOCABULARY_PATH)};
        return schema;
    }

    static platform::PredicatePtr condition(const char* attribute, const char* operatorKey, const QString& value)
    {
        const auto op = vocabulary().operatorForKey(QLatin1String(operatorKey));
        EXPECT_TRUE(op) << operatorKey;
        return ferloPredicateWithAttribute(platform::Value(QLatin1String(attribute)), *op, platform::Value(value));
    }

    // What an earlier session left: Downloads watched, and its rules file
    // holding one rule whose conditions nest five groups deep (it never
    // matches) and which moves to `destination`. The cache is emptied, so
    // that the window reads the file.
    void leaveEarlierSession(const QString& destination)
    {
        // Built from the inside out: each turn wraps the group so far, as first member, beside a
        // new extension condition. Levels 0 to 4 give And, Or, And, Or, And, so the outermost
        // group is an And, and a file whose extension is not zzz fails there, whatever its name.
        // The trial's pdf, txt and odt files are therefore left to the other rules.
        platform::PredicatePtr nested = condition("name", "string contains", QStringLiteral("never-seen-7f3a"));
        for (int level = 0; level < 5; ++level)
            nested = Group::make(level % 2 ? Group::Or : Group::And, Group::file,
                                 {nested, condition("extension", "string is", QStringLiteral("zzz"))});
        auto rule = ComVantorel_FerloRule::initWithName(deepRuleName);
        rule->setCriteria(platform::Array{platform::Value(nested)});
        auto move = std::make_shared<ComVantorel_FerloMoveAction>();
        move->setParameter(platform::Value(ComVantorel_FerloFolder::folderWithPath(destination)));
        rule->setActions(platform::Array{platform::Value(move)});
        // Kept in the member because savedRules and isDeployed ask about this same folder later;
        // neither may be called before this step has succeeded.
        downloadsFolder_ = ComVantorel_FerloFolder::folderWithPath(downloads());
        ASSERT_TRUE(downloadsFolder_);
        ASSERT_TRUE(ComVantorel_FerloCommon::writeSourceFolders(platform::Array{platform::Value(downloadsFolder_)}));
        const auto set = ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(downloadsFolder_);
        set->setRules(platform::Array{platform::Value(rule)});
        set->setRuleActive(rule, true);
        // Marked after the last change to the set and before the flush, so that the flush finds
        // the finished rule with its active state.
        set->dirty();
        ASSERT_TRUE(ComVantorel_FerloRuleSet::flushRuleSets());
        ComVantorel_FerloRuleSet::deleteAllRules();
        // The baseline is read back from the file, not archived from `rule`, so both sides of the
        // comparison at the end of the trial have been through the same writing and reading. Empty
        // bytes mean the rule did not reach the file, and the trial stops here.
        deepRuleBytes_ = deepRuleBytesInFile();
        ASSERT_FALSE(deepRuleBytes_.isEmpty());
    }
    const QByteArray& deepRuleBytes() const { return deepRuleBytes_; }

    // The rules file's rules, read as the worker reads them.
    std::vector<ComVantorel_FerloRulePtr> savedRules() const
    {
        platform::Error error;
        const auto set = ComVantorel_FerloRuleSet::readRuleSetForFolder(downloadsFolder_, &error);
        // A file that cannot be read gives an empty list and no failure, so callers can poll this
        // while the file is still being written.
        return set ? set->ruleList() : std::vector<ComVantorel_FerloRulePtr>{};
    }
    QStringList savedRuleNames() const
    {
        QStringList names;
        for (const auto& rule : savedRules())
            names.append(rule->name());
        return names;
    }
    // The deep rule as the rules file holds it, archived on its own.
    QByteArray deepRuleBytesInFile() const
    {
        // Archiving one rule and not the whole set keeps the bytes comparable after the trial has
        // added rules of its own. Empty when no rule has the name.
        for (const auto& rule : savedRules()) {
            if (rule->name() != deepRuleName)
                continue;
            platform::Error error;
            return platform::KeyedArchiver::archivedData(platform::Value(platform::ObjectPtr(rule)), &error);
        }
        return {};
    }
    bool isDeployed() const
    {
        const platform::Value ids = pref().domain().value(ComVantorel_FerloPref::deployedFolderIDsKey);
        // A key that was never written is not an array and counts as not deployed, which lets a
        // trial poll this from the start.
        return ids.isArray() && ids.toArray().contains(platform::Value(downloadsFolder_->identifier()));
    }

    // ---- the window and the sheet

    void openWindowForInput()
    {
        // The order matters: the rule controller is looked up inside the pane, so the schema is
        // set once the window is open, and the welcome is answered before the window takes the
        // focus, so that later keys do not go to the alert. The last wait lets callers read the
        // rule list straight away, as it belongs to the current folder.
        openWindow();
        rules().setSchema(vocabulary());
        ASSERT_NO_FATAL_FAILURE(declineWelcome(QStringLiteral("00")));
        ASSERT_TRUE(RealInput::focusWindow(window()));
        ASSERT_TRUE(waitUntil([&] { return tab().folders().currentFolder() != nullptr; }));
    }

    // The first run's welcome, answered "No" with a click, and its
    // follow-up closed with OK; both shot as `shot`-welcome and -follow-up.
    void declineWelcome(const QString& shot)
    {
        ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; })) << "no welcome";
        ASSERT_EQ(alert()->text(), QStringLiteral("Welcome to Ferlo"));
        shoot(alert(), shot + QStringLiteral("-welcome"));
        ASSERT_NO_FATAL_FAILURE(clickAlertButtonWithPointer(QStringLiteral("No")));
        // Waits for the text and not just for an alert: right after the click there may be none,
        // or still the welcome itself.
        ASSERT_TRUE(waitUntil([&] { return alert() && alert()->text() == QLatin1String("Rules Not Loaded"); }));
        shoot(alert(), shot + QStringLiteral("-follow-up"));
        ASSERT_NO_FATAL_FAILURE(clickAlertButtonWithPointer(QStringLiteral("OK")));
    }
    void clickAlertButtonWithPointer(const QString& title)
    {
        // Closing the box may delete it, so it is held by a QPointer, and the last wait takes a
        // null pointer as closed.
        QPointer<QMessageBox> box = alert();
        ASSERT_TRUE(box);
        QAbstractButton* found = nullptr;
        for (QAbstractButton* button : box->buttons())
            if (button->text() == title)
                found = button;
        ASSERT_TRUE(found) << title.toStdString();
        // A click sent before the X server shows the window would land on whatever lies beneath
        // it.
        ASSERT_TRUE(RealInput::waitFor([&] { return box->windowHandle() && box->windowHandle()->isExposed(); }));
        ASSERT_TRUE(RealInput::click(found));
        ASSERT_TRUE(RealInput::waitFor([&] { return !box || !box->isVisible(); }));
    }

    ComVantorel_FerloFoldersTab& tab() const { return foldersTab(); }
    ComVantorel_FerloRuleController& rules() const
    {
        // Looked up on each call and used without a null check, so the pane must exist by the time
        // anything here asks for the rules or the sheet.
        return pref().findChild<ComVantorel_FerloPaneFolderLists*>()->pane().ruleController();
    }
    ComVantorel_FerloRuleSheet* sheet() const { return rules().ruleSheet(); }

    QStringList ruleNames() const
    {
        QStringList names;
        QAbstractItemModel* model = tab().ruleView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row, 0).data().toString());
        return names;
    }

    // Fails if no row has the name; with duplicates the first is clicked. Nothing scrolls, so the
    // row has to be in view.
    void selectRuleRow(const QString& name)
    {
        QListView* view = tab().ruleView();
        const int row = int(ruleNames().indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        // visualRect is in viewport coordinates, hence the viewport as the base. The click lands
        // three quarters of the way across: in a row from x 0 to 199 the centre is 99, and 50 more
        // gives 149.
        ASSERT_TRUE(RealInput::click(RealInput::screenPoint(view->viewport(), rect.center() + QPoint(rect.width() / 4, 0))));
        ASSERT_TRUE(RealInput::waitFor([&] { return tab().rules().selectedRows() == QList<int>{row}; }));
    }

    // "+" under the rules, and the rule's name typed over the one it comes with.
    void openNewRule(const QString& name)
    {
        ASSERT_TRUE(RealInput::focusWindow(window()));
        ASSERT_TRUE(RealInput::click(tab().addRuleButton()));
        ASSERT_TRUE(RealInput::waitFor([&] { return sheet() && sheet()->isVisible(); })) << "no rule editor opened";
        ASSERT_TRUE(RealInput::focusWindow(sheet()));
        ASSERT_TRUE(RealInput::click(sheet()->nameField()));
        ASSERT_TRUE(RealInput::waitFor([&] { return sheet()->nameField()->hasFocus(); }));
        // Selects the name the new rule comes with, so that the first typed key replaces it;
        // without this the wait for exactly `name` below would fail.
        ASSERT_TRUE(RealInput::key(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(RealInput::type(name, 40));
        ASSERT_TRUE(RealInput::waitFor([&] { return sheet()->nameField()->text() == name; }))
            << sheet()->nameField()->text().toStdString();
    }

    // The cast is unchecked, so `view` must be one of the sheet's two lists of rule rows. A null
    // item stays null, and conditionContent and actionContent pass it on.
    Row* row(const platform::ui::TiledView* view, int index) const
    {
        return static_cast<Row*>(view->itemAtIndex(index));
    }
    // Searches the row afresh on each call, because a choice in a pop-up may rebuild the row's
    // widgets; keep the index, not the pointer, across a choice. Null if the row has no content of
    // this type.
    ComVantorel_FerloSimpleRowContent* conditionContent(int index) const
    {
        Row* found = row(sheet()->conditionView(), index);
        return found ? found->rowView()->findChild<ComVantorel_FerloSimpleRowContent*>() : nullptr;
    }
    ComVantorel_FerloActionRowContent* actionContent(int index) const
    {
        Row* found = row(sheet()->actionView(), index);
        return found ? found->actionContent() : nullptr;
    }
    // Opens the pop-up `popUp()` gives with a click, types the start of
    // `item` into its list and takes it with Return, as a keyboard user
    // picks from a long list; the pop-up may be made anew by the choice.
    void choose(const std::function<QComboBox*()>& popUp, const QString& item)
    {
        QPointer<QComboBox> box = popUp();
        ASSERT_TRUE(box);
        ASSERT_TRUE(RealInput::click(box));
        ASSERT_TRUE(RealInput::waitFor([&] { return box && box->view()->isVisible(); })) << item.toStdString();
        // A Qt item view joins keys typed in quick succession into one search and starts over
        // after a pause, so the 60 ms between keys must stay well below that pause.
        ASSERT_TRUE(RealInput::type(item, 60));
        ASSERT_TRUE(RealInput::key(QStringLiteral("Return")));
        // Asks `popUp` again and does not use `box`, which may be gone by now. Only the start of
        // the text is compared, so `item` may be shortened, but it must be a beginning that no
        // other entry shares.
        ASSERT_TRUE(RealInput::waitFor([&] {
            QComboBox* now = popUp();
            return now && !now->view()->isVisible() && now->currentText().startsWith(item);
        })) << "wanted " << item.toStdString() << ", the pop-up shows "
            << (popUp() ? popUp()->currentText().toStdString() : std::string("nothing")) << " of "
            << itemTexts(popUp()).toStdString();
    }

    // "Other…" in the folder pop-up, and `path` typed into the folder panel
    // it opens. The panel runs a loop of its own until it is answered, so
    // it is answered from a timer that runs in that loop. Answers the
    // folder the panel opened in.
    QString chooseOtherFolder(const std::function<QComboBox*()>& popUp, const QString& path)
    {
        QString startedIn;
        bool answered = false;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QFileDialog* panel = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                    panel = dialog;
            if (answered || !panel || !panel->windowHandle() || !panel->windowHandle()->isExposed())
                return;
            // Set, and the timer stopped, before any input is sent: the helpers below may let
            // events run, and another tick would then type the path a second time.
            answered = true;
            poll.stop();
            // Read before the path is typed, since typing and accepting it can move the panel to
            // another folder.
            startedIn = panel->directory().absolutePath();
            EXPECT_TRUE(RealInput::focusWindow(panel));
            shoot(panel, QStringLiteral("01-other-folder-panel"));
            EXPECT_TRUE(RealInput::type(path, 20));
            // A first Return may only close the completion list.
            EXPECT_TRUE(RealInput::key(QStringLiteral("Return")));
            const QPointer<QFileDialog> open = panel;
            QCompleter* completer = panel->findChild<QCompleter*>();
            // The first Return either accepted the panel or only closed the completion list.
            // `open` is tested first because the completer belongs to the panel and goes with it.
            // A second Return is sent only if the panel is still up; otherwise it would reach the
            // sheet behind.
            RealInput::waitFor([&] { return !open || !open->isVisible() || !completer || !completer->popup()->isVisible(); });
            if (open && open->isVisible()) {
                EXPECT_TRUE(RealInput::key(QStringLiteral("Return")));
            }
        });
        poll.start();
        // ASSERT macros return without a value, so they need a void function, and this one returns
        // a string; the lambda called on the spot provides it. A failure leaves only the lambda,
        // so the caller has to check HasFatalFailure() afterwards.
        [&] {
            QPointer<QComboBox> box = popUp();
            ASSERT_TRUE(box);
            ASSERT_TRUE(RealInput::click(box));
            ASSERT_TRUE(RealInput::waitFor([&] { return box && box->view()->isVisible(); }));
            ASSERT_TRUE(RealInput::type(QStringLiteral("Other"), 60));
            ASSERT_TRUE(RealInput::key(QStringLiteral("Return")));
            // The pop-up shows a folder by its last component: a path ending in Documents/Papers
            // is awaited as "Papers". A path with a trailing slash would give an empty name here.
            const QString name = QFileInfo(path).fileName();
            ASSERT_TRUE(RealInput::waitFor([&] { return answered && popUp() && popUp()->currentText() == name; }))
                << "answered " << answered << ", the pop-up shows " << (popUp() ? popUp()->currentText().toStdString() : "");
        }();
        return startedIn;
    }

    // Takes null and gives an empty string, so failure messages can be put together even when the
    // pop-up has vanished.
    static QString itemTexts(const QComboBox* popUp)
    {
        QStringList texts;
        for (int i = 0; popUp && i < popUp->count(); ++i)
            texts.append(popUp->itemText(i));
        return texts.join(QStringLiteral(" | "));
    }

    // Name starts with `word`, typed into the value field.
    void chooseStartsWith(const QString& word)
    {
        // Works on the first condition only and relies on a new rule starting with Name there. The
        // value field is fetched after the operator is chosen, because that choice may replace it.
        ASSERT_EQ(conditionContent(0)->attributePopUp()->currentText(), QStringLiteral("Name"));
        ASSERT_NO_FATAL_FAILURE(choose([&] { return conditionContent(0)->operatorPopUp(); }, QStringLiteral("starts with")));
        QLineEdit* field = conditionContent(0)->valueArea()->stringField();
        ASSERT_TRUE(field && RealInput::waitFor([&] { return field->isVisible(); }));
        ASSERT_TRUE(RealInput::click(field));
        ASSERT_TRUE(RealInput::waitFor([&] { return field->hasFocus(); }));
        ASSERT_TRUE(RealInput::type(word, 60));
        ASSERT_TRUE(RealInput::waitFor([&] { return field->text() == word; })) << field->text().toStdString();
    }

    // Compares the label as displayed and returns the first match, or null if the palette has
    // none; the field stays the palette's.
    static ComVantorel_FerloTokenField* paletteToken(const ComVantorel_FerloFilenamePatternEditorController& editor,
                                                     const QString& label)
    {
        const ComVantorel_FerloTokenPalette* palette = editor.dragTokenBox();
        for (qsizetype i = 0; i < palette->count(); ++i)
            if (palette->field(i)->displayText() == label)
                return palette->field(i);
        return nullptr;
    }

    // A pattern in words: strings as they stand, tokens as <name>.
    static QString describePattern(const platform::Array& elements)
    {
        QString text;
        for (const platform::Value& element : elements) {
            // An element that is not a format token gives null here and is taken as literal text:
            // the tokens name and extension with "-" between them read "<name>-<extension>".
            const auto token = element.as<ComVantorel_FerloFormatToken>();
            text += token ? QStringLiteral("<%1>").arg(token->name()) : element.toString();
        }
        return text;
    }

    // OK with a click; the sheet closes without a question.
    void pressOk()
    {
        ASSERT_TRUE(RealInput::click(sheet()->okButton()));
        // Waits for either outcome, so that a question fails the trial at once, with its picture
        // and text, and not by running out of time.
        ASSERT_TRUE(RealInput::waitFor([&] { return !rules().sheet() || alert(); }));
        if (QMessageBox* box = alert()) {
            shoot(box, QStringLiteral("alert-") + QString::number(++alerts_));
            FAIL() << "OK asked: " << box->text().toStdString() << " " << box->informativeText().toStdString();
        }
        ASSERT_TRUE(RealInput::focusWindow(window()));
    }

    // ---- what a screen reader hears

    bool startReader()
    {
        // EXPECT and a returned result, here and in readTree, because fatal assertions do not
        // compile in functions that return a value; callers assert on the result themselves.
        const bool started = reader_.start();
        EXPECT_TRUE(started) << reader_.errorString().toStdString();
        return started;
    }
    std::optional<ferlotest::AccessibleNode> readTree()
    {
        // A snapshot: later changes in the window do not show in it, so each step reads a new tree
        // after its last input.
        std::optional<ferlotest::AccessibleNode> tree = reader_.readOwnApplication();
        EXPECT_TRUE(tree) << reader_.errorString().toStdString();
        return tree;
    }
    static const ferlotest::AccessibleNode* findNode(const ferlotest::AccessibleNode& tree,
                                                     const std::function<bool(const ferlotest::AccessibleNode&)>& matches)
    {
        // The node found lies inside `tree`, so the tree has to outlive the pointer.
        return tree.find(matches);
    }
    static QString comboNames(const ferlotest::AccessibleNode& tree)
    {
        QStringList names;
        for (const ferlotest::AccessibleNode* node : tree.all())
            if (node->roleName == QLatin1String("combo box"))
                names.append(node->name);
        return names.join(QLatin1Char('\n'));
    }
    static QString descriptions(const ferlotest::AccessibleNode& tree)
    {
        QStringList texts;
        for (const ferlotest::AccessibleNode* node : tree.all())
            if (!node->description.isEmpty())
                texts.append(node->roleName + QStringLiteral(": ") + node->name + QStringLiteral(" / ") + node->description);
        return texts.join(QLatin1Char('\n'));
    }
    // Every pop-up of the sheet that carries a name is heard by it, on the screen.
    void expectPopUpsHeard(const ferlotest::AccessibleNode& tree) const
    {
        for (QComboBox* popUp : sheet()->findChildren<QComboBox*>()) {
            // isVisibleTo leaves out pop-ups hidden inside the sheet, such as value fields of
            // another kind. Pop-ups without an accessible name are passed over, not failed.
            if (!popUp->isVisibleTo(sheet()) || popUp->accessibleName().isEmpty())
                continue;
            EXPECT_TRUE(findNode(tree, [&](const ferlotest::AccessibleNode& n) {
                return n.roleName == QLatin1String("combo box") && n.name == popUp->accessibleName()
                    && n.extents.isValid() && n.extents.width() > 0;
            })) << "no combo box on the screen named " << popUp->accessibleName().toStdString() << "\n"
                << comboNames(tree).toStdString();
        }
    }

    // ---- pictures and files

    // `widget`'s window as the X server shows it, popovers and all.
    static void shoot(QWidget* widget, const QString& name)
    {
        // Several turns, because handling one event can post further layout and paint events; the
        // picture is taken from the screen and would otherwise show an older state.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        const QString folder = ferlotest::screensFolder() + QStringLiteral("/newuser");
        QDir().mkpath(folder);
        QWidget* window = widget->window();
        EXPECT_TRUE(window->screen()->grabWindow(window->winId()).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG"))
            << name.toStdString();
    }

    static QStringList entries(const QString& folder)
    {
        // Folders and hidden files are left out, and the order by name lets callers compare with a
        // fixed list.
        return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }
    static bool writeFile(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    }
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        // A file that is missing and one that is empty both give an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The tags file managers show: the "user.xdg.tags" attribute.
    static QByteArray tagsOf(const QString& path)
    {
        char buffer[1024];
        // The value comes without a closing null byte, so the returned size sets the length. A
        // missing file, a missing attribute and a value over 1024 bytes all return a negative size
        // and read as no tags.
        const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), "user.xdg.tags", buffer, sizeof buffer);
        return size < 0 ? QByteArray() : QByteArray(buffer, int(size));
    }
    // The notes renamed with the date they were added in front, this
    // year's (a run across New Year's Eve may see the next).
    QString datedNotes() const
    {
        const QStringList years{QString::number(QDate::currentDate().year()),
                                QString::number(QDate::currentDate().year() + 1)};
        for (const QString& name : entries(downloads()))
            for (const QString& year : years)
                if (name.endsWith(QLatin1String("notes.txt")) && name != QLatin1String("notes.txt") && name.contains(year))
                    return name;
        return {};
    }

private:
    ferlotest::AccessibilityTree reader_;
    ComVantorel_FerloFolder::Ptr downloadsFolder_;
    QByteArray deepRuleBytes_;
    // Numbers the pictures of unexpected alerts, so that a second one in the same trial does not
    // overwrite the first.
    int alerts_ = 0;
};

} // namespace endtoend
