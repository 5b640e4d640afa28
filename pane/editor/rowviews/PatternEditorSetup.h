#pragma once

struct ComVantorel_FerloPickerContext;
class ComVantorel_FerloFilenamePatternEditorController;

// What an action row gives the pattern editor it makes, beyond its value:
// the token menus of the option editors, and the sheet's attribute picker
// for the "other…" token (none in a sheet without one).
class ComVantorel_FerloPatternEditorSetup {
public:
    ComVantorel_FerloPatternEditorSetup() = delete;

    static void prepare(ComVantorel_FerloFilenamePatternEditorController& editor,
                        const ComVantorel_FerloPickerContext& context);
};
