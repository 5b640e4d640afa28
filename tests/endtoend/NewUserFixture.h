#pragma once

#include "model/actions/MoveAction.h"
#include "model/actions/Registration.h"
#include "model/files/Common.h"
#include "model/files/Registration.h"
#include "model/rules/Registration.h"
#include "model/rules/RuleSet.h"
#include "model/rules/RulesFile.h"
#include "pane/lists/FoldersTab.h"
#include "pane/lists/ListsPaneModule.h"
#include "pane/lists/PaneFolderLists.h"
#include "pane/shell/AlertHelper.h"
#include "pane/shell/Pref.h"
#include "pemmet/Registration.h"
#include "pemmet/ScopedSystemInfo.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/system/Bundle.h"
#include "tests/model/rules/RuleTestSupport.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TestSupport.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <csignal>
#include <memory>
#include <optional>

namespace endtoend {

// A new user on a fresh machine: a home of its own, without so much as a
// Downloads folder, whose XDG folders the environment names; the pane bundle
// laid out as it is staged, with the build tree's helper and worker in it; a
// private session bus on which the scheduler's name is activatable from that
// bundle (as the staged D-Bus activation file makes it); and the settings
// window: the settings library's module shown in a window as the settings
// host shows it.
class NewUserFixture : public ::testing::Test {
protected:
    // Under heavy load the helper's first scan (15 s after its start) and
    // the worker's runs take long; every wait is bounded by this much.
    static constexpr int helperBoundMs = 180000;

    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(bus_->isRunning()) << bus_->errorString().toStdString();
        pemmetRegisterClasses();
        ferloRegisterFileModelClasses();
        ferloRegisterActionClasses();
        ferloRegisterRuleClasses();
        ComVantorel_FerloRuleSet::registerClasses();
        makeHome();
        makeBundle();
        ComVantorel_FerloCommon::setBusConnection(bus_->connect());
        ASSERT_TRUE(bus_->addService(ComVantorel_FerloCommon::schedulerServerName, QStringLiteral("/usr/bin/env"),
                                    helperCommand()))
            << bus_->errorString().toStdString();
    }

    void TearDown() override
    {
        closeWindow();
        stopHelpers();
        ComVantorel_FerloRuleSet::flushRuleSets();
        ComVantorel_FerloFolder::clearRegistry();
        ComVantorel_FerloCommon::setBusConnection(std::nullopt);
        ComVantorel_FerloCommon::setFerloBundle(std::nullopt);
        systemInfo_.reset();
        for (auto it = savedEnvironment_.cbegin(); it != savedEnvironment_.cend(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
        if (HasFailure())
            std::fprintf(stderr, "The helper's log:\n%s\n", qPrintable(helperLog()));
    }

    QString home(const QString& relative = QString()) const
    {
        return relative.isEmpty() ? root_.filePath(QStringLiteral("home"))
                                  : root_.filePath(QStringLiteral("home/") + relative);
    }
    QString downloads() const { return home(QStringLiteral("Downloads")); }

    // scripts/run's order: the helper from the bundle first, then the window.
    void startHelper()
    {
        helper_.setProgram(QStringLiteral("/usr/bin/env"));
        helper_.setArguments(helperCommand());
        helper_.setProcessChannelMode(QProcess::ForwardedChannels);
        ferlotest::PrivateBus::killWithParent(helper_);
        helper_.start();
        ASSERT_TRUE(waitUntil([&] { return helperPid() != 0 || helper_.state() == QProcess::NotRunning; }))
            << "the helper did not take the scheduler's name";
        ASSERT_EQ(helper_.state(), QProcess::Running) << helperLog().toStdString();
    }

    // Loads the module and shows the window as the settings host does.
    void openWindow()
    {
        module_ = std::make_unique<ComVantorel_FerloListsPaneModule>();
        window_ = std::make_unique<QWidget>();
        window_->setWindowTitle(QStringLiteral("Ferlo"));
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(module_->mainView());
        module_->mainViewDidLoad();
        window_->resize(layout->sizeHint().expandedTo(QSize(760, 560)));
        module_->willSelect();
        window_->show();
        module_->didSelect();
    }

    void closeWindow()
    {
        if (!module_)
            return;
        module_->willUnselect();
        module_->didUnselect();
        module_->appWillTerminate();
        if (QWidget* view = module_->mainView())
            view->setParent(nullptr);
        module_.reset();
        window_.reset();
    }

    ComVantorel_FerloPref& pref() const { return module_->pref(); }
    QWidget* window() const { return window_.get(); }
    ComVantorel_FerloFoldersTab& foldersTab() const
    {
        const auto lists = pref().findChild<ComVantorel_FerloPaneFolderLists*>();
        EXPECT_NE(lists, nullptr);
        return lists->tab();
    }

    // "<name>": files whose extension is `extension` move to `destination`.
    static ComVantorel_FerloRulePtr moveRule(const QString& name, const QString& extension, const QString& destination)
    {
        auto rule = ComVantorel_FerloRule::initWithName(name);
        rule->setCriteria(platform::Array{
            platform::Value(ruletest::leaf("extension", ruletest::equalTo(), platform::Value(extension)))});
        auto move = std::make_shared<ComVantorel_FerloMoveAction>();
        move->setParameter(platform::Value(ComVantorel_FerloFolder::folderWithPath(destination)));
        rule->setActions(platform::Array{platform::Value(move)});
        return rule;
    }

    // Puts "Sample Rules.ferlorules" with `rules` into the bundle's resources.
    void installSampleRules(const std::vector<ComVantorel_FerloRulePtr>& rules)
    {
        auto set = std::make_shared<ComVantorel_FerloRuleSet>();
        platform::Array list;
        for (const ComVantorel_FerloRulePtr& rule : rules)
            list.append(platform::Value(rule));
        set->setRules(list);
        const QString resources = bundle_ + QStringLiteral("/Contents/Resources");
        ASSERT_TRUE(QDir().mkpath(resources));
        platform::Error error;
        ASSERT_TRUE(ComVantorel_FerloRulesFile::exportRuleSet(*set, resources + QStringLiteral("/Sample Rules.ferlorules"), &error))
            << error.toString().toStdString();
    }

    // Answers the first run's welcome with `answer` ("Yes" loads the sample
    // rules, "No" does not) and closes the follow-up that says which happened.
    void answerWelcome(const QString& answer, const QString& expectedFollowUp)
    {
        ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; })) << "no welcome";
        EXPECT_EQ(alert()->accessibleName(), QStringLiteral("Welcome to Ferlo"));
        clickAlertButton(answer);
        ASSERT_TRUE(waitUntil([&] { return alert() != nullptr && alert()->text() == expectedFollowUp; }))
            << (alert() ? alert()->text().toStdString() : std::string("no follow-up"));
        clickAlertButton(QStringLiteral("OK"));
    }
    void dismissWelcome() { answerWelcome(QStringLiteral("No"), QStringLiteral("Rules Not Loaded")); }

    void clickAlertButton(const QString& title)
    {
        QMessageBox* box = alert();
        ASSERT_NE(box, nullptr);
        QAbstractButton* found = nullptr;
        for (QAbstractButton* button : box->buttons())
            if (button->text() == title)
                found = button;
        ASSERT_NE(found, nullptr) << "no button " << title.toStdString();
        found->click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitUntil([&] { return alert() != box; }));
    }

    // The alert shown in the window, none when there is none.
    QMessageBox* alert() const
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget);
                box && box->isVisible() && box->objectName() == ComVantorel_FerloAlertHelper::alertObjectName)
                return box;
        return window_ ? window_->findChild<QMessageBox*>(ComVantorel_FerloAlertHelper::alertObjectName) : nullptr;
    }

    // Plays the user in the file panel the window opened: picks `path`.
    void chooseInFileDialog(const QString& path)
    {
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            dialog = window_->findChild<QFileDialog*>();
            return dialog && dialog->isVisible();
        }, 20000)) << "no file panel opened";
        dialog->setDirectory(QFileInfo(path).absolutePath());
        dialog->selectFile(path);
        // The panel's own accept: it checks the choice and announces it.
        QMetaObject::invokeMethod(dialog, "accept");
        QCoreApplication::processEvents();
    }

    // Triggers the menu item of the "Folders" tab called `text`.
    void triggerMenuItem(const QString& text)
    {
        for (QAction* action : foldersTab().findChildren<QAction*>()) {
            if (action->text() == text) {
                ASSERT_TRUE(action->isEnabled()) << text.toStdString();
                action->trigger();
                return;
            }
        }
        FAIL() << "no menu item " << text.toStdString();
    }

    static bool waitUntil(const std::function<bool()>& done, int boundMs = helperBoundMs)
    {
        return ferlotest::processEventsUntil(done, boundMs);
    }

    // The process that owns the scheduler's name, 0 when none.
    quint32 helperPid() const
    {
        if (!controlConnection_.isConnected())
            return 0;
        const QDBusReply<uint> reply =
            controlConnection_.interface()->servicePid(ComVantorel_FerloCommon::schedulerServerName);
        return reply.isValid() ? reply.value() : 0;
    }

    QString helperLog() const
    {
        QFile log(home(QStringLiteral(".local/state/Ferlo/Ferlo.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // The session ends as a logout ends it: the window closes, every helper
    // ends, and the bus goes away with the names it could start.
    void endSession()
    {
        closeWindow();
        stopHelpers();
        ComVantorel_FerloCommon::setBusConnection(std::nullopt);
        controlConnection_ = QDBusConnection(QString());
        bus_.reset();
    }

    // The user's environment as a session gives it to the programs it
    // starts: the test's home and XDG folders, no display.
    QProcessEnvironment userEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        for (auto it = savedEnvironment_.cbegin(); it != savedEnvironment_.cend(); ++it)
            environment.insert(QString::fromLatin1(it.key()), qEnvironmentVariable(it.key().constData()));
        return environment;
    }

    QString bundlePath() const { return bundle_; }

    // The folders the window last handed to the helper ("DeployedFolderIDs").
    QStringList deployedFolderIDs() const
    {
        const platform::Value ids = pref().domain().value(ComVantorel_FerloPref::deployedFolderIDsKey);
        QStringList list;
        if (ids.isArray())
            for (const platform::Value& id : ids.toArray())
                list.append(id.toString());
        return list;
    }

private:
    void makeHome()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const auto set = [&](const char* name, const QString& value) {
            savedEnvironment_.insert(name, qgetenv(name));
            qputenv(name, value.toLocal8Bit());
            environment.insert(QString::fromLatin1(name), value);
        };
        set("HOME", home());
        set("XDG_CONFIG_HOME", home(QStringLiteral(".config")));
        set("XDG_DATA_HOME", home(QStringLiteral(".local/share")));
        set("XDG_CACHE_HOME", home(QStringLiteral(".cache")));
        set("XDG_STATE_HOME", home(QStringLiteral(".local/state")));
        // The programs it starts see only the volumes of the test's own folder.
        ASSERT_TRUE(ferlotest::useOwnMountTable(environment, root_.path()));
        set(ComVantorel_PemmetSystemInfo::mountTableVariable().toLatin1().constData(),
            environment.value(ComVantorel_PemmetSystemInfo::mountTableVariable()));
        systemInfo_ = std::make_unique<ComVantorel_PemmetScopedSystemInfo>(
            std::make_shared<ComVantorel_PemmetSystemInfo>(ComVantorel_PemmetSystemInfo::Roots{environment}));
    }

    // Ferlo.prefPane/Contents/{Info.plist, bin/ferloworker,
    // bin/FerloHelper.app/Contents/{Info.plist, bin/FerloHelper}}, the
    // programs linked from the build tree.
    void makeBundle()
    {
        const QString build = ferlotest::binaryDir();
        bundle_ = root_.filePath(QStringLiteral("Ferlo.prefPane"));
        const QString contents = bundle_ + QStringLiteral("/Contents");
        const QString helperContents = contents + QStringLiteral("/bin/FerloHelper.app/Contents");
        ASSERT_TRUE(QDir().mkpath(helperContents + QStringLiteral("/bin")));
        ASSERT_TRUE(QFile::copy(build + QStringLiteral("/resources/Info.plist"), contents + QStringLiteral("/Info.plist")));
        ASSERT_TRUE(QFile::copy(build + QStringLiteral("/helper/program/Info.plist"),
                                helperContents + QStringLiteral("/Info.plist")));
        ASSERT_TRUE(QFile::link(build + QStringLiteral("/worker/program/ferloworker"),
                                contents + QStringLiteral("/bin/ferloworker")));
        ASSERT_TRUE(QFile::link(build + QStringLiteral("/helper/program/FerloHelper"),
                                helperContents + QStringLiteral("/bin/FerloHelper")));
        platform::Error error;
        const auto bundle = platform::Bundle::bundleWithPath(bundle_, &error);
        ASSERT_TRUE(bundle) << error.toString().toStdString();
        ComVantorel_FerloCommon::setFerloBundle(bundle);
    }

    // The helper in the user's environment, told where its bundle is (a
    // linked program cannot find it from its own path), without a display.
    QStringList helperCommand() const
    {
        QStringList command{QStringLiteral("-u"), QStringLiteral("DISPLAY"), QStringLiteral("-u"),
                            QStringLiteral("WAYLAND_DISPLAY")};
        for (auto it = savedEnvironment_.cbegin(); it != savedEnvironment_.cend(); ++it)
            command << QString::fromLatin1(it.key()) + QLatin1Char('=') + qEnvironmentVariable(it.key().constData());
        command << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + bus_->address()
                << QStringLiteral("FERLOHELPER_TEST_PANE_BUNDLE=") + bundle_
                << bundle_ + QStringLiteral("/Contents/bin/FerloHelper.app/Contents/bin/FerloHelper");
        return command;
    }

    // Ends the helper whoever started it (this test or the bus), and waits.
    void stopHelpers()
    {
        for (int round = 0; round < 3; ++round) {
            const quint32 pid = helperPid();
            if (pid == 0)
                break;
            ::kill(pid_t(pid), SIGTERM);
            waitUntil([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)) || helperPid() != pid; },
                      30000);
        }
        if (helper_.state() != QProcess::NotRunning) {
            helper_.terminate();
            if (!helper_.waitForFinished(30000))
                helper_.kill();
        }
    }

    QTemporaryDir root_;
    std::optional<ferlotest::PrivateBus> bus_{std::in_place};
    QDBusConnection controlConnection_ = bus_->connect();
    QString bundle_;
    QMap<QByteArray, QByteArray> savedEnvironment_;
    std::unique_ptr<ComVantorel_PemmetScopedSystemInfo> systemInfo_;
    QProcess helper_;
    std::unique_ptr<ComVantorel_FerloListsPaneModule> module_;
    std::unique_ptr<QWidget> window_;
};

} // namespace endtoend
