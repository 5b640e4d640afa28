#include "model/files/Common.h"
#include "model/filesui/HelpBook.h"
#include "model/filesui/IconAlert.h"
#include "model/filesui/ImageReference.h"

#include "platform/core/PropertyList.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using Common = ComVantorel_FerloCommon;

namespace {

// One application object for the whole test program, made before the first
// test and destroyed after the last (not at exit, when Qt's own objects are
// already being torn down).
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[19] = "test_model_filesui";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray info(const QString& identifier)
{
    const platform::Dictionary info{{"CFBundleIdentifier", identifier}, {"CFBundleHelpBookName", "FerloHelp"}};
    return platform::PropertyList::write(info, platform::PropertyListFormat::Xml);
}

// A pane bundle whose helper carries a real program icon, installed as the
// program's bundle.
class FilesUi : public ::testing::Test {
protected:
    // One bundle for the program: the icon is remembered for the process.
    static void SetUpTestSuite() { root = new QTemporaryDir; }
    static void TearDownTestSuite() { delete root; }

    void SetUp() override
    {
        ASSERT_TRUE(root->isValid());
        pane = root->path() + "/Ferlo.prefPane";
        const QString helper = pane + "/Contents/bin/FerloHelper.app";
        ASSERT_TRUE(writeFile(pane + "/Contents/Info.plist", info("com.vantorel.Ferlo")));
        ASSERT_TRUE(writeFile(pane + "/Contents/Resources/FerloHelp/index.html", "<html/>"));
        ASSERT_TRUE(writeFile(helper + "/Contents/Info.plist", info("com.vantorel.FerloHelper")));
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(Qt::blue);
        ASSERT_TRUE(QDir().mkpath(helper + "/Contents/Resources"));
        ASSERT_TRUE(icon.save(helper + "/Contents/Resources/Ferlo.png"));
        Common::setFerloBundle(platform::Bundle::bundleWithPath(pane));
    }

    void TearDown() override { Common::setFerloBundle(std::nullopt); }

    // Runs the alert; once it shows, `act` does what the user would.
    static FerloAlertResponse runAlert(const QString& defaultTitle, const QString& alternateTitle,
                                       const QString& otherTitle, std::function<void(QMessageBox*)> act)
    {
        QTimer::singleShot(0, [act] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            act(box);
        });
        return runIconAlert("Convert your rules?", "<b>Old</b> rules", defaultTitle, alternateTitle, otherTitle);
    }

    static std::function<void(QMessageBox*)> click(const QString& title)
    {
        return [title](QMessageBox* box) {
            for (QAbstractButton* button : box->buttons())
                if (button->text() == title)
                    return button->click();
            ADD_FAILURE() << "no button " << title.toStdString();
            box->done(0);
        };
    }

    static inline QTemporaryDir* root = nullptr;
    QString pane;
};

TEST_F(FilesUi, TheAlertAnswersTheButtonThatEndedIt)
{
    const auto escape = [](QMessageBox* box) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &key);
    };
    struct Case {
        QString defaultTitle, alternateTitle, otherTitle;
        std::function<void(QMessageBox*)> act;
        FerloAlertResponse expected;
    } cases[] = {
        {"Convert", "Cancel", "Later", click("Convert"), FerloAlertResponse::Default},
        {"Convert", "Cancel", "Later", click("Cancel"), FerloAlertResponse::Alternate},
        {"Convert", "Cancel", "Later", click("Later"), FerloAlertResponse::Other},
        {"", "", "", click("OK"), FerloAlertResponse::Default},
        {"Convert", "Cancel", "", escape, FerloAlertResponse::Alternate},
        {"Convert", "", "", escape, FerloAlertResponse::Default},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runAlert(c.defaultTitle, c.alternateTitle, c.otherTitle, c.act), c.expected)
            << c.defaultTitle.toStdString() << "/" << c.alternateTitle.toStdString();
}

TEST_F(FilesUi, TheAlertShowsTheProgramIconAndPlainTexts)
{
    QStringList titles;
    bool hasIcon = false;
    Qt::TextFormat informativeFormat = Qt::AutoText;
    runAlert("Convert", "", "", [&](QMessageBox* box) {
        for (QAbstractButton* button : box->buttons())
            titles << button->text();
        hasIcon = !box->iconPixmap().isNull();
        if (auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel"))
            informativeFormat = label->textFormat();
        box->buttons().first()->click();
    });
    EXPECT_EQ(titles, QStringList{"Convert"}); // no empty buttons
    EXPECT_TRUE(hasIcon);
    EXPECT_EQ(informativeFormat, Qt::PlainText);
}

class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

TEST_F(FilesUi, HelpAnchorsOpenInTheHelpBookElseOnTheWeb)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    EXPECT_TRUE(openHelpAnchor("FerloOverview"));
    // No help book ships: the anchor opens where the settings' Help goes.
    Common::setFerloBundle(std::nullopt);
    EXPECT_TRUE(openHelpAnchor("RuleRef"));
    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls.first().toLocalFile(), pane + "/Contents/Resources/FerloHelp/index.html");
    EXPECT_EQ(catcher.urls.first().fragment(), "FerloOverview");
    EXPECT_EQ(catcher.urls.last().toString(QUrl::RemoveFragment), onlineHelpAddress);
    EXPECT_EQ(catcher.urls.last().fragment(), "RuleRef");
}

TEST_F(FilesUi, ImageReferencesArePathsOrThemeNames)
{
    EXPECT_TRUE(ferloIconForImageReference("").isNull());
    const QIcon fromFile = ferloIconForImageReference(Common::ferloIcon());
    EXPECT_FALSE(fromFile.pixmap(16, 16).isNull());
}

} // namespace

#include "FilesUiTest.moc"
