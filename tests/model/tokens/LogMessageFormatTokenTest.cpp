/*
 * Renders log message patterns from a dictionary with the entries file, rule, time and folder, and
 * checks the table from which the tokens are made. A token is fetched by name and, when its
 * pattern is rendered, replaced by the entry filed under that same name, with the literals between
 * left alone.
 */
#include "model/tokens/LogMessageFormatToken.h"

#include <gtest/gtest.h>

using platform::Array;
using platform::Dictionary;
using LogToken = ComVantorel_FerloLogMessageFormatToken;

TEST(LogMessageFormatTokenTest, EachTokenReadsItsEntry)
{
    const Dictionary values{{QStringLiteral("file"), QStringLiteral("IMG_0041.jpg")},
                            {QStringLiteral("rule"), QStringLiteral("Photos")},
                            {QStringLiteral("time"), QStringLiteral("12:05")},
                            {QStringLiteral("folder"), QStringLiteral("Downloads")}};
    EXPECT_EQ(ComVantorel_FerloFormatToken::formattedStringFromTokens(
                  Array{LogToken::tokenWithName(QStringLiteral("file")), QStringLiteral(" arrived")}, values, 0),
              QStringLiteral("IMG_0041.jpg arrived"));
    const Array all{LogToken::tokenWithName(QStringLiteral("rule")), QStringLiteral(" moved "),
                    LogToken::tokenWithName(QStringLiteral("file")), QStringLiteral(" from "),
                    LogToken::tokenWithName(QStringLiteral("folder")), QStringLiteral(" at "),
                    LogToken::tokenWithName(QStringLiteral("time"))};
    EXPECT_EQ(ComVantorel_FerloFormatToken::formattedStringFromTokens(all, values, 0),
              QStringLiteral("Photos moved IMG_0041.jpg from Downloads at 12:05"));
    // A missing entry renders as empty text, not as an error or the token's name, so the literals
    // close up and leave double spaces.
    EXPECT_EQ(ComVantorel_FerloFormatToken::formattedStringFromTokens(all, Dictionary(), 0),
              QStringLiteral(" moved  from  at "));
}

// The names come back in a fixed order, which the comparison of lists checks too. The label is the
// capitalised "Time" while the display value stays "time", and the signature has no string case
// part. The cast makes sure that the lookup gives the derived type and not a plain format token;
// an unknown name gives null.
TEST(LogMessageFormatTokenTest, TableRows)
{
    EXPECT_EQ(LogToken::formatClass().tokenNames(),
              (QStringList{QStringLiteral("file"), QStringLiteral("rule"), QStringLiteral("time"), QStringLiteral("folder")}));
    const auto time = LogToken::tokenWithName(QStringLiteral("time"));
    EXPECT_EQ(time->labelText(), QStringLiteral("Time"));
    EXPECT_EQ(time->displayValue(), QStringLiteral("time"));
    EXPECT_EQ(time->description(), QStringLiteral("{time}"));
    EXPECT_TRUE(std::dynamic_pointer_cast<LogToken>(time));
    EXPECT_FALSE(LogToken::tokenWithName(QStringLiteral("name")));
}
