#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What a drag out of the folder list or the rule list carries to a drop in
// the same window: positions, not objects. A folder drag names the dragged
// row; a rule drag names the folder row it started from and the real
// indexes of its rules in that folder's rule set.
//
// Each window has its own session text, and a payload from another session
// (another window, another program that wrote our type) decodes as none:
// positions only mean something in the lists they were taken from. The
// bytes are "<session> <row> <index>,<index>,..." in ASCII; anything longer
// than maxSize, malformed, negative, unordered or repeated decodes as none.
struct ComVantorel_FerloListDragPayload {
    static inline const QString folderType = QStringLiteral("application/x-ferlo-folder");
    static inline const QString ruleLocationType = QStringLiteral("application/x-ferlo-rule-location");
    static constexpr qsizetype maxSize = qsizetype(1) << 20;

    QByteArray session;
    int row = -1;
    QList<int> indexes; // ascending; empty for a folder drag

    QByteArray encode() const;
    static std::optional<ComVantorel_FerloListDragPayload> decode(const QByteArray& data, const QByteArray& session);
    // A session text for a new window.
    static QByteArray newSession();
};
