#include "platform/core/PreferenceDomain.h"

#include "platform/core/PropertyList.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

const QString domainName = QStringLiteral("com.vantorel.Ferlo");

// Runs the helper on `folder`'s domain; answers its exit status and output.
int helper(const QString& folder, const QStringList& arguments, QByteArray* output = nullptr)
{
    return ferlotest::runProgram(QStringLiteral(FERLO_PREFS_HELPER), QStringList{folder, domainName} + arguments,
                                 output);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class Thing final : public Object {
public:
    QString className() const override { return QStringLiteral("Thing"); }
};

} // namespace

TEST(PreferenceDomain, TypedReadsAnswerValuesOrTheirFallbacks)
{
    QTemporaryDir dir;
    PreferenceDomain prefs(domainName, dir.path());
    const Dictionary entries{{"Debug", true}, {"FolderScanInterval", 300}, {"Ratio", 2.75}, {"LogFile", "/tmp/x.log"},
                             {"Since", Date(0.5)}, {"Blob", QByteArray("\x01\x02")},
                             {"SourceDirectories", Array{"a", "b"}}, {"Window", Dictionary{{"w", 10}}}};
    for (const auto& [key, value] : entries) {
        Error error;
        ASSERT_TRUE(prefs.setValue(key, value, &error)) << error.toString().toStdString();
    }
    EXPECT_TRUE(prefs.boolValue(QStringLiteral("Debug")));
    EXPECT_EQ(prefs.integerValue(QStringLiteral("FolderScanInterval")), 300);
    EXPECT_EQ(prefs.integerValue(QStringLiteral("Ratio")), 2); // numbers convert
    EXPECT_EQ(prefs.doubleValue(QStringLiteral("Ratio")), 2.75);
    EXPECT_EQ(prefs.stringValue(QStringLiteral("LogFile")), QStringLiteral("/tmp/x.log"));
    EXPECT_EQ(prefs.dateValue(QStringLiteral("Since")), Date(0.5));
    EXPECT_EQ(prefs.dataValue(QStringLiteral("Blob")), QByteArray("\x01\x02"));
    EXPECT_TRUE(prefs.arrayValue(QStringLiteral("SourceDirectories")).isEqual(Array{"a", "b"}));
    EXPECT_EQ(prefs.dictionaryValue(QStringLiteral("Window")).value(QStringLiteral("w")).toInteger(), 10);

    // Absent keys and keys of another kind answer the fallback.
    EXPECT_EQ(prefs.integerValue(QStringLiteral("Missing"), 42), 42);
    EXPECT_EQ(prefs.integerValue(QStringLiteral("LogFile"), 7), 7);
    EXPECT_EQ(prefs.stringValue(QStringLiteral("Debug"), QStringLiteral("no")), QStringLiteral("no"));
    EXPECT_EQ(prefs.dateValue(QStringLiteral("Ratio"), Date(9)), Date(9));
    EXPECT_TRUE(prefs.arrayValue(QStringLiteral("Window"), Array{1}).isEqual(Array{1}));
    EXPECT_TRUE(prefs.dictionaryValue(QStringLiteral("Blob")).isEmpty());
    EXPECT_FALSE(prefs.contains(QStringLiteral("Missing")));

    // What is on disk is an XML property list of exactly these entries.
    PropertyListFormat format = PropertyListFormat::Binary;
    const Value onDisk = PropertyList::read(contentOf(prefs.filePath()), nullptr, &format);
    EXPECT_EQ(format, PropertyListFormat::Xml);
    EXPECT_TRUE(onDisk.isEqual(entries)) << onDisk.description().toStdString();
    EXPECT_EQ(prefs.filePath(), dir.filePath(domainName + QStringLiteral(".plist")));
}

TEST(PreferenceDomain, AnsweredAndStoredCollectionsAreCopies)
{
    QTemporaryDir dir;
    PreferenceDomain prefs(domainName, dir.path());
    Array folders{"a"};
    ASSERT_TRUE(prefs.setValue(QStringLiteral("SourceDirectories"), folders));
    folders.append("changed by the caller");
    prefs.arrayValue(QStringLiteral("SourceDirectories")).append("changed by a reader");
    EXPECT_TRUE(prefs.arrayValue(QStringLiteral("SourceDirectories")).isEqual(Array{"a"}));
}

TEST(PreferenceDomain, RemovingAndRefusedValues)
{
    QTemporaryDir dir;
    PreferenceDomain prefs(domainName, dir.path());
    ASSERT_TRUE(prefs.setValue(QStringLiteral("a"), 1));
    ASSERT_TRUE(prefs.setValue(QStringLiteral("b"), 2));
    ASSERT_TRUE(prefs.removeValue(QStringLiteral("a")));
    ASSERT_TRUE(prefs.setValue(QStringLiteral("b"), Value())); // a null value removes too
    ASSERT_TRUE(prefs.removeValue(QStringLiteral("never there")));
    EXPECT_TRUE(prefs.dictionaryRepresentation().isEmpty());

    ASSERT_TRUE(prefs.setValue(QStringLiteral("kept"), 1));
    const QByteArray before = contentOf(prefs.filePath());
    Error error;
    EXPECT_FALSE(prefs.setValue(QStringLiteral("object"), std::make_shared<Thing>(), &error));
    EXPECT_TRUE(error.description.contains(QStringLiteral("Thing"))) << error.toString().toStdString();
    EXPECT_EQ(contentOf(prefs.filePath()), before);
    EXPECT_FALSE(prefs.contains(QStringLiteral("object")));
}

TEST(PreferenceDomain, ChangesOfAnotherProcessAreSeenOnTheNextRead)
{
    QTemporaryDir dir;
    PreferenceDomain prefs(domainName, dir.path());
    EXPECT_FALSE(prefs.contains(QStringLiteral("Debug"))); // cached: no file yet

    ASSERT_EQ(helper(dir.path(), {"set", "Debug", "1"}), 0);
    EXPECT_EQ(prefs.integerValue(QStringLiteral("Debug")), 1);
    ASSERT_EQ(helper(dir.path(), {"set", "Debug", "2"}), 0); // same size, new file
    EXPECT_EQ(prefs.integerValue(QStringLiteral("Debug")), 2);
    ASSERT_EQ(helper(dir.path(), {"remove", "Debug"}), 0);
    EXPECT_FALSE(prefs.contains(QStringLiteral("Debug")));

    ASSERT_TRUE(prefs.setValue(QStringLiteral("FolderScanInterval"), 120));
    QByteArray output;
    ASSERT_EQ(helper(dir.path(), {"get", "FolderScanInterval"}, &output), 0);
    EXPECT_EQ(output, "120");
}

TEST(PreferenceDomain, ProcessesWritingDifferentKeysAtOnceLoseNothing)
{
    QTemporaryDir dir;
    PreferenceDomain prefs(domainName, dir.path());
    ASSERT_TRUE(prefs.setValue(QStringLiteral("mine"), 0)); // the cache now lags behind the file
    const int count = 40;
    QProcess first, second;
    for (auto [process, prefix] : {std::pair{&first, "a"}, std::pair{&second, "b"}}) {
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QStringLiteral(FERLO_PREFS_HELPER),
                       {dir.path(), domainName, "set-many", prefix, QString::number(count)});
    }
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(prefs.setValue(QStringLiteral("c%1").arg(i), i));
    for (QProcess* process : {&first, &second}) {
        ASSERT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitCode(), 0);
    }
    PreferenceDomain fresh(domainName, dir.path());
    const Dictionary all = fresh.dictionaryRepresentation();
    EXPECT_EQ(all.count(), 3 * count + 1);
    for (const char* prefix : {"a", "b", "c"})
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(all.value(QLatin1String(prefix) + QString::number(i)).toInteger(-1), i) << prefix << i;
    EXPECT_EQ(prefs.dictionaryRepresentation().count(), all.count());
}

TEST(PreferenceDomain, ADamagedFileIsReportedAndNeverWrittenOver)
{
    const QByteArray damaged[] = {
        "<?xml version=\"1.0\"?><plist><dict><key>SourceDirectories</key><array><string>/home/u/Downloads",
        "<?xml version=\"1.0\"?><plist><array/></plist>", // not a dictionary
        QByteArray("bplist00\x01\x02", 10),
    };
    for (const QByteArray& bytes : damaged) {
        QTemporaryDir dir;
        PreferenceDomain prefs(domainName, dir.path());
        writeRaw(prefs.filePath(), bytes);
        EXPECT_TRUE(prefs.isDamaged());
        EXPECT_TRUE(prefs.damage().description.contains(prefs.filePath())) << prefs.damage().toString().toStdString();
        EXPECT_EQ(prefs.integerValue(QStringLiteral("Debug"), 5), 5);
        Error error;
        EXPECT_FALSE(prefs.synchronize(&error));
        EXPECT_TRUE(error.isSet());
        error = Error();
        EXPECT_FALSE(prefs.setValue(QStringLiteral("Debug"), true, &error));
        EXPECT_EQ(error.description, prefs.damage().description);
        EXPECT_EQ(helper(dir.path(), {"set", "Debug", "1"}), 2);
        EXPECT_EQ(helper(dir.path(), {"get", "Debug"}), 3);
        EXPECT_EQ(contentOf(prefs.filePath()), bytes) << "the damaged file was written over";

        // Once the file is mended the domain works again, without a restart.
        writeRaw(prefs.filePath(), PropertyList::write(Dictionary{{"Debug", 7}}, PropertyListFormat::Xml));
        EXPECT_FALSE(prefs.isDamaged());
        EXPECT_EQ(prefs.integerValue(QStringLiteral("Debug")), 7);
        EXPECT_TRUE(prefs.setValue(QStringLiteral("Other"), 1));
    }
}

TEST(PreferenceDomain, TheFolderComesFromTheEnvironmentUnlessGiven)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    struct Case { QByteArray variable; QString expected; };
    const Case cases[] = {
        {"/custom/config/", QStringLiteral("/custom/config")},
        {"relative/config", QDir::homePath() + QStringLiteral("/.config")},
        {"", QDir::homePath() + QStringLiteral("/.config")},
    };
    for (const Case& c : cases) {
        qputenv("XDG_CONFIG_HOME", c.variable);
        EXPECT_EQ(PreferenceDomain::defaultDirectory(), c.expected) << c.variable.toStdString();
        EXPECT_EQ(PreferenceDomain(domainName).filePath(), c.expected + QStringLiteral("/com.vantorel.Ferlo.plist"));
    }
    qputenv("XDG_CONFIG_HOME", saved);

    QTemporaryDir dir;
    PreferenceDomain nested(domainName, dir.filePath(QStringLiteral("not/yet/made")));
    ASSERT_TRUE(nested.setValue(QStringLiteral("x"), 1));
    EXPECT_TRUE(QFile::exists(nested.filePath()));
}

TEST(PreferenceDomain, ANameThatIsNotOneFileNameIsRefused)
{
    QTemporaryDir dir;
    for (const QString& name : {QString(), QStringLiteral(".."), QStringLiteral("../escape"), QStringLiteral("a/b")}) {
        PreferenceDomain prefs(name, dir.path());
        Error error;
        EXPECT_FALSE(prefs.setValue(QStringLiteral("x"), 1, &error)) << name.toStdString();
        EXPECT_TRUE(error.description.contains(QStringLiteral("cannot name"))) << error.toString().toStdString();
        EXPECT_TRUE(prefs.isDamaged());
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}
