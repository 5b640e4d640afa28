// How long the rule editor sheet takes to open on a large rule: 200
// conditions in groups nested three deep, each a row with its widget, and
// the sheet laid out and shown, then cancelled. The baseline builds as many
// plain widget rows (a widget with a horizontal layout, a combo box and a
// line edit) in one window and shows it: what any list of 200 editable rows
// costs in Qt. Goal: within 3x of it (and under 300 ms). Also how long a
// row's options popover takes to appear (below).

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

// ---- Popovers appearing: the options popover of a move row, from its
// button until it shows fully (its fade in done, as the desktop's motion
// setting leaves it) and is drawn; beside it, a plain QWidget of like
// content shown in a window until drawn. Goal: under 100 ms on a quiet
// machine (a user waiting on a popover notices more); the ratio to the
// plain widget is printed for what it tells.

// Counts the paint events of the widget it watches.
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

void BM_OpenMoveOptionsPopover(benchmark::State& state)
{
    ensureApplication();
    QWidget window;
    window.resize(900, 700);
    window.show();
    platform::ui::ScriptedAlertService alerts;
    ComVantorel_FerloRuleController editor;
    editor.setSchema(schema());
    editor.setAlertService(&alerts);
    auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Move"));
    rule->setCriteria(platform::Array{platform::Value(nameContains(0))});
    auto move = ComVantorel_FerloAction::actionClassWithName(QStringLiteral("move"))->make();
    move->setParameter(platform::Value(platform::ObjectPtr(ComVantorel_FerloFolder::folderWithPath(QDir::tempPath()))));
    rule->setActions(platform::Array{platform::Value(platform::ObjectPtr(move))});
    editor.runForWindow(&window, nullptr, rule, {});
    auto* row = static_cast<ComVantorel_FerloRuleRowController*>(editor.ruleSheet()->actionView()->itemAtIndex(0));
    PaintCounter counter;
    for (auto _ : state) {
        row->showOptions();
        platform::ui::Popover* popover = row->optionsPopover();
        popover->installEventFilter(&counter);
        const int before = counter.paints;
        runUntil([&] { return popover->isOpen() && !popover->graphicsEffect() && counter.paints > before; });
        state.PauseTiming();
        row->hideOptions();
        runUntil([&] { return !popover->isVisible(); });
        state.ResumeTiming();
    }
    editor.cancelRuleSheet();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_OpenMoveOptionsPopover)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
BENCHMARK(BM_ShowPlainWidget)->Unit(benchmark::kMillisecond)->MinTime(2.0);

[[maybe_unused]] const bool ratios
    = ferloCompareWithBaseline("BM_OpenRuleSheetOn200NestedConditions", "BM_PlainWidgetRows", 3.0)
   && ferloCompareWithBaseline("BM_OpenMoveOptionsPopover", "BM_ShowPlainWidget", ferloNoGoal);

} // namespace
