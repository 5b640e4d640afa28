/*
 * Looks up a file label's colour and its translated name by index, both from one constant table
 * that is checked against the index range before each read.
 */
#include "platform/ui/LabelColourTable.h"

#include <QCoreApplication>

#include <array>

namespace platform::ui {

namespace {

struct Entry {
    const char* name;
    QRgb rgb;
};

// A row's position is its label index, so reordering rows changes what an index shows.
constexpr std::array<Entry, LabelColourTable::count> entries{{
    {QT_TRANSLATE_NOOP("LabelColourTable", "No label"), 0},
    {QT_TRANSLATE_NOOP("LabelColourTable", "Red"), 0xffe5484d},
    {QT_TRANSLATE_NOOP("LabelColourTable", "Orange"), 0xfff5a623},
    {QT_TRANSLATE_NOOP("LabelColourTable", "Yellow"), 0xfff2cd2c},
    {QT_TRANSLATE_NOOP("LabelColourTable", "Green"), 0xff5cb85c},
    {QT_TRANSLATE_NOOP("LabelColourTable", "Blue"), 0xff3d8ef0},
    {QT_TRANSLATE_NOOP("LabelColourTable", "Purple"), 0xffa96bd8},
    {QT_TRANSLATE_NOOP("LabelColourTable", "Grey"), 0xff9a9a9a},
}};

} // namespace

QColor LabelColourTable::colour(int index)
{
    // Index 0 is turned away here because its stored 0 would come out as a valid, fully
    // transparent colour instead of an invalid one.
    if (index <= 0 || index >= count)
        return {};
    return QColor::fromRgba(entries[std::size_t(index)].rgb);
}

QString LabelColourTable::name(int index)
{
    if (index < 0 || index >= count)
        return {};
    return QCoreApplication::translate("LabelColourTable", entries[std::size_t(index)].name);
}

} // namespace platform::ui
