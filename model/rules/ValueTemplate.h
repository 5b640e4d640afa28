#pragma once

#include <QString>

#include <optional>

// Value templates of the rule vocabulary: the rule editor stores a
// condition's value as a template holding a placeholder "${NAME}" (the
// editor uses the name "VALUE"), filled with what the user typed:
// "*.${VALUE}" with "pdf" gives "*.pdf", and reading "*.pdf" back through
// the template gives "pdf" again.

// The placeholder of `name`: "${name}".
QString ferloPlaceholderForTokenName(const QString& name);

// `templateText` with every occurrence of the placeholder of `name` replaced
// by `value` (literal, case-sensitive).
QString ferloReplaceTokenWithName(const QString& templateText, const QString& name, const QString& value);

// The value a filled-in text holds at the placeholder of `name`: the
// template's text before the placeholder must begin the filled-in text
// (white space skipped at the scan positions), and the value runs up to the
// template's text after the placeholder, or to the end of the text when the
// placeholder ends the template. None when the template has no placeholder,
// begins with it, or its beginning does not match.
std::optional<QString> ferloExtractValueFromString(const QString& templateText, const QString& filledText,
                                                   const QString& name);
