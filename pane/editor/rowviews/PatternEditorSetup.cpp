/*
 * Equips a filename pattern editor with what the row and its sheet can offer it. The editor
 * receives token lists as functions rather than as snapshots, so each call collects the tokens
 * that exist at that moment. Attribute picking is passed on to the sheet's picker, whose chosen
 * row is turned into the editor's own attribute type and handed to the editor's callback.
 */
#include "pane/editor/rowviews/PatternEditorSetup.h"

#include "model/tokens/FormatToken.h"
#include "pane/common/pickers/PickerContext.h"
#include "pane/tokens/CustomTokenNotifier.h"
#include "pane/tokens/FilenamePatternEditorController.h"
#include "pane/tokens/options/PatternTokenMenus.h"

namespace {

using TokenList = QList<ComVantorel_FerloFormatToken::TokenPtr>;
using Source = std::function<QList<platform::ObjectPtr>(const QWidget* inRow)>;

// The row's own tokens and then those `before` answers for the rows above it.
std::function<TokenList()> formatTokens(const ComVantorel_FerloPatternEditorSetup::OwnTokens& own,
                                        const Source& before, const QWidget* inRow)
{
    // The row is held weakly because the editor may ask again later: once the row widget is gone,
    // only the row's own tokens are returned.
    return [own, before, row = QPointer<const QWidget>(inRow)] {
        QList<platform::ObjectPtr> available = own ? own() : QList<platform::ObjectPtr>();
        if (before && row)
            available += before(row);
        TokenList tokens;
        // Objects that are not format tokens are dropped without notice, as the editor takes only
        // that type.
        for (const platform::ObjectPtr& token : std::as_const(available))
            if (const auto format = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(token))
                tokens.append(format);
        return tokens;
    };
}

} // namespace

void ComVantorel_FerloPatternEditorSetup::prepare(ComVantorel_FerloFilenamePatternEditorController& editor,
                                                  const ComVantorel_FerloPickerContext& context,
                                                  const QWidget* inRow, OwnTokens ownTokens)
{
    using Editor = ComVantorel_FerloFilenamePatternEditorController;
    ComVantorel_FerloPatternTokenMenus::install(editor);
    editor.setTokenNotifier(context.tokenNotifier);
    editor.setCustomTokens(formatTokens(ownTokens, context.customTokensBefore, inRow));
    editor.setCustomTokenInstances(formatTokens(ownTokens, context.customTokenInstancesBefore, inRow));
    if (!context.attributePicker)
        return;
    const QPointer<ComVantorel_FerloSpotlightAttributeController> picker = context.attributePicker;
    // Both pointers are weak, since the editor keeps this function and the picker answers through
    // a callback. With the picker gone, the request is still answered, with no attribute, just as
    // when the user cancels.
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
