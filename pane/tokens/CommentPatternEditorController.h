#pragma once

#include "pane/tokens/FilenamePatternEditorController.h"

// The name pattern editor for a comment: a comment may hold ":", so no
// character is ever deleted, and the example is rendered as plain text (no
// path handling, no leading-dot rule).
class ComVantorel_FerloCommentPatternEditorController : public ComVantorel_FerloFilenamePatternEditorController {
    Q_OBJECT

public:
    explicit ComVantorel_FerloCommentPatternEditorController(QObject* parent = nullptr);

    void setAllowsPathSeparator(bool allows) override;
    quint64 formattingOptionsMask() const override;
};
