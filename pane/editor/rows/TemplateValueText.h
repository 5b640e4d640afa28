#pragma once

#include <QString>

#include <optional>

// The text a user typed into a condition whose operator stores it through a
// value template ("*${VALUE}*"): filling the template, and finding the typed
// text again in a stored value so that the row reopens showing it.
//
// Reading back solves the fill for the typed text instead of scanning for
// the template's literals, so typed text that itself holds those literals
// ("a*b" in "*${VALUE}*"), and templates that begin with the placeholder,
// reopen exactly as typed.
class ComVantorel_FerloTemplateValueText {
public:
    // The name of the placeholder the rule editor fills: "VALUE".
    static inline const QString valueTokenName = QStringLiteral("VALUE");

    // `templateText` with every placeholder of valueTokenName replaced by `typed`.
    static QString filled(const QString& templateText, const QString& typed);

    // The typed text that fills `templateText` into exactly `stored`; none
    // when the template has no placeholder or no typed text gives `stored`.
    static std::optional<QString> typedText(const QString& templateText, const QString& stored);
};
