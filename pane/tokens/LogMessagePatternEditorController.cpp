/*
 * Supplies the log message variant of the name pattern editor by swapping the token class and
 * emptying the exclusions.
 */
#include "pane/tokens/LogMessagePatternEditorController.h"

#include "model/tokens/LogMessageFormatToken.h"

ComVantorel_FerloLogMessagePatternEditorController::ComVantorel_FerloLogMessagePatternEditorController(
    QObject* parent)
    : ComVantorel_FerloFilenamePatternEditorController(parent)
{
    setAllowsPathSeparator(false);
}

const ComVantorel_FerloFormatTokenClass& ComVantorel_FerloLogMessagePatternEditorController::tokenClass() const
{
    return ComVantorel_FerloLogMessageFormatToken::formatClass();
}

void ComVantorel_FerloLogMessagePatternEditorController::setAllowsPathSeparator(bool allows)
{
    ComVantorel_FerloFilenamePatternEditorController::setAllowsPathSeparator(allows);
    // Emptied after the base call, so exclusions set there do not last, whichever value is passed.
    setExcludedCharacters({});
}
