/*
 * Links a pattern editor to its token option menus. The callback installed here builds a new
 * context for each menu, and the functions in it lead back to the editor.
 */
#include "pane/tokens/options/PatternTokenMenus.h"

#include "pane/tokens/FilenamePatternEditorController.h"
#include "pane/tokens/options/TokenOptionEditors.h"

#include <QPointer>

void ComVantorel_FerloPatternTokenMenus::install(ComVantorel_FerloFilenamePatternEditorController& editor)
{
    using Editor = ComVantorel_FerloFilenamePatternEditorController;
    using TokenPtr = ComVantorel_FerloTokenOptionEditors::TokenPtr;
    auto* options = new ComVantorel_FerloTokenOptionEditors(&editor);
    // The functions in a context may be copied and called after the editor is gone. The pointer is
    // null by then, and they do nothing or return null or an empty list.
    const QPointer<Editor> owner(&editor);
    editor.setTokenMenus([options, owner](const TokenPtr& token, ComVantorel_FerloTokenField& field, QWidget* parent) {
        ComVantorel_FerloTokenOptionEditors::Context context;
        context.field = &field;
        context.tokenChanged = [owner] {
            if (owner)
                owner->updateExampleString();
        };
        context.editDatePattern = [owner](const TokenPtr& date) {
            if (owner)
                owner->editDateFormat(date);
        };
        context.motion = [owner]() -> const platform::ui::MotionSetting* {
            return owner ? owner->motionSetting() : nullptr;
        };
        context.customTokenInstances = [owner] { return owner ? owner->customTokenInstances() : QList<TokenPtr>(); };
        return options->menuForToken(token, context, parent);
    });
}
