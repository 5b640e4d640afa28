#pragma once

class ComVantorel_FerloFilenamePatternEditorController;

// Gives a name pattern editor (or one of its variants) the token menus of
// the option editors, so that every token of its edit field offers its
// case, digits, counter, date pattern, list item, alternate formats,
// replacements and default; a token standing for a custom token gets the
// text and number options of what the rule's other uses of that token
// capture (the editor's custom token instances). The option editors are
// made for that pattern editor alone and go with it; a change through them
// refreshes its example, and "Edit Date Pattern…" opens its date pattern
// editor.
class ComVantorel_FerloPatternTokenMenus {
public:
    ComVantorel_FerloPatternTokenMenus() = delete;

    static void install(ComVantorel_FerloFilenamePatternEditorController& editor);
};
