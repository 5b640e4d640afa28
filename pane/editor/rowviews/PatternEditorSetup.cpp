#include "pane/editor/rowviews/PatternEditorSetup.h"

#include "pane/editor/pickers/PickerContext.h"
#include "pane/tokens/CustomTokenNotifier.h"
#include "pane/tokens/FilenamePatternEditorController.h"
#include "pane/tokens/options/PatternTokenMenus.h"

void ComVantorel_FerloPatternEditorSetup::prepare(ComVantorel_FerloFilenamePatternEditorController& editor,
                                                  const ComVantorel_FerloPickerContext& context)
{
    using Editor = ComVantorel_FerloFilenamePatternEditorController;
    ComVantorel_FerloPatternTokenMenus::install(editor);
    editor.setTokenNotifier(context.tokenNotifier);
    if (!context.attributePicker)
        return;
    const QPointer<ComVantorel_FerloSpotlightAttributeController> picker = context.attributePicker;
    const QPointer<Editor> owner(&editor);
    editor.setAttributePicker([picker, owner](QWidget* anchor, const Editor::AttributeChosen& chosen) {
        if (!picker)
            return chosen(std::nullopt);
        // The picker fades as the editor over which it opens does.
        picker->setMotionSetting(owner ? owner->motionSetting() : nullptr);
        picker->runForWindow(anchor, [chosen](const std::optional<ComVantorel_FerloPickerRow>& row) {
            if (!row)
                return chosen(std::nullopt);
            chosen(Editor::PickedAttribute{row->key, row->title, row->builtIn});
        });
    });
}
