#pragma once

#include "platform/core/Error.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The "Exec" value of a desktop entry turned into argument vectors, never into
// shell text. The value is the key's string (general escapes already
// resolved); arguments are split at blanks, may be double-quoted (inside,
// "\\" escapes `"`, "`", "$" and "\\"), and, as real entries are written for
// a shell, may also use single quotes and backslash escapes outside quotes.
//
// Field codes: %f one file, %F all files, %u one URL, %U all URLs, %i "--icon"
// and the Icon value, %c the localised name, %k the entry's own path, %% a
// "%". The deprecated %d %D %n %N %v %m are dropped. Refused as malformed
// (they would splice file names into text an interpreter parses, or run the
// opened file itself): a file code inside a quoted argument, %F/%U/%i sharing
// an argument with other text, more than one file code, a field code as the
// program, an unknown code and an unterminated quote.
class DesktopExecLine {
public:
    struct Context {
        QString name;            // for %c
        QString icon;            // for %i
        QString desktopFilePath; // for %k
    };

    static std::optional<DesktopExecLine> parse(const QString& exec, Error* error);

    // Which key file an Exec line is written for: a desktop entry, where a
    // literal "%" is written "%%", or a D-Bus activation (service) file,
    // whose daemon gives "%" no meaning.
    enum class Target { DesktopEntry, DBusActivation };
    // The Exec value, as the key file holds it, that runs `arguments` as they
    // stand. An argument that holds a blank or a character a shell gives
    // meaning to is double-quoted, with `"`, "`", "$" and "\\" escaped
    // inside; the key file's own string escapes then double every backslash
    // (both readers resolve them before splitting the line). The caller
    // appends any field code (" %F"). Non-ASCII letters stay as they are.
    static QString written(const QStringList& arguments, Target target);

    // The program as written (a name to find in $PATH or an absolute path).
    QString program() const;
    // Whether the line names where files go (%f %F %u %U).
    bool takesFiles() const { return fileCode_ != 0; }
    bool takesMultipleFiles() const { return fileCode_ == 'F' || fileCode_ == 'U'; }

    // The argument vectors that open `paths` (made absolute; %u/%U get file
    // URLs): one per file for %f/%u, one for all of them for %F/%U. A line
    // without a file code gets the paths appended, so files asked to be opened
    // are never silently dropped. With no paths, a file code expands to nothing.
    QList<QStringList> commandLines(const QStringList& paths, const Context& context) const;

private:
    struct Piece {
        QString text;   // literal text, when code is 0
        char code = 0;  // field code letter
    };
    using Argument = QList<Piece>;

    class Parser;
    QStringList expand(const QStringList& paths, const Context& context) const;

    QList<Argument> arguments_;
    char fileCode_ = 0;
};

} // namespace platform
