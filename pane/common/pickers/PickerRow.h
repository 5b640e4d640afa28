#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One row of a picker's table: what is stored when it is chosen (`key`),
// what the user reads (`title`, `description`), and whether it is one of
// the system's own (built-in) entries.
struct ComVantorel_FerloPickerRow {
    QString key;
    QString title;
    QString description;
    bool builtIn = false;
};

using ComVantorel_FerloPickerRows = QList<ComVantorel_FerloPickerRow>;
Q_DECLARE_METATYPE(ComVantorel_FerloPickerRow)
Q_DECLARE_METATYPE(ComVantorel_FerloPickerRows)
