#pragma once

#include "model/tokens/FormatTokenClass.h"
#include "model/tokens/TokenTable.h"

#include <QString>

// The class object of a match token class: a table of built-in tokens of
// its own (not the format tokens' table), filled once by the class on first
// use, under the class's archived name.
class ComVantorel_FerloMatchTokenClass : public ComVantorel_FerloFormatTokenClass {
public:
    ComVantorel_FerloMatchTokenClass(QString className, const ComVantorel_FerloFormatTokenClass& superclass)
        : className_(std::move(className)), superclass_(&superclass)
    {
    }

    QString className() const override { return className_; }
    ComVantorel_FerloTokenTable* tokenTable() const override { return &table_; }

protected:
    const ComVantorel_FerloFormatTokenClass* superclass() const override { return superclass_; }

private:
    QString className_;
    const ComVantorel_FerloFormatTokenClass* superclass_;
    mutable ComVantorel_FerloTokenTable table_;
};
