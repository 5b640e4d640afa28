// The file info panel on real widgets (offscreen) over real files: a rule
// chosen during a load shows only its own rows, closing stops the size
// being measured, and the panel is used with the keyboard alone.

#include "FileInfoTestSupport.h"

#include "model/files/FileSizeProxy.h"
#include "pane/preview/FileInfoController.h"
#include "pane/preview/FileInfoTableModel.h"
#include "pane/preview/FileInfoTableView.h"
#include "tests/support/widgets/FocusChain.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <thread>

using namespace fileinfotest;
using Tint = ComVantorel_FerloFileInfoTint;
using Controller = ComVantorel_FerloFileInfoController;

namespace {

// Waits on the loading thread until released (or a bound passes).
struct Gate {
    std::atomic_bool released{false};
    std::atomic_int waiting{0};

    void pass()
    {
        ++waiting;
        for (int i = 0; i < 1000 && !released.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
};

// A window with the button the panel opens on.
struct Anchor {
    Anchor()
    {
        auto* layout = new QVBoxLayout(&window);
        button = new QPushButton(QStringLiteral("Info"), &window);
        layout->addWidget(button);
        layout->addStretch();
        window.resize(640, 520);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
    QPushButton* button;
};

Tint tintOf(const Controller& controller, const QString& attribute)
{
    for (const ComVantorel_FerloFileInfoRow& row : controller.model()->rows())
        if (row.attribute == attribute)
            return row.tint;
    ADD_FAILURE() << "no row " << attribute.toStdString();
    return Tint::None;
}

} // namespace

// While the first rule's rows wait on a slow attribute, another rule is
// chosen: only the second rule's rows show, each attribute once.
TEST(FileInfoControllerTest, ARuleChosenMidLoadShowsOnlyItsOwnRows)
{
    FileFixture fixture;
    auto gate = std::make_shared<Gate>();
    Loader::Source slow = source({{QStringLiteral("kind"), QStringLiteral("Kind")},
                                  {QStringLiteral("name"), QStringLiteral("Name")},
                                  {QStringLiteral("extension"), QStringLiteral("Extension")}});
    const auto read = slow.value;
    slow.value = [gate, read](ComVantorel_FerloFileData& file, const QString& key) {
        if (key == QStringLiteral("kind"))
            gate->pass();
        return read(file, key);
    };
    const auto rule = std::make_shared<FakeRule>();
    const QList<Controller::RecordPtr> records = {record(rule, fixture.file, {true, true, {"name"}, {}, {}}),
                                                  record(rule, fixture.file, {true, false, {}, {"extension"}, {}})};
    Anchor anchor;
    Controller controller(nullptr, slow);
    controller.showFileInfo(fixture.file, records, anchor.button);
    EXPECT_EQ(controller.currentMatchRecord(), records.at(0));
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return gate->waiting.load() == 1; }));

    QComboBox* rules = controller.panel()->rulePopUp();
    rules->setCurrentIndex(1);
    emit rules->activated(1);
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return gate->waiting.load() == 2; }));
    gate->released = true;
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !controller.isLoading(); }));
    QTest::qWait(50); // anything the first load still sent

    EXPECT_EQ(controller.currentMatchRecord(), records.at(1));
    QStringList attributes;
    for (const ComVantorel_FerloFileInfoRow& row : controller.model()->rows())
        attributes.append(row.attribute);
    EXPECT_EQ(attributes.count(QStringLiteral("name")), 1) << attributes.join(' ').toStdString();
    EXPECT_EQ(tintOf(controller, QStringLiteral("name")), Tint::None);
    EXPECT_EQ(tintOf(controller, QStringLiteral("extension")), Tint::Failed);
    EXPECT_EQ(controller.panel()->statusLabel()->text(),
              Controller::ruleStatusText(Controller::RuleStatus::NotMatched));
}

// Closing the panel stops the folder's size walk it started, and the
// controller's end waits for the walk's last steps: no thread of the panel
// outlives it (one still finishing while the controller, or at exit the
// application, went wrote into freed memory).
TEST(FileInfoControllerTest, ClosingStopsTheSizeComputation)
{
    FileFixture fixture;
    // What the walk holds; the walk must let go of it by the controller's end.
    struct Walk {
        std::atomic_bool measuring{false};
        std::atomic_bool stopped{false};
    };
    auto walk = std::make_shared<Walk>();
    const std::weak_ptr<Walk> held = walk;
    {
        Loader::Source sizing = source({{QStringLiteral("sizeObject"), QStringLiteral("Size")}});
        sizing.measureSize = [walk](const QString&, quint64, bool, const std::atomic_bool& stop,
                                    platform::Error* error) -> std::optional<quint64> {
            walk->measuring = true;
            // A walk looks at the flag between entries of a slow directory...
            while (!stop.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            walk->stopped = true;
            // ...and the entry it was reading still takes its time.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (error)
                *error = platform::posixError(ECANCELED, QStringLiteral("stopped"));
            return std::nullopt;
        };
        walk.reset();
        const auto rule = std::make_shared<FakeRule>();
        Anchor anchor;
        Controller controller(nullptr, sizing);
        sizing = Loader::Source();
        controller.showFileInfo(fixture.folder, {record(rule, fixture.folder, {true, true, {}, {}, {}})},
                                anchor.button);
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return held.lock()->measuring.load(); }));
        EXPECT_TRUE(controller.isOpen());
        controller.close();
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return held.lock()->stopped.load(); }));
        EXPECT_FALSE(controller.isOpen());
    }
    EXPECT_TRUE(held.expired()) << "a thread of the panel still runs after the controller went";
}

// A real folder's size replaces "Calculating…" in its own row.
TEST(FileInfoControllerTest, AFoldersSizeArrivesInItsRow)
{
    FileFixture fixture;
    const auto rule = std::make_shared<FakeRule>();
    Anchor anchor;
    Controller controller(nullptr, source());
    controller.showFileInfo(fixture.folder, {record(rule, fixture.folder, {true, true, {}, {}, {}})}, anchor.button);
    const auto sizeText = [&] {
        for (const ComVantorel_FerloFileInfoRow& row : controller.model()->rows())
            if (row.attribute == QStringLiteral("sizeObject"))
                return row.displayValue;
        return QString();
    };
    ASSERT_TRUE(ferlotest::processEventsUntil([&] {
        return !sizeText().isEmpty() && sizeText() != ComVantorel_FerloFileSizeProxy::calculatingText();
    }));
    EXPECT_EQ(sizeText(), ComVantorel_FerloFileSizeProxy::formattedSize(200));
}

// Open, move through the rows, copy a value and close, all by keyboard;
// every control of the panel is named and on the Tab chain.
TEST(FileInfoControllerTest, WorksFromTheKeyboard)
{
    FileFixture fixture;
    const auto rule = std::make_shared<FakeRule>();
    Anchor anchor;
    anchor.button->setFocus();
    Controller controller(nullptr, source());
    QObject::connect(anchor.button, &QPushButton::clicked, &controller, [&] {
        controller.showFileInfo(fixture.file, {record(rule, fixture.file, {true, true, {"name"}, {}, {}})},
                                anchor.button);
    });
    ferlotest::pressKey(Qt::Key_Space);
    ASSERT_TRUE(controller.isOpen());
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !controller.isLoading(); }));

    ComVantorel_FerloFileInfoTableView* table = controller.panel()->table();
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return table->hasFocus(); }));
    ferlotest::pressKey(Qt::Key_Down);
    ferlotest::pressKey(Qt::Key_Up);
    ASSERT_EQ(table->currentIndex().row(), 0);
    ferlotest::pressKey(Qt::Key_Down);
    EXPECT_EQ(table->currentIndex().row(), 1);
    EXPECT_EQ(table->currentIndex().siblingAtColumn(0).data().toString(), QStringLiteral("Extension"));
    ferlotest::pressKey(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("pdf"));

    const QSet<QWidget*> stops = ferlotest::visibleTabStops(controller.popover());
    EXPECT_EQ(stops.size(), 3); // rule, keep open, table
    ferlotest::expectNamedAndReached(stops, ferlotest::tabWalk(table, int(stops.size()) + 2));

    ferlotest::pressKey(Qt::Key_Escape);
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !controller.isOpen(); }));
    EXPECT_TRUE(ferlotest::processEventsUntil([&] { return anchor.button->hasFocus(); }));
}

// Opened for a path and one rule's record (as the folder preview does),
// then kept open: the panel moves into a tool window.
TEST(FileInfoControllerTest, KeptOpenItBecomesAToolWindow)
{
    FileFixture fixture;
    const auto rule = std::make_shared<FakeRule>();
    Anchor anchor;
    Controller controller(nullptr, source());
    controller.showFileInfo(fixture.file->path(), record(rule, nullptr, {true, true, {"name"}, {}, {}}), anchor.button);
    ASSERT_TRUE(controller.isOpen());
    controller.panel()->detachButton()->click();
    ASSERT_TRUE(controller.isDetached());
    EXPECT_TRUE(controller.toolWindow()->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(controller.isOpen());
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !controller.isLoading(); }));
    EXPECT_GT(controller.model()->rowCount(), 3);
    EXPECT_EQ(controller.model()->rows().at(0).displayValue, QStringLiteral("invoice 2026.pdf"));
    EXPECT_EQ(int(controller.model()->rows().at(0).tint), int(Tint::Matched));
    controller.close();
    EXPECT_FALSE(controller.isOpen());
}
