#pragma once

#include "pane/tokens/FilenamePatternEditorController.h"

// The name pattern editor for the message of a log action: the tokens of
// log messages, and ":" stays in the text.
class ComVantorel_FerloLogMessagePatternEditorController : public ComVantorel_FerloFilenamePatternEditorController {
    Q_OBJECT

public:
    explicit ComVantorel_FerloLogMessagePatternEditorController(QObject* parent = nullptr);

    const ComVantorel_FerloFormatTokenClass& tokenClass() const override;
    void setAllowsPathSeparator(bool allows) override;
};
