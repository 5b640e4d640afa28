#pragma once

#include "platform/core/Object.h"

#include <QList>

#include <functional>

struct ComVantorel_FerloPickerContext;
class ComVantorel_FerloFilenamePatternEditorController;
class QWidget;

// What an action row gives the pattern editor it makes, beyond its value:
// the token menus of the option editors, the sheet's attribute picker for
// the "other…" token (none in a sheet without one), and the rule's custom
// tokens the row may use: those of the rows above the one holding `inRow`
// and the row's own (`ownTokens`, none when unset), for the palette, and
// every use of them, for the text and number options of their tokens.
class ComVantorel_FerloPatternEditorSetup {
public:
    using OwnTokens = std::function<QList<platform::ObjectPtr>()>;

    ComVantorel_FerloPatternEditorSetup() = delete;

    static void prepare(ComVantorel_FerloFilenamePatternEditorController& editor,
                        const ComVantorel_FerloPickerContext& context, const QWidget* inRow,
                        OwnTokens ownTokens = {});
};
