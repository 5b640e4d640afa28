#include "pemmet/TextImporter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

namespace {

class TextImporterTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& contents)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(TextImporterTest, PathsAndFileURLsGiveTheText)
{
    const QByteArray text = "Grüße aus Köln\nzweite Zeile\n";
    const QString path = write(QStringLiteral("Notiz für mich #1.txt"), text);
    const QString expected = QString::fromUtf8(text);
    const QUrl url = QUrl::fromLocalFile(path);

    EXPECT_EQ(ComVantorel_PemmetTextImporter::textContentOfFileAtURL(path), expected);
    EXPECT_EQ(ComVantorel_PemmetTextImporter::textContentOfFileAtURL(url), expected);
    EXPECT_EQ(ComVantorel_PemmetTextImporter::textContentOfFileAtURL(QString::fromLatin1(url.toEncoded())), expected);
    EXPECT_EQ(ComVantorel_PemmetTextImporter::textContentOfFileAtURL(QStringLiteral("file://localhost") + url.path(QUrl::FullyEncoded)),
              expected);

    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(ComVantorel_PemmetTextImporter::textContentOfFileAtURL(QStringLiteral("Notiz für mich #1.txt")), expected);
    QDir::setCurrent(previous);
}

TEST_F(TextImporterTest, ADocumentWithoutWordsIsAnEmptyText)
{
    const QString path = write(QStringLiteral("blank.html"), "<html><head></head><body> </body></html>\n");
    const std::optional<QString> text = ComVantorel_PemmetTextImporter::textContentOfFileAtURL(path);
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->trimmed().isEmpty());
}

TEST_F(TextImporterTest, NoTextOrNoFileIsNone)
{
    const QString binary = write(QStringLiteral("data.bin"), QByteArray("\x00\x01\x02\xff\xfe\x00\x10", 7).repeated(200));
    const QString empty = write(QStringLiteral("empty.txt"), QByteArray());
    const QString text = write(QStringLiteral("a.txt"), "words");
    const QString cases[] = {
        dir.filePath(QStringLiteral("missing.txt")),
        QString::fromLatin1(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.txt"))).toEncoded()),
        empty,
        binary,
        dir.path(),
        QString(),
        QStringLiteral("https://example.com/a.txt"),
        QStringLiteral("file://otherhost") + text,
        QStringLiteral("file:relative/a.txt"),
    };
    for (const QString& item : cases)
        EXPECT_EQ(ComVantorel_PemmetTextImporter::textContentOfFileAtURL(item), std::nullopt) << item.toStdString();
    EXPECT_EQ(ComVantorel_PemmetTextImporter::textContentOfFileAtURL(QUrl(QStringLiteral("https://example.com/a.txt"))),
              std::nullopt);
}
