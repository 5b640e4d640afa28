/*
 * Checks the concrete action kinds: their registration, their archives and, for the media library
 * kinds, what a run leaves behind. The fixture registers the kinds and installs the event logger
 * before each test, so the tests can look kinds up by name and execute them directly on files in
 * its temporary root. roundTrip() archives and decodes through the base class, which leaves the
 * concrete type to be restored from the archive alone.
 */
#include "ActionFixture.h"

#include "model/actions/ApertureAction.h"
#include "model/actions/PhotosAction.h"
#include "model/actions/SyncAction.h"
#include "model/actions/iPhotoAction.h"
#include "model/actions/iTunesAction.h"

#include "pemmet/MediaContainerSpecifier.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

using Action = ComVantorel_FerloAction;
using Specifier = ComVantorel_PemmetMediaContainerSpecifier;

namespace actiontest {
namespace {

using ActionKindsTest = ActionFixture;

// Both steps share one error object, so the archiving result has to be checked before decoding
// reuses it. A failed decode is reported here and returned as null, which the caller must test
// before use.
std::shared_ptr<Action> roundTrip(const std::shared_ptr<Action>& action)
{
    platform::Error error;
    const QByteArray data = platform::KeyedArchiver::archivedData(platform::Value(action), &error);
    EXPECT_FALSE(error.isSet()) << error.description.toStdString();
    const auto decoded =
        platform::KeyedUnarchiver::unarchivedObject(data, {Action::archivedClassName()}, &error).as<Action>();
    EXPECT_TRUE(decoded) << error.description.toStdString();
    return decoded;
}

TEST_F(ActionKindsTest, EveryKindIsRegisteredInTheEditorsOrderUnderItsNames)
{
    const QStringList mine{"ignore", "color", "keyword", "comment", "archive", "unarchive", "open", "itunes", "iphoto",
                           "aperture", "photos", "notify", "reveal", "openmetatag", "retarget", "sync", "addtag",
                           "removetag", "continue", "hideextension"};
    // Kinds outside `mine` are skipped, so further registrations do not disturb the comparison. A
    // missing kind, a name registered twice or a swapped pair does: with "color" ahead of "ignore"
    // the lists already differ at index 0.
    QStringList registered;
    for (const Action::Kind& kind : Action::actionClasses())
        if (mine.contains(kind.name))
            registered << kind.name;
    EXPECT_EQ(registered, mine);
    for (const QString& name : mine) {
        SCOPED_TRACE(name.toStdString());
        const auto kind = Action::actionClassWithName(name);
        // Has to stop the test, since the next line dereferences the optional.
        ASSERT_TRUE(kind.has_value());
        const ComVantorel_FerloActionPtr action = kind->make();
        EXPECT_EQ(action->className(), kind->className);
        EXPECT_EQ(action->name(), name);
        // Decoding allows the base class as root, so a kind outside its hierarchy could not be
        // read back by roundTrip().
        EXPECT_TRUE(platform::ClassRegistry::isKindOfClass(action, Action::archivedClassName()));
    }
    // Older rule files name the first kinds without the prefix.
    for (const char* older : {"FerloNullAction", "FerloLabelAction", "FerloAddKeywordsAction",
                              "FerloAddFinderCommentAction", "FerloArchiveAction"})
        EXPECT_EQ(platform::ClassRegistry::resolve(QLatin1String(older)),
                  QStringLiteral("ComVantorel_") + QLatin1String(older));
}

TEST_F(ActionKindsTest, MediaLibraryKindsKeepTheirDataButNeverRun)
{
    const FilePtr file = fileData(write(QStringLiteral("in/song.mp3"), "mp3"), path(QStringLiteral("in")));
    const QList<std::shared_ptr<ComVantorel_FerloUnavailableKindAction>> kinds{
        std::make_shared<ComVantorel_FerloiTunesAction>(), std::make_shared<ComVantorel_FerloiPhotoAction>(),
        std::make_shared<ComVantorel_FerloApertureAction>(), std::make_shared<ComVantorel_FerloPhotosAction>()};
    // Runs parallel to `kinds`: index i pairs a kind with its parameter, so a change to one list
    // needs the same change in the other. The first and last kinds get a specifier object, the two
    // between them plain text.
    const QList<platform::Value> parameters{platform::Value(std::make_shared<Specifier>(QStringLiteral("4F2A"), QStringLiteral("Road Trip"))),
                                            QStringLiteral("Holidays"), QStringLiteral("project-17"),
                                            platform::Value(std::make_shared<Specifier>(QStringLiteral("allPhotosAlbum"), QStringLiteral("All")))};
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        const auto& action = kinds.at(i);
        SCOPED_TRACE(action->name().toStdString());
        action->setParameter(parameters.at(i));
        action->options().setValue(QStringLiteral("importOption"), 2);
        // Holds although a parameter has just been set: what makes these kinds invalid is the
        // platform, as the reason on the next line says.
        EXPECT_FALSE(action->isValid());
        EXPECT_TRUE(action->unavailableReason().contains(QLatin1String("not available on Linux")));
        EXPECT_TRUE(action->completionStrings().isEmpty());

        const auto decoded = roundTrip(action);
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(decoded->isEqual(*action));
        EXPECT_EQ(decoded->actionSignature(), action->actionSignature());

        // Fresh for each kind, so the dirty flag found afterwards must come from this run. A
        // refused run returns false and still leaves its traces: the flag here, a message naming
        // the file in the file's attributes, and an error on the file whose description is the
        // action's own reason.
        platform::Dictionary runDictionary;
        EXPECT_FALSE(action->executeWithObject(file, &runDictionary));
        EXPECT_TRUE(Action::runFlag(&runDictionary, Action::dirtyKey));
        EXPECT_TRUE(lastErrorMessage(file).startsWith(QLatin1String("Could not add file song.mp3 to")));
        EXPECT_EQ(file->lastError()->description, action->unavailableReason());
    }
    // Covers an action without a parameter. QString treats null and empty as equal, so either
    // result passes.
    EXPECT_EQ(ComVantorel_FerloApertureAction().ferloSearchText(), QString());
}

TEST_F(ActionKindsTest, SyncNamesItsFolderByIdentity)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("in"))));
    // The second folder exists as well, so the negative answer below comes from comparing two real
    // folders and not from a missing one.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("other"))));
    const auto folder = ComVantorel_FerloFolder::folderWithPath(path(QStringLiteral("in")));
    ASSERT_TRUE(folder);
    auto sync = std::make_shared<ComVantorel_FerloSyncAction>();
    sync->setParameter(platform::Value(folder));
    EXPECT_TRUE(sync->usesFolder(*folder));
    EXPECT_FALSE(sync->usesFolder(*ComVantorel_FerloFolder::folderWithPath(path(QStringLiteral("other")))));
    // The signature joins kind name, folder path and options: with a root of /tmp/x it reads
    // "sync:/tmp/x/in,{}", where "{}" stands for the empty options.
    EXPECT_EQ(sync->actionSignature(), QStringLiteral("sync:") + path(QStringLiteral("in")) + QStringLiteral(",{}"));
    EXPECT_TRUE(sync->isValid());
}

} // namespace
} // namespace actiontest
