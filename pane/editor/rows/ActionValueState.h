#pragma once

#include "platform/core/Value.h"
#include "pane/editor/rows/ValueType.h"

#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The value area of an action row as the row holds it, one field per kind
// of control (the text field keeps its text while another kind shows, as
// the row's controls do), and the two ways between that state and an
// action's parameter for the kind's value type: value() builds it, show()
// reads a stored one back.
//
// Value types ("Value Type" of the vocabulary's action entry) and their state:
//   absent, "", "none"        nothing: the action takes no parameter
//   "color"                   color (a label number; null until one is chosen)
//   "string"                  text
//   "array string"            text, the words between commas ("a, b")
//   "array"                   listIndex into the entry's "Value Template"
//   "folder", "url", "application", scripts, patterns, "item or pattern",
//   "tags"                    held[action name]: the object itself (a folder,
//                             a server, a token list, ...), kept per kind so
//                             that trying another kind never carries a
//                             parameter of one kind into another
// Media-library and Automator values have no control here: rows holding
// them stay preserved.
class ComVantorel_FerloActionValueState {
    Q_DECLARE_TR_FUNCTIONS(ComVantorel_FerloActionValueState)

public:
    // What the value area is shown for: the action's name and its entry's
    // value type, display values and template.
    struct Context {
        QString actionName;
        QString valueType;
        platform::Value displayValues;
        platform::Value valueTemplate;
    };

    static inline const QStringList textValueTypes
        = {QString(ComVantorel_FerloValueType::string), QString(ComVantorel_FerloValueType::arrayString)};
    static inline const QStringList patternValueTypes
        = {
            QString(ComVantorel_FerloValueType::filePattern),
            QString(ComVantorel_FerloValueType::folderPattern),
            QString(ComVantorel_FerloValueType::commentPattern),
            QString(ComVantorel_FerloValueType::messagePattern)
        };
    // Values whose lists come from applications this system does not have.
    static inline const QStringList unavailableValueTypes
        = {QString(ComVantorel_FerloValueType::iTunes), QString(ComVantorel_FerloValueType::iPhoto),
           QString(ComVantorel_FerloValueType::aperture), QString(ComVantorel_FerloValueType::photos),
           QString(ComVantorel_FerloValueType::automator)};

    QString text;
    platform::Value color;
    std::optional<qsizetype> listIndex;
    QHash<QString, platform::Value> held;

    // Whether the value type sets a parameter at all.
    static bool takesValue(const QString& valueType);
    // Value types whose parameter is an object held as it is (held[]).
    static bool holdsObject(const QString& valueType);

    // Readies the controls of a kind as the row shows it first: a list
    // selects its first item, a renaming pattern starts with the file's
    // name and extension, a comment pattern with the file's comment.
    void prepare(const Context& context);

    // The parameter; none for a type without a control (logged). A null
    // value is a missing one (no choice, no words).
    std::optional<platform::Value> value(const Context& context) const;
    // Whether value() holds something: present and neither empty text nor
    // an empty list, and no dynamic tag without tokens. Types that take no
    // value always do.
    bool isValidValue(const Context& context) const;

    // Puts a stored parameter into the state; false, with *reason, when the
    // type's control cannot show it.
    bool show(const Context& context, const platform::Value& stored, QString* reason);

private:
    static QStringList words(const QString& text);
};
