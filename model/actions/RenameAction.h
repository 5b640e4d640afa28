#pragma once

#include "model/actions/Action.h"

// "rename": gives the matching item the name its pattern (an array of
// format tokens, rendered with the options 0x50: "/" becomes ":", one
// leading "." is dropped) renders, in composed Unicode form (NFC).
//
// A name that cannot be one (empty, ".", "..", longer than 255 bytes) is
// refused. A name already taken by another item (told by device and inode,
// never by comparing names, so a file that differs only in letter case is
// another item) is not replaced: with a counter token the counter grows until
// the name is free (or a unique name is taken when the counter does not show),
// else a unique name is taken. A name that is the item itself under other
// letter case (a case-insensitive volume) is a rename in place through a
// temporary name.
//
// With a counter token the folder's lock file is held from reading the
// counter to writing it back, which happens only after a successful rename.
// Archived as "ComVantorel_FerloRenameAction".
class ComVantorel_FerloRenameAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloRenameAction"); }
    static void registerKind();
    static constexpr quint64 renderingOptions = 0x50;

    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("rename"); }
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;
    bool usesPatterns() const override { return true; }
    bool isValid() const override { return !parameter().isNull(); }

    // Whether the pattern holds a format token named "counter" (top level).
    static bool usesCounter(const platform::Array& pattern);

protected:
    ComVantorel_FerloActionPtr makeEmpty() const override { return std::make_shared<ComVantorel_FerloRenameAction>(); }

private:
    // The free name for `wanted` in `folder`: counting up, else unique.
    // Empty when none, with *error set when the counter ran out of numbers.
    static QString freeName(const FilePtr& file, const platform::Array& pattern, const QString& folder,
                            const QString& wanted, bool counter, platform::Error* error);
};
