#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

// How the chosen rule saw one attribute of the file: tested and matched,
// tested and failed, or failed because the rule's evaluation failed on it.
enum class ComVantorel_FerloFileInfoTint { None, Matched, Failed, Error };

// One row of the file info panel: the attribute key as rules store it, the
// text of the left column, and the value as shown. A label colour is shown
// as a swatch and tags as chips, so they travel as such, not as text.
struct ComVantorel_FerloFileInfoRow {
    // The "attribute" of the custom attributes' header row.
    static inline const QString customTokenDividerKey = QStringLiteral("FERLO_CUSTOM_TOKEN_DIVIDER_ROW");

    // Unique within one load; late values find their row by it.
    int id = 0;
    QString attribute;
    QString displayAttribute;
    QString displayValue;
    std::optional<int> labelIndex;
    QStringList tags;
    ComVantorel_FerloFileInfoTint tint = ComVantorel_FerloFileInfoTint::None;

    bool isHeader() const { return attribute == customTokenDividerKey; }
};

using ComVantorel_FerloFileInfoRows = QList<ComVantorel_FerloFileInfoRow>;

// Rows handed from the loading thread to the main thread. The position of
// the custom attributes' header travels with the rows it belongs to, so the
// main thread never reads a number the loading thread is still writing.
struct ComVantorel_FerloFileInfoBatch {
    quint64 generation = 0;
    ComVantorel_FerloFileInfoRows rows;
    // Index within `rows` of the header row, when this batch holds it.
    std::optional<int> customHeaderOffset;
};

// A value that arrived after its row (a folder's size, a document's text).
struct ComVantorel_FerloFileInfoLateValue {
    quint64 generation = 0;
    int rowId = 0;
    QString displayValue;
};

Q_DECLARE_METATYPE(ComVantorel_FerloFileInfoBatch)
Q_DECLARE_METATYPE(ComVantorel_FerloFileInfoLateValue)
