#pragma once

#include "platform/core/Date.h"
#include "platform/core/Value.h"
#include "pane/editor/rows/ValueType.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The value area of a single condition row as the row holds it, one field
// per kind of control (a text field keeps its text while another value type
// shows, as the row's controls do), and the two ways between that state
// and a condition's right-hand value for the operator's value type:
// value() builds it, show() reads a stored one back.
//
// Value types and their state ("Value Type" of the vocabulary's operator):
//   "string"                 text; a template with "${VALUE}" holds it
//   "number"                 number
//   "boolean", "none"        nothing (the value is YES, or the null object)
//   "array"                  listIndex into the operator's template
//   "kind"                   kind (a type identifier or "ferlokind:" name)
//   "time interval","bytes"  amount, in seconds or bytes
//   "date"                   dateChoice with dateKeyPath, dateToken or date
//   "color"                  color (a label number)
//   "ranking"                rankingCount and rankingTag (1 or -1)
//   "tags"                   tags (a list of tag names)
//   "recurrence"             recurrence (the row's own time recurrence)
//   "shellscript", "javascript"
//                            script (a script value or a script file)
//   "pattern"                pattern (strings and match tokens, shared with
//                            the pattern editor) and, for a text content
//                            pattern, occurrence ("matchOccurrenceOption")
class ComVantorel_FerloCriteriaValueState {
    Q_DECLARE_TR_FUNCTIONS(ComVantorel_FerloCriteriaValueState)

public:
    // What the value area is shown for: the condition's attribute key and
    // the operator's value description.
    struct Context {
        QString attributeKey;
        QString valueType;
        platform::Value displayValues;
        platform::Value valueTemplate;
    };
    enum class DateChoice { keyPath, customToken, specificDate };
    // One item of the date pop-up before the custom tokens and "specific date".
    struct DateItem {
        QString title;
        QString keyPath;
        bool enabled = true;
    };

    static inline const QString extensionAttribute = QStringLiteral("extension");
    // The value type of a match pattern, the one that captures custom tokens.
    static inline const QString patternValueType = QString(ComVantorel_FerloValueType::pattern);
    // The script value types whose script the row's script pop-up holds
    // (an AppleScript it cannot).
    static inline const QStringList heldScriptValueTypes = {
        QString(ComVantorel_FerloValueType::shellScript),
        QString(ComVantorel_FerloValueType::javaScript)
    };
    // A pattern tested against this attribute searches a text: it may
    // choose which of its matches counts.
    static inline const QString contentAttribute = QStringLiteral("textContent");
    // A duration first shown as 0 becomes one hour.
    static constexpr qint64 defaultDuration = 3600;

    QString text;
    platform::Value number;
    std::optional<qsizetype> listIndex;
    platform::Value kind;
    platform::Value amount;
    DateChoice dateChoice = DateChoice::keyPath;
    QString dateKeyPath;
    platform::Value dateToken;
    platform::Date date;
    platform::Value color;
    qint64 rankingCount = 0;
    int rankingTag = 1;
    platform::Value tags;
    // Always a ComVantorel_FerloTimeRecurrence once prepared for its type.
    // value() hands out a copy: a condition built once never changes with
    // the row.
    platform::Value recurrence;
    // What the script pop-up gives: a shell script or a file alias (or an
    // older rule's absolute path) for "shellscript", a JavaScript script value for
    // "javascript"; null while an embedded script does not compile.
    platform::Value script;
    platform::Array pattern;
    std::optional<qint64> occurrence;

    static bool isContentPattern(const Context& context) { return context.attributeKey == contentAttribute; }

    // Readies the controls of the context's value type as the row shows
    // them first: a duration of 0 becomes an hour, an unset size 0, a
    // missing recurrence 00:00 any day, a date that would compare the
    // attribute with itself the first other choice, a ranking direction the
    // template lacks the first one.
    void prepare(const Context& context);

    // The template's key paths as date choices; the attribute being tested
    // is never offered as its own comparison value.
    static QList<DateItem> dateItems(const Context& context);

    // The condition's value; none for an unrecognised value type (logged)
    // or a list choice outside the template. The null value is the "none"
    // type's null object.
    std::optional<platform::Value> value(const Context& context) const;
    // Whether value() gives a condition the rule can hold: present, and
    // neither an empty text nor an empty list.
    bool isValidValue(const Context& context) const;

    // Puts a stored value (ferloValue: a key path or a constant) into the
    // state; false, with *reason, when this value type cannot show it.
    bool show(const Context& context, const platform::Value& stored, QString* reason);

private:
    QString storedText(const Context& context) const;
    bool showText(const Context& context, const platform::Value& stored, QString* reason);
    bool showDate(const platform::Value& stored, QString* reason);
    bool showRanking(const Context& context, const platform::Value& stored, QString* reason);
    bool showRecurrence(const platform::Value& stored, QString* reason);
    bool showScript(const Context& context, const platform::Value& stored, QString* reason);
    bool showPattern(const Context& context, const platform::Value& stored, QString* reason);
    std::optional<platform::Value> patternValue(const Context& context) const;
    std::optional<platform::Value> dateValue() const;
};
