#include "tests/model/files/FileTreeFixture.h"

#include "model/files/Common.h"
#include "platform/core/PropertyList.h"
#include "platform/system/Bundle.h"
#include "tests/platform/metadata/fixtures/MediaFixtures.h"
#include "tests/platform/text/fixtures/TextFixtures.h"

#include <QDir>
#include <QFile>

#include <sys/xattr.h>

bool FileTree::writeFile(const QString& path, const QByteArray& bytes)
{
    return ferlotest::TextFixtures::writeFile(path, bytes);
}

bool FileTree::setXattr(const QString& path, const QByteArray& name, const QByteArray& value)
{
    return ::setxattr(QFile::encodeName(path).constData(), name.constData(), value.constData(), size_t(value.size()),
                      0)
        == 0;
}

bool FileTree::build(const QString& rootPath)
{
    root = rootPath;
    const auto at = [this](const char* relative) { return root + QLatin1Char('/') + QLatin1String(relative); };
    plain = at("plain.txt");
    tagged = at("tagged.txt");
    hidden = at(".hidden");
    link = at("link.txt");
    pdf = at("document.pdf");
    jpeg = at("photo.jpg");
    zip = at("archive.zip");
    empty = at("empty.dat");
    dotted = at("a.b.c");
    folder = at("folder");
    child = at("folder/child.txt");
    secret = at("folder/.secret");
    nested = at("folder/nested");
    deep = at("folder/nested/deep.txt");
    emptyFolder = at("emptyfolder");

    bool ok = QDir().mkpath(nested) && QDir().mkpath(emptyFolder);
    ok = ok && writeFile(plain, "hello world\n") && writeFile(tagged, "tagged\n") && writeFile(hidden, "shh\n")
        && writeFile(empty, QByteArray()) && writeFile(dotted, "abc") && writeFile(child, "child")
        && writeFile(secret, "sec") && writeFile(deep, "deep");
    ok = ok && QFile::link(QStringLiteral("plain.txt"), link);

    ok = ok && setXattr(tagged, "user.xdg.tags", tags.join(QLatin1Char(',')).toUtf8())
        && setXattr(tagged, "user.xdg.comment", comment.toUtf8())
        && setXattr(tagged, "user.xdg.origin.url", originUrl.toUtf8())
        && setXattr(tagged, "user.xdg.referrer.url", referrerUrl.toUtf8())
        && setXattr(tagged, "user.ferlo.label", QByteArray::number(labelNumber));

    ferlotest::MediaFixtures::PdfInfo info;
    info.title = QStringLiteral("Fixture document");
    info.author = QStringLiteral("Ferlo Tests");
    info.keywords = pdfKeywords;
    ok = ok && ferlotest::MediaFixtures::writePdf(pdf, pdfPages, info);

    ok = ok && ferlotest::MediaFixtures::writeFile(jpeg, ferlotest::MediaFixtures::jpeg(16, 8))
        && ferlotest::MediaFixtures::setImageMetadata(
               jpeg, {{QStringLiteral("Exif.Photo.DateTimeOriginal"), exifDateTaken},
                      {QStringLiteral("Iptc.Application2.Keywords"), photoKeywords.at(0)},
                      {QStringLiteral("Iptc.Application2.Keywords"), photoKeywords.at(1)}});

    ok = ok && writeFile(zip, ferlotest::TextFixtures::zip({{"a.txt", "first"}, {"b.txt", "second"}}));
    return ok;
}

void FileTreeFixture::TearDown()
{
    ComVantorel_FerloCommon::setFerloBundle(std::nullopt);
    SystemInfoFixture::TearDown();
}

void FileTreeFixture::installImporter(const QString& importer)
{
    const QString pane = base + QStringLiteral("/Ferlo.prefPane");
    const platform::Dictionary info{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.vantorel.Ferlo")}};
    ASSERT_TRUE(writeFile(pane + QStringLiteral("/Contents/Info.plist"),
                          platform::PropertyList::write(info, platform::PropertyListFormat::Xml)));
    const QString bin = pane + QStringLiteral("/Contents/bin");
    QFile::remove(bin + QStringLiteral("/ferloimporter"));
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QFile::link(importer, bin + QStringLiteral("/ferloimporter")));
    platform::Error error;
    const std::optional<platform::Bundle> bundle = platform::Bundle::bundleWithPath(pane, &error);
    ASSERT_TRUE(bundle) << error.toString().toStdString();
    ComVantorel_FerloCommon::setFerloBundle(bundle);
}
