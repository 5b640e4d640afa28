// Value templates of the rule vocabulary: filling in the placeholder and
// reading the value back, including a value that contains the text before
// the placeholder.

#include "model/rules/ValueTemplate.h"

#include <gtest/gtest.h>

#include <optional>

namespace {
const QString value = QStringLiteral("VALUE");
} // namespace

TEST(ValueTemplate, ReplacesEveryPlaceholderLiterally)
{
    EXPECT_EQ(ferloReplaceTokenWithName(QStringLiteral("*.${VALUE}"), value, QStringLiteral("pdf")), QStringLiteral("*.pdf"));
    EXPECT_EQ(ferloReplaceTokenWithName(QStringLiteral("${VALUE} and ${VALUE}"), value, QStringLiteral("x")),
              QStringLiteral("x and x"));
    // Case counts, and a value with $ or braces is not read as a placeholder.
    EXPECT_EQ(ferloReplaceTokenWithName(QStringLiteral("${value}"), value, QStringLiteral("x")), QStringLiteral("${value}"));
    EXPECT_EQ(ferloReplaceTokenWithName(QStringLiteral("a${VALUE}b"), value, QStringLiteral("${VALUE}")),
              QStringLiteral("a${VALUE}b"));
}

TEST(ValueTemplate, ReadsTheValueBackThroughTheTemplate)
{
    struct Case {
        const char* templateText;
        const char* filled;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"*.${VALUE}", "*.pdf", QStringLiteral("pdf")},
        {"kind == '${VALUE}' here", "kind == 'PDF document' here", QStringLiteral("PDF document")},
        // White space is skipped where the scan stands, not inside the value.
        {"[${VALUE}]", "  [ spaced out]", QStringLiteral("spaced out")},
        {"<${VALUE}>", "<a b>", QStringLiteral("a b")},
        // The end marker is missing: the value runs to the end.
        {"<${VALUE}>", "<open", QStringLiteral("open")},
        // The placeholder begins the template: nothing to anchor on.
        {"${VALUE}.txt", "name.txt", std::nullopt},
        // No placeholder, or the beginning does not match.
        {"*.pdf", "*.pdf", std::nullopt},
        {"*.${VALUE}", "x.pdf", std::nullopt},
        // Nothing where the value should be.
        {"*.${VALUE}", "*.", std::nullopt},
        {"<${VALUE}>", "<>", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filled);
        EXPECT_EQ(ferloExtractValueFromString(QString::fromUtf8(c.templateText), QString::fromUtf8(c.filled), value),
                  c.expected);
    }
}

TEST(ValueTemplate, PlaceholderAtTheEndTakesTheRestOfTheText)
{
    // Reading up to the next occurrence of the text before the placeholder
    // would cut this value at its second "*.".
    EXPECT_EQ(ferloExtractValueFromString(QStringLiteral("*.${VALUE}"), QStringLiteral("*.tar*.gz"), value),
              QStringLiteral("tar*.gz"));
    EXPECT_EQ(ferloExtractValueFromString(QStringLiteral("Project ${VALUE}"), QStringLiteral("Project Project X"), value),
              QStringLiteral("Project X"));
}

TEST(ValueTemplate, RoundTripsWhatTheEditorStores)
{
    const QString templates[] = {QStringLiteral("*.${VALUE}"), QStringLiteral("(${VALUE})"),
                                 QStringLiteral("tag: ${VALUE};")};
    for (const QString& templateText : templates) {
        SCOPED_TRACE(templateText.toStdString());
        const QString typed = QStringLiteral("my value.tar*.gz");
        const QString stored = ferloReplaceTokenWithName(templateText, value, typed);
        EXPECT_EQ(ferloExtractValueFromString(templateText, stored, value), typed);
    }
}
