#include "pane/common/pickers/PickerTableView.h"
#include "pane/common/pickers/SpotlightAttributeController.h"
#include "pane/common/pickers/SpotlightKindPicker.h"

#include "platform/metadata/FileTypes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Controller = ComVantorel_FerloSpotlightAttributeController;
using PickerRow = ComVantorel_FerloPickerRow;
using Source = ComVantorel_FerloPickerListLoader::Source;

// Holds answers until the test releases them, so that it can act while a
// load surely still runs, however busy the machine is.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;

    void release()
    {
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
};

// Releases a gate when the test ends, also on a failed assertion, before
// the picker whose loading thread waits at it is destroyed.
struct ReleaseOnExit {
    std::shared_ptr<Gate> gate;
    ~ReleaseOnExit() { gate->release(); }
};

// A catalogue of `count` attributes "attr<i>" (every third without a
// display name), answering each after `delay`, counting the questions;
// with `holdAfter`, the answers after that many wait at `gate`.
struct FakeCatalogue {
    int count = 45;
    std::chrono::milliseconds delay{0};
    int holdAfter = -1;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<std::atomic_int> asked = std::make_shared<std::atomic_int>(0);

    Source source() const
    {
        return {[] { return QList<PickerRow>{{"size", "size", "The size", true}, {"Name", "Name", "The name", true}}; },
                [count = count] {
                    QStringList names;
                    for (int i = 0; i < count; ++i)
                        names.append(QStringLiteral("attr%1").arg(i, 3, 10, QLatin1Char('0')));
                    return names;
                },
                [delay = delay, asked = asked, holdAfter = holdAfter,
                 gate = gate](const QString& name) -> std::optional<PickerRow> {
                    if (++*asked > holdAfter && holdAfter >= 0)
                        gate->pass();
                    std::this_thread::sleep_for(delay);
                    if (name.right(3).toInt() % 3 == 2)
                        return std::nullopt;
                    return PickerRow{name, name.toUpper(), QStringLiteral("About ") + name, false};
                }};
    }
};

// A shown window with a small widget the popover opens on.
struct AnchorWindow : QWidget {
    AnchorWindow()
    {
        resize(600, 400);
        anchor->setGeometry(20, 20, 80, 24);
        show();
    }
    QWidget* anchor = new QWidget(this);
};

QStringList sortedTitles(const ComVantorel_FerloListPickerController& picker)
{
    QStringList titles;
    for (int row = 0; row < picker.proxy()->rowCount(); ++row)
        titles.append(picker.proxy()->index(row, 0).data().toString());
    return titles;
}

TEST(SpotlightAttributeControllerTest, TheListArrivesInBatchesAndIsCached)
{
    platform::ManualClock clock;
    auto cache = std::make_shared<Controller::Cache>(clock);
    FakeCatalogue catalogue;
    Controller picker(cache, catalogue.source());
    QSignalSpy changes(&picker, &ComVantorel_FerloListPickerController::listChanged);
    picker.initializeList();
    EXPECT_TRUE(picker.isLoading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker.isLoading(); }, ferlotest::generousWaitMs));
    EXPECT_GE(changes.count(), 3); // the first name at once, then every twenty
    EXPECT_EQ(picker.allRows().count(), 2 + 30);
    EXPECT_EQ(picker.allRows().first().key, QStringLiteral("size"));
    const QStringList titles = sortedTitles(picker);
    EXPECT_EQ(titles.mid(0, 3), (QStringList{"ATTR000", "ATTR001", "ATTR003"}));
    EXPECT_LT(titles.indexOf("Name"), titles.indexOf("size"));
    ASSERT_TRUE(cache->value(Controller::cacheKey));
    EXPECT_EQ(cache->value(Controller::cacheKey)->count(), 32);

    picker.proxy()->setSearchText(QStringLiteral("about attr04"));
    EXPECT_EQ(sortedTitles(picker), (QStringList{"ATTR040", "ATTR042", "ATTR043"}));
}

// A new controller within 600 s of the last store takes the list without
// asking the catalogue; after that it gathers it again.
TEST(SpotlightAttributeControllerTest, TheCacheExpiresAfterTenMinutes)
{
    platform::ManualClock clock;
    auto cache = std::make_shared<Controller::Cache>(clock);
    FakeCatalogue catalogue;
    {
        Controller first(cache, catalogue.source());
        first.initializeList();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !first.isLoading(); }, ferlotest::generousWaitMs));
    }
    const int asked = *catalogue.asked;
    clock.advance(599);
    {
        Controller second(cache, catalogue.source());
        second.initializeList();
        EXPECT_FALSE(second.isLoading());
        EXPECT_EQ(second.allRows().count(), 32);
        EXPECT_EQ(*catalogue.asked, asked);
    }
    clock.advance(1);
    Controller third(cache, catalogue.source());
    third.initializeList();
    EXPECT_TRUE(third.isLoading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !third.isLoading(); }, ferlotest::generousWaitMs));
    EXPECT_EQ(*catalogue.asked, 2 * asked);
}

// A picker destroyed while loading stops the load before the next attribute
// and receives nothing more; the cache keeps no partial list.
TEST(SpotlightAttributeControllerTest, DestroyingThePickerStopsTheLoad)
{
    auto cache = std::make_shared<Controller::Cache>();
    FakeCatalogue catalogue;
    catalogue.count = 5000;
    catalogue.delay = std::chrono::milliseconds(2);
    auto picker = std::make_unique<Controller>(cache, catalogue.source());
    QSignalSpy changes(picker.get(), &ComVantorel_FerloListPickerController::listChanged);
    picker->initializeList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.count() >= 2; }, ferlotest::generousWaitMs));
    EXPECT_EQ(picker->allRows().mid(0, 2).count(), 2);
    picker.reset();
    const int atDestruction = *catalogue.asked;
    QTest::qWait(100);
    EXPECT_LE(*catalogue.asked, atDestruction + 1);
    EXPECT_LT(*catalogue.asked, catalogue.count);
    EXPECT_FALSE(cache->value(Controller::cacheKey));
}

// The popover opens with an empty search and no selection; a picked row
// reaches the close handler once.
TEST(SpotlightAttributeControllerTest, PickingARowClosesThePopoverWithIt)
{
    auto cache = std::make_shared<Controller::Cache>();
    cache->store(Controller::cacheKey, {{"size", "size", "The size", true}, {"kind", "Kind", "The kind", true}}, 600);
    Controller picker(cache, FakeCatalogue().source());
    AnchorWindow window;
    QWidget* anchor = window.anchor;
    QList<std::optional<PickerRow>> picked;
    picker.runForWindow(anchor, [&](const std::optional<PickerRow>& row) { picked.append(row); });
    ASSERT_TRUE(picker.panel());
    EXPECT_TRUE(picker.panel()->searchField()->text().isEmpty());
    EXPECT_FALSE(picker.panel()->busyIndicator()->isVisible());
    picker.panel()->searchField()->setText(QStringLiteral("kind"));
    ASSERT_EQ(picker.proxy()->rowCount(), 1);
    picker.panel()->table()->selectRow(0);
    emit picker.panel()->table()->rowPicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picked.isEmpty(); }, ferlotest::generousWaitMs));
    ASSERT_EQ(picked.count(), 1);
    ASSERT_TRUE(picked.first());
    EXPECT_EQ(picked.first()->key, QStringLiteral("kind"));

    // The next opening starts afresh; closing without a selection hands over none.
    picker.runForWindow(anchor, [&](const std::optional<PickerRow>& row) { picked.append(row); });
    EXPECT_TRUE(picker.panel()->searchField()->text().isEmpty());
    EXPECT_EQ(picker.proxy()->rowCount(), 2);
    picker.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picked.count() == 2; }, ferlotest::generousWaitMs));
    EXPECT_FALSE(picked.last());
}

// Closing the popover while the catalogue is still being asked hands over
// none and caches no part of the list; the load goes on, and the next
// opening shows the whole list without asking again.
TEST(SpotlightAttributeControllerTest, CancelledMidLoadCachesNoPartOfTheList)
{
    auto cache = std::make_shared<Controller::Cache>();
    FakeCatalogue catalogue;
    catalogue.count = 150;
    catalogue.holdAfter = 30;
    Controller picker(cache, catalogue.source());
    const ReleaseOnExit release{catalogue.gate};
    AnchorWindow window;
    QWidget* anchor = window.anchor;
    QList<std::optional<PickerRow>> picked;
    picker.runForWindow(anchor, [&](const std::optional<PickerRow>& row) { picked.append(row); });
    ASSERT_TRUE(picker.isLoading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker.allRows().count() > 2; }, ferlotest::generousWaitMs));
    EXPECT_TRUE(picker.panel()->busyIndicator()->isVisible());
    picker.panel()->table()->selectRow(0);
    picker.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picked.isEmpty(); }, ferlotest::generousWaitMs));
    EXPECT_TRUE(picker.isLoading()) << "the catalogue holds its answers";
    EXPECT_FALSE(cache->value(Controller::cacheKey)) << "a part of the list is no list";
    catalogue.gate->release();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker.isLoading(); }, ferlotest::generousWaitMs));
    EXPECT_EQ(picker.allRows().count(), 2 + 100);
    const int asked = *catalogue.asked;
    picker.runForWindow(anchor, [&](const std::optional<PickerRow>& row) { picked.append(row); });
    EXPECT_EQ(picker.proxy()->rowCount(), 2 + 100);
    EXPECT_FALSE(picker.panel()->busyIndicator()->isVisible());
    picker.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picked.count() == 2; }, ferlotest::generousWaitMs));
    EXPECT_EQ(*catalogue.asked, asked);
    ASSERT_TRUE(cache->value(Controller::cacheKey));
    EXPECT_EQ(cache->value(Controller::cacheKey)->count(), 2 + 100);
    EXPECT_EQ(picked.count(), 2);
}

// The kinds offered are the very strings a file's kind is compared with.
TEST(SpotlightKindPickerTest, KindsAreThoseOfTheFileData)
{
    QTemporaryDir dir;
    QFile text(dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("hello\n");
    text.close();
    const QString kind = platform::FileTypes::kindForFile(text.fileName(), nullptr);
    ASSERT_FALSE(kind.isEmpty());

    ComVantorel_FerloSpotlightKindPicker picker(std::make_shared<ComVantorel_FerloSpotlightKindPicker::Cache>());
    picker.initializeList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker.isLoading(); }, ferlotest::generousWaitMs));
    QStringList kinds;
    for (const PickerRow& row : picker.allRows())
        kinds.append(row.key);
    EXPECT_TRUE(kinds.contains(kind)) << kind.toStdString();
    EXPECT_EQ(QSet<QString>(kinds.begin(), kinds.end()).count(), kinds.count());
    EXPECT_EQ(picker.model()->columnCount(), 1);
}

// The kind picker opens at its list's size and may be made larger; the
// attribute picker keeps its size.
TEST(SpotlightKindPickerTest, ThePopoverCanBeResized)
{
    auto cache = std::make_shared<ComVantorel_FerloSpotlightKindPicker::Cache>();
    cache->store(ComVantorel_FerloSpotlightKindPicker::cacheKey, {{"PDF document", "PDF document", QString(), false}},
                 600);
    ComVantorel_FerloSpotlightKindPicker kinds(cache);
    Controller attributes(cache, FakeCatalogue().source());
    AnchorWindow window;
    for (ComVantorel_FerloListPickerController* picker :
         std::initializer_list<ComVantorel_FerloListPickerController*>{&kinds, &attributes}) {
        picker->runForWindow(window.anchor, [](const std::optional<PickerRow>&) {});
        ASSERT_TRUE(picker->popover());
        EXPECT_EQ(picker->popover()->isResizable(), picker == &kinds);
        picker->close();
    }
}

} // namespace

namespace {

// The real catalogue: the built-in attributes come first, every listed
// attribute has a display name.
TEST(SpotlightAttributeControllerTest, TheCatalogueListsBuiltInAttributesFirst)
{
    Controller picker(std::make_shared<Controller::Cache>());
    picker.initializeList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker.isLoading(); }, ferlotest::generousWaitMs));
    ASSERT_GT(picker.allRows().count(), ComVantorel_FerloPickerListLoader::batchSize);
    EXPECT_TRUE(picker.allRows().first().builtIn);
    EXPECT_EQ(picker.allRows().first().key, QStringLiteral("dateTaken"));
    for (const PickerRow& row : picker.allRows())
        EXPECT_FALSE(row.title.isEmpty()) << row.key.toStdString();
}

} // namespace
