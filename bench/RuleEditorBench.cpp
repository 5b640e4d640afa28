// How long the rule editor sheet takes to open on a large rule: 200
// conditions in groups nested three deep, each a row with its widget, and
// the sheet laid out and shown, then cancelled. The baseline builds as many
// plain widget rows (a widget with a horizontal layout, a combo box and a
// line edit) in one window and shows it: what any list of 200 editable rows
// costs in Qt. Goal: within 3x of it (and under 300 ms). Also how long the
// popovers take to appear from a click (below).

#include "BaselineRatio.h"
#include "model/actions/Action.h"
#include "model/actions/Registration.h"
#include "model/rules/CompoundPredicate.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/Registration.h"
#include "model/rules/Rule.h"
#include "model/rules/RuleSchema.h"
#include "model/files/Folder.h"
#include "pane/editor/RuleController.h"
#include "pane/editor/RuleRowController.h"
#include "pane/editor/RuleSheet.h"
#include "pane/common/pickers/PickerContext.h"
#include "pane/common/pickers/SpotlightKindPicker.h"
#include "pane/common/rowbase/RuleRowView.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/ConditionValueArea.h"
#include "pane/editor/rowviews/SimpleRowContent.h"
#include "pane/tokens/FilenamePatternEditorController.h"
#include "model/tokens/FilenameFormatToken.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TiledView.h"
#include "platform/ui/MotionSetting.h"
#include "platform/ui/ScriptedAlertService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using Group = ComVantorel_FerloCompoundPredicate;
constexpr int rowCount = 200;

void ensureApplication()
{
    if (QApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "ferlo_bench_RuleEditor";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    ferloRegisterRuleClasses();
    ferloRegisterActionClasses();
    // The sheet copies rules through their archive, as the application does.
    ComVantorel_FerloRule::registerClasses();
}

const ComVantorel_FerloRuleSchema& schema()
{
    static const ComVantorel_FerloRuleSchema vocabulary{QStringLiteral(FERLO_VOCABULARY_PATH)};
    return vocabulary;
}

platform::PredicatePtr nameContains(int index)
{
    const auto op = schema().operatorForKey(QStringLiteral("string contains"));
    return ferloPredicateWithAttribute(platform::Value(QStringLiteral("name")), *op,
                                       platform::Value(QStringLiteral("part %1").arg(index)));
}

// 200 rows: top-level "any" groups each holding a condition and an "all"
// group, which holds a condition and a "none" group of two conditions
// (7 rows a block), filled up with plain conditions.
ComVantorel_FerloRulePtr largeRule()
{
    platform::Array criteria;
    int rows = 0;
    while (rows + 7 <= rowCount) {
        const auto none = platform::CompoundPredicate::notPredicateWithSubpredicate(
            Group::make(Group::Or, Group::file, {nameContains(rows), nameContains(rows + 1)}));
        const auto all = Group::make(Group::And, Group::file, {nameContains(rows + 2), none});
        criteria.append(platform::Value(Group::make(Group::Or, Group::file, {nameContains(rows + 3), all})));
        rows += 7;
    }
    for (; rows < rowCount; ++rows)
        criteria.append(platform::Value(nameContains(rows)));
    auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Large"));
    rule->setCriteria(criteria);
    const auto color = ComVantorel_FerloAction::actionClassWithName(QStringLiteral("color"));
    auto action = color->make();
    action->setParameter(2);
    rule->setActions(platform::Array{platform::Value(platform::ObjectPtr(action))});
    return rule;
}

void BM_OpenRuleSheetOn200NestedConditions(benchmark::State& state)
{
    ensureApplication();
    QWidget window;
    window.resize(900, 700);
    window.show();
    platform::ui::MotionSetting still;
    still.setReduced(true);
    platform::ui::ScriptedAlertService alerts;
    ComVantorel_FerloRuleController editor;
    editor.setSchema(schema());
    editor.setAlertService(&alerts);
    editor.setMotionSetting(&still);
    const ComVantorel_FerloRulePtr rule = largeRule();
    for (auto _ : state) {
        editor.runForWindow(&window, nullptr, rule, {});
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(editor.sheet()->height());
        editor.cancelRuleSheet();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_OpenRuleSheetOn200NestedConditions)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PlainWidgetRows(benchmark::State& state)
{
    ensureApplication();
    for (auto _ : state) {
        auto* window = new QWidget;
        auto* list = new QVBoxLayout(window);
        for (int index = 0; index < rowCount; ++index) {
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            auto* attribute = new QComboBox;
            attribute->addItems({QStringLiteral("Name"), QStringLiteral("Extension"), QStringLiteral("Date Added")});
            layout->addWidget(attribute);
            layout->addWidget(new QLineEdit(QStringLiteral("part %1").arg(index)));
            list->addWidget(row);
        }
        window->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window->height());
        delete window;
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PlainWidgetRows)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---- Popovers appearing: from the click until the popover is shown, that
// is mapped, its content painted and the keyboard inside it (usable); a
// fade in may still run. Beside it, a plain QWidget of like content shown
// in a window until drawn. Goal: under 100 ms on a quiet machine (a user
// waiting on a popover notices more); the ratio to the plain widget is
// printed for what it tells. Popovers fade as the desktop's motion setting
// leaves them. Each closing (and its fade out) is left out of the time and
// takes longer than an opening, hence the short minimum time.

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Turns the event loop, waiting for events, until `done` holds.
template <typename Done>
void runUntil(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Waits until `popover()` is shown: open, visible, its content painted
// since `counter` was read as `before`, and the focus inside it.
template <typename Find>
void runUntilShown(Find popover, PaintCounter& counter)
{
    QPointer<QWidget> watched;
    int before = 0;
    runUntil([&] {
        platform::ui::Popover* shown = popover();
        if (!shown || !shown->isOpen() || !shown->content())
            return false;
        if (watched != shown->content()) {
            watched = shown->content();
            watched->installEventFilter(&counter);
            before = counter.paints;
            shown->content()->update();
            return false;
        }
        QWidget* focus = QApplication::focusWidget();
        return shown->isVisible() && counter.paints > before && (focus == shown || shown->isAncestorOf(focus));
    });
}

// A click as the X server hands it over: press and release at the middle of `widget`.
void click(QWidget* widget)
{
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// The sheet on a one-condition rule with `action`, in a shown window.
struct OpenSheet {
    QWidget window;
    platform::ui::ScriptedAlertService alerts;
    ComVantorel_FerloRuleController editor;

    OpenSheet(const platform::PredicatePtr& condition, const std::shared_ptr<ComVantorel_FerloAction>& action)
    {
        window.resize(900, 700);
        window.show();
        editor.setSchema(schema());
        editor.setAlertService(&alerts);
        auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Bench"));
        rule->setCriteria(platform::Array{platform::Value(condition)});
        rule->setActions(platform::Array{platform::Value(platform::ObjectPtr(action))});
        editor.runForWindow(&window, nullptr, rule, {});
        QCoreApplication::processEvents();
    }
    ~OpenSheet()
    {
        editor.cancelRuleSheet();
        QCoreApplication::processEvents();
    }
    ComVantorel_FerloRuleRowController* actionRow() const
    {
        return static_cast<ComVantorel_FerloRuleRowController*>(editor.ruleSheet()->actionView()->itemAtIndex(0));
    }
    ComVantorel_FerloRuleRowController* conditionRow() const
    {
        return static_cast<ComVantorel_FerloRuleRowController*>(editor.ruleSheet()->conditionView()->itemAtIndex(0));
    }
};

std::shared_ptr<ComVantorel_FerloAction> actionNamed(const QString& name, const platform::Value& parameter)
{
    auto action = ComVantorel_FerloAction::actionClassWithName(name)->make();
    action->setParameter(parameter);
    return action;
}

// `opaque`: until its fade in has ended as well.
void openMoveOptionsPopover(benchmark::State& state, bool opaque)
{
    ensureApplication();
    OpenSheet open(nameContains(0),
                   actionNamed(QStringLiteral("move"), platform::Value(platform::ObjectPtr(
                                                           ComVantorel_FerloFolder::folderWithPath(QDir::tempPath())))));
    ComVantorel_FerloRuleRowController* row = open.actionRow();
    PaintCounter counter;
    for (auto _ : state) {
        click(row->rowView()->optionsButton());
        runUntilShown([&] { return row->optionsPopover(); }, counter);
        if (opaque)
            runUntil([&] { return !row->optionsPopover()->graphicsEffect(); });
        state.PauseTiming();
        row->hideOptions();
        runUntil([&] { return !row->optionsPopover()->isVisible(); });
        state.ResumeTiming();
    }
}
void BM_OpenMoveOptionsPopover(benchmark::State& state) { openMoveOptionsPopover(state, false); }
BENCHMARK(BM_OpenMoveOptionsPopover)->Unit(benchmark::kMillisecond)->MinTime(0.3);
void BM_OpenMoveOptionsPopoverFadedIn(benchmark::State& state) { openMoveOptionsPopover(state, true); }
BENCHMARK(BM_OpenMoveOptionsPopoverFadedIn)->Unit(benchmark::kMillisecond)->MinTime(0.3);

void BM_OpenRenamePatternEditor(benchmark::State& state)
{
    ensureApplication();
    platform::Array pattern;
    for (const char* name : {"name", "extension"})
        pattern.append(platform::Value(platform::ObjectPtr(ComVantorel_FerloFilenameFormatToken::tokenWithName(QLatin1String(name)))));
    OpenSheet open(nameContains(0), actionNamed(QStringLiteral("rename"), platform::Value(pattern)));
    ComVantorel_FerloActionValueArea& area = *open.actionRow()->actionContent()->valueArea();
    PaintCounter counter;
    for (auto _ : state) {
        click(area.patternField()->viewport());
        runUntilShown([&] { return area.patternEditor() ? area.patternEditor()->popover() : nullptr; }, counter);
        state.PauseTiming();
        area.patternEditor()->doneButton()->click();
        runUntil([&] { return !area.patternEditor()->popover()->isVisible(); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenRenamePatternEditor)->Unit(benchmark::kMillisecond)->MinTime(0.3);

void BM_OpenKindPicker(benchmark::State& state)
{
    ensureApplication();
    const auto op = schema().operatorForKey(QStringLiteral("kind is"));
    OpenSheet open(ferloPredicateWithAttribute(platform::Value(QStringLiteral("typeObject")), *op,
                                               platform::Value(QStringLiteral("com.adobe.pdf"))),
                   actionNamed(QStringLiteral("color"), platform::Value(2)));
    auto* content = open.conditionRow()->rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
    QComboBox* popUp = content->valueArea()->kindPopUp();
    int other = -1;
    for (int i = 0; i < popUp->count(); ++i)
        if (popUp->itemText(i).startsWith(QStringLiteral("Other")))
            other = i;
    ComVantorel_FerloSpotlightKindPicker* picker = open.editor.pickers().kindPicker;
    PaintCounter counter;
    for (auto _ : state) {
        // What a click on the pop-up's item hands over.
        emit popUp->activated(other);
        runUntilShown([&] { return picker->popover(); }, counter);
        state.PauseTiming();
        // The list arrives from its thread; later openings find it cached.
        runUntil([&] { return !picker->isLoading(); });
        picker->close();
        runUntil([&] { return !picker->popover()->isVisible(); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenKindPicker)->Unit(benchmark::kMillisecond)->MinTime(0.3);

void BM_ShowPlainWidget(benchmark::State& state)
{
    ensureApplication();
    QWidget window;
    window.resize(900, 700);
    window.show();
    auto* panel = new QWidget(&window);
    auto* layout = new QVBoxLayout(panel);
    auto* choice = new QComboBox;
    choice->addItems({QStringLiteral("Rename"), QStringLiteral("Replace"), QStringLiteral("Skip")});
    layout->addWidget(choice);
    for (const char* text : {"Throw away duplicates", "Keep folder structure"})
        layout->addWidget(new QCheckBox(QLatin1String(text)));
    panel->hide();
    PaintCounter counter;
    panel->installEventFilter(&counter);
    for (auto _ : state) {
        const int before = counter.paints;
        panel->show();
        runUntil([&] { return counter.paints > before; });
        state.PauseTiming();
        panel->hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShowPlainWidget)->Unit(benchmark::kMillisecond)->MinTime(0.3);

[[maybe_unused]] const bool ratios
    = ferloCompareWithBaseline("BM_OpenRuleSheetOn200NestedConditions", "BM_PlainWidgetRows", 3.0)
   && ferloCompareWithBaseline("BM_OpenMoveOptionsPopover", "BM_ShowPlainWidget", ferloNoGoal)
   && ferloCompareWithBaseline("BM_OpenMoveOptionsPopoverFadedIn", "BM_ShowPlainWidget", ferloNoGoal)
   && ferloCompareWithBaseline("BM_OpenRenamePatternEditor", "BM_ShowPlainWidget", ferloNoGoal)
   && ferloCompareWithBaseline("BM_OpenKindPicker", "BM_ShowPlainWidget", ferloNoGoal);

} // namespace
