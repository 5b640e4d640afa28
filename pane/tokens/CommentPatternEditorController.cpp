/*
 * Adapts the name pattern editor to comments, lifting the character exclusions whenever the path
 * separator setting changes and selecting example rendering.
 */
#include "pane/tokens/CommentPatternEditorController.h"

#include "model/tokens/FormatContext.h"

ComVantorel_FerloCommentPatternEditorController::ComVantorel_FerloCommentPatternEditorController(QObject* parent)
    : ComVantorel_FerloFilenamePatternEditorController(parent)
{
    setAllowsPathSeparator(false);
}

void ComVantorel_FerloCommentPatternEditorController::setAllowsPathSeparator(bool allows)
{
    ComVantorel_FerloFilenamePatternEditorController::setAllowsPathSeparator(allows);
    // Comes after the base class call, so that the empty set is what remains.
    setExcludedCharacters({});
}

quint64 ComVantorel_FerloCommentPatternEditorController::formattingOptionsMask() const
{
    return ComVantorel_FerloFormatContext::ExampleRendering;
}
