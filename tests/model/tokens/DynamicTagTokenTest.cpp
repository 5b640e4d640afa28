/*
 * Renders tag tokens, whose text comes from a sub-pattern of file-name tokens and literals looked
 * up in a dictionary of values. The option bits given for the outer pattern also apply inside the
 * sub-pattern. A second test sends a tag through an archive and checks that the sub-pattern comes
 * back and still renders.
 */
#include "model/tokens/DynamicTagToken.h"

#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/Registration.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <gtest/gtest.h>

using platform::Array;
using platform::Dictionary;
using platform::Value;
using Tag = ComVantorel_FerloDynamicTagToken;

TEST(DynamicTagTokenTest, RendersItsNamePatternWithFileNameRules)
{
    const Dictionary values{{QStringLiteral("displaySmartExtension"), QStringLiteral(".pdf")},
                            {QStringLiteral("kind"), QStringLiteral("PDF/A document")}};
    const auto extension = Tag::initWithName(QStringLiteral("tag"));
    extension->setSubTokens(Array{ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("extension"))});
    EXPECT_EQ(Tag::formattedStringFromTokens(Array{extension}, values, 0), QStringLiteral(".pdf"));

    const auto kind = Tag::initWithName(QStringLiteral("tag"));
    kind->setSubTokens(Array{QStringLiteral("type "), ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("kind"))});
    // The tag's own case and replacements play no part; the options reach the sub-pattern.
    kind->setStringCase(3);
    EXPECT_EQ(Tag::formattedStringFromTokens(Array{kind, QStringLiteral("!")}, values, 0), QStringLiteral("type PDF/A document!"));
    // Bit 0x10 turns the slash in the value into a colon, although the value is reached only
    // through the tag's sub-pattern.
    EXPECT_EQ(Tag::formattedStringFromTokens(Array{kind}, values, 0x10), QStringLiteral("type PDF:A document"));
    EXPECT_FALSE(Tag::formatClass().tokenTable());
    // The signature nests the sub-pattern in parentheses with its parts joined by colons. The case
    // set on the tag itself does not appear; sc0 belongs to the inner token.
    EXPECT_EQ(kind->description(), QStringLiteral("{tag:(type :{kind:sc0})}"));
}

TEST(DynamicTagTokenTest, ArchiveKeepsTheSubPattern)
{
    ferloRegisterTokenClasses();
    const auto tag = Tag::initWithName(QStringLiteral("tag"), QStringLiteral("Tag"));
    tag->setSubTokens(Array{QStringLiteral("x-"), ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("name"))});
    const QByteArray data = platform::KeyedArchiver::archivedData(Value(tag));
    // The allowed list names the base token class, yet the object has to come back as a Tag.
    const auto back
        = platform::KeyedUnarchiver::unarchivedObject(data, {ComVantorel_FerloFormatToken::archivedClassName()}).as<Tag>();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(*tag));
    EXPECT_EQ(Tag::formattedStringFromTokens(Array{back}, Dictionary{{QStringLiteral("displayBasename"), QStringLiteral("n")}}, 0),
              QStringLiteral("x-n"));
}
