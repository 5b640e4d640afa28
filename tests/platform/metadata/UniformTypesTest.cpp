#include "platform/metadata/TypeIdentifierTable.h"
#include "platform/metadata/UniformTypes.h"

#include <QMimeDatabase>

#include <gtest/gtest.h>

#include <ostream>

using namespace platform;

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

QString dyn(const char* mimeType)
{
    return UniformTypes::dynamicIdentifierForMimeType(QString::fromUtf8(mimeType));
}

} // namespace

TEST(UniformTypes, ConformanceFollowsTheTableAndMimeInheritance)
{
    struct Case { QString type; QString other; bool conforms; };
    const Case cases[] = {
        {"public.jpeg", "public.jpeg", true},
        {"public.jpeg", "public.image", true},
        {"public.jpeg", "public.data", true},
        {"public.jpeg", "public.content", true},
        {"public.jpeg", "public.item", true},
        {"public.jpeg", "public.text", false},
        {"public.jpeg", "public.audio", false},
        {"public.zip-archive", "public.archive", true},
        {"public.zip-archive", "public.content", false},
        // Documents stored as ZIP files are both archives and content.
        {"org.openxmlformats.wordprocessingml.document", "public.zip-archive", true},
        {"org.openxmlformats.wordprocessingml.document", "public.archive", true},
        {"org.openxmlformats.wordprocessingml.document", "public.content", true},
        {"org.openxmlformats.wordprocessingml.document", "public.text", false},
        {"org.openxmlformats.spreadsheetml.sheet", "public.spreadsheet", true},
        {"org.oasis-open.opendocument.presentation", "public.presentation", true},
        {"org.oasis-open.opendocument.text", "public.zip-archive", true},
        {"com.microsoft.word.doc", "public.composite-content", true},
        {"com.microsoft.word.doc", dyn("application/x-ole-storage"), true},
        {"public.folder", "public.directory", true},
        {"public.folder", "public.item", true},
        {"public.folder", "public.data", false},
        {"public.symlink", "com.apple.alias-file", true},
        {"public.symlink", "public.data", false},
        {"public.plain-text", "public.text", true},
        {"public.html", "public.text", true},
        {"public.svg-image", "public.image", true},
        {"public.svg-image", "public.xml", true}, // by MIME inheritance only
        {"public.shell-script", "public.script", true},
        {"public.shell-script", "public.plain-text", true},
        {"public.shell-script", "public.executable", false}, // a script is not a program
        {"public.json", "public.text", true},
        {"public.json", "public.executable", false},
        {"com.adobe.pdf", "public.composite-content", true},
        {"com.adobe.pdf", "public.content", true},
        {"com.adobe.pdf", "public.text", false},
        {"org.gnu.gnu-zip-tar-archive", "public.tar-archive", true},
        {"org.gnu.gnu-zip-tar-archive", "org.gnu.gnu-zip-archive", true},
        {"public.iso-image", "public.disk-image", true},
        {"public.iso-image", "public.archive", true},
        {"com.apple.application-bundle", "com.apple.application", true},
        {"com.apple.application-bundle", "public.executable", true},
        {"public.unix-executable", "public.executable", true},
        {"public.mpeg-4", "public.movie", true},
        {"public.mpeg-4", "public.audio", false},
        {"public.mp3", "public.audio", true},
        {"public.vcard", "public.text", true},
        {"public.email-message", "public.content", true},
        {dyn("image/x-ferlo-test"), "public.image", true},
        {dyn("image/x-ferlo-test"), "public.data", true},
        {dyn("application/x-zerosize"), "public.data", true},
        {dyn("application/x-zerosize"), "public.text", false},
        {dyn("inode/fifo"), "public.item", true},
        {dyn("inode/fifo"), "public.data", false},
        {dyn("image/png"), "public.png", true},
        {"com.example.unknown", "com.example.unknown", true},
        {"com.example.unknown", "public.item", false},
        {"", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UniformTypes::conformsTo(c.type, c.other), c.conforms)
            << c.type.toStdString() << " -> " << c.other.toStdString();
}

TEST(UniformTypes, EveryTableEntryRoundTripsAndIsWellFormed)
{
    const TypeIdentifierTable& table = TypeIdentifierTable::shared();
    const QMimeDatabase database;
    QStringList seen;
    for (const TypeIdentifierTable::Entry& entry : table.entries()) {
        const std::string id = entry.identifier.toStdString();
        EXPECT_FALSE(seen.contains(entry.identifier)) << id << " is listed twice";
        seen.append(entry.identifier);
        for (const QString& parent : entry.conformsTo)
            EXPECT_TRUE(table.entry(parent)) << id << " conforms to unknown " << parent.toStdString();
        EXPECT_EQ(UniformTypes::mimeTypesForIdentifier(entry.identifier), entry.mimeTypes) << id;
        for (const QString& mimeType : entry.mimeTypes)
            EXPECT_EQ(UniformTypes::identifierForMimeType(mimeType), entry.identifier)
                << id << " loses " << mimeType.toStdString();
        if (!entry.mimeTypes.isEmpty()) {
            const QString preferred = UniformTypes::preferredMimeType(entry.identifier);
            EXPECT_TRUE(database.mimeTypeForName(preferred).isValid()) << id << ": " << preferred.toStdString();
            EXPECT_EQ(UniformTypes::identifierForMimeType(preferred), entry.identifier) << id;
        } else {
            EXPECT_FALSE(entry.description.isEmpty()) << id << " is abstract and needs a kind name";
        }
        EXPECT_FALSE(UniformTypes::kindForIdentifier(entry.identifier).isEmpty()) << id;
        const QStringList tree = UniformTypes::typeTree(entry.identifier);
        EXPECT_EQ(tree.value(0), entry.identifier);
        EXPECT_EQ(QStringList(tree).removeDuplicates(), 0) << id;
        if (!entry.mimeTypes.isEmpty()) { // every real file is an item
            EXPECT_TRUE(tree.contains(QLatin1String("public.item"))) << id << " is outside the item tree";
        }
    }
    // The identifiers the rules and their kind table name are all there.
    for (const char* named : {"com.adobe.pdf", "com.apple.application", "public.disk-image", "public.archive",
                              "public.presentation", "public.movie", "public.audio", "public.image",
                              "com.apple.alias-file", "public.text", "public.folder", "public.content"})
        EXPECT_TRUE(table.entry(QString::fromLatin1(named))) << named;
}

TEST(UniformTypes, TypeTreeListsNearestFirst)
{
    EXPECT_EQ(UniformTypes::typeTree("public.jpeg"),
              QStringList({"public.jpeg", "public.image", "public.data", "public.content", "public.item"}));
    EXPECT_EQ(UniformTypes::typeTree("public.symlink"),
              QStringList({"public.symlink", "com.apple.alias-file", "public.item"}));
    EXPECT_EQ(UniformTypes::typeTree("com.example.unknown"), QStringList{"com.example.unknown"});
}

TEST(UniformTypes, DynamicIdentifiersAreStableAndReversible)
{
    // The spelling is stored in rules: it must never change.
    EXPECT_EQ(dyn("application/x-zerosize"), "dyn.mmfyha3djmnqxi2lpnyxxqll2mvzg643jpjsq");
    for (const char* mimeType : {"application/x-zerosize", "inode/fifo", "x-unknown/x-ü+z.1"}) {
        const QString identifier = dyn(mimeType);
        EXPECT_TRUE(UniformTypes::isDynamic(identifier)) << mimeType;
        EXPECT_EQ(UniformTypes::mimeTypeForDynamicIdentifier(identifier),
                  TypeIdentifierTable::canonicalMimeType(QString::fromUtf8(mimeType)));
        EXPECT_EQ(UniformTypes::identifierForMimeType(QString::fromUtf8(mimeType)), identifier);
        EXPECT_EQ(UniformTypes::mimeTypesForIdentifier(identifier).size(), 1);
    }
    EXPECT_EQ(dyn("application/x-gzpostscript"), dyn("application/x-gzpostscript"));
    for (const char* junk : {"dyn.m", "dyn.m!!", "dyn.mA", "dyn.a123", "public.data", "dyn.m1"})
        EXPECT_FALSE(UniformTypes::isDynamic(QString::fromLatin1(junk))) << junk;
    EXPECT_EQ(UniformTypes::identifierForMimeType(""), "");
}

TEST(UniformTypes, IdentifiersForExtensions)
{
    struct Case { const char* extension; const char* first; };
    const Case cases[] = {
        {"zip", "public.zip-archive"},   {".PDF", "com.adobe.pdf"},   {"txt", "public.plain-text"},
        {"jpg", "public.jpeg"},          {"JPEG", "public.jpeg"},     {"tar.gz", "org.gnu.gnu-zip-tar-archive"},
        {"docx", "org.openxmlformats.wordprocessingml.document"},     {"7z", "org.7-zip.7-zip-archive"},
        {"rar", "com.rarlab.rar-archive"}, {"desktop", "com.apple.application-bundle"},
        {"mov", "com.apple.quicktime-movie"}, {"heic", "public.heic"}, {"ics", "public.calendar-event"},
        {"vcf", "public.vcard"},         {"eml", "public.email-message"}, {"py", "public.python-script"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UniformTypes::identifiersForExtension(QString::fromLatin1(c.extension)).value(0),
                  QString::fromLatin1(c.first))
            << c.extension;
    EXPECT_TRUE(UniformTypes::identifiersForExtension("").isEmpty());
    EXPECT_TRUE(UniformTypes::identifiersForExtension("no-such-extension-anywhere").isEmpty());
    EXPECT_TRUE(UniformTypes::identifiersForExtension("a/b").isEmpty());
}

TEST(UniformTypes, KindNames)
{
    const QMimeDatabase database;
    EXPECT_EQ(UniformTypes::kindForIdentifier("public.folder"), "Folder");
    EXPECT_EQ(UniformTypes::kindForIdentifier("public.symlink"), "Alias");
    EXPECT_EQ(UniformTypes::kindForIdentifier("com.apple.alias-file"), "Alias");
    EXPECT_EQ(UniformTypes::kindForIdentifier("public.image"), "Image");
    EXPECT_EQ(UniformTypes::kindForIdentifier("public.jpeg"), database.mimeTypeForName("image/jpeg").comment());
    EXPECT_EQ(UniformTypes::kindForIdentifier(dyn("inode/fifo")), database.mimeTypeForName("inode/fifo").comment());
    EXPECT_EQ(UniformTypes::kindForIdentifier("com.example.unknown"), "");
}
