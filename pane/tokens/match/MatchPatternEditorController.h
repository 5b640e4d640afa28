#pragma once

#include "model/tokens/MatchToken.h"
#include "pane/tokens/CustomTokenHost.h"
#include "pane/tokens/PatternEditorController.h"

#include <QStringList>

class ComVantorel_FerloDateMatchTokenEditorController;
class ComVantorel_FerloMatchTokenEditorController;
class ComVantorel_FerloOccurrenceBottomView;
class ComVantorel_FerloOccurrencePicker;

// Edits the match pattern of a condition that tests a name or a file's text
// content: literal text and match tokens. It is where the rule's custom
// tokens are made, renamed and deleted, and every such change is posted to
// the sheet's notifier (the host's):
// - dropping, pasting or inserting a "custom" or "date custom" placeholder
//   opens the text or date token editor on it; closing that editor puts
//   the new token in place of every placeholder and posts "added";
// - "Edit Attribute…" in a custom token's menu opens its editor; closing it
//   changes the token in place (every use follows) and posts "modified";
// - typing or pasting is compared with the pattern before it as sets of
//   custom tokens, so swapping one token for another posts both "deleted"
//   and "added". A token that another row still defines is not deleted.
//   When a deleted token is used by another condition or action, the user
//   is asked first ("Delete Token", "Delete Tokens"); "Cancel" restores the
//   pattern as it was.
// While it edits a content pattern, the occurrence picker below the drag
// tokens chooses which match counts.
//
// The token editors (subclasses) edit one token's sub-pattern with the same
// machinery but never make or delete custom tokens themselves.
class ComVantorel_FerloMatchPatternEditorController : public ComVantorel_FerloPatternEditorController {
    Q_OBJECT

public:
    using MatchTokenPtr = ComVantorel_FerloMatchToken::MatchTokenPtr;
    using MatchTokenList = ComVantorel_FerloMatchToken::MatchTokenList;

    static inline const QString customPlaceholder = QStringLiteral("custom");
    static inline const QString dateCustomPlaceholder = QStringLiteral("date custom");

    explicit ComVantorel_FerloMatchPatternEditorController(QObject* parent = nullptr);
    ~ComVantorel_FerloMatchPatternEditorController() override;

    const ComVantorel_FerloFormatTokenClass& tokenClass() const override;
    QString helpAnchorName() const override { return QStringLiteral("MatchPatterns"); }

    // The rule the pattern belongs to; it must outlive the editor or be
    // replaced. The editor hears the host's notifier from then on.
    void setHost(ComVantorel_FerloCustomTokenHost* host);
    ComVantorel_FerloCustomTokenHost* host() const { return host_; }

    // While a token editor is open, the open token as it now stands in the
    // editor replaces it, so that the row shows the edit live.
    QVariant objectValue() const override;
    void setObjectValue(const QVariant& value) override;

    bool isContentPattern() const { return contentPattern_; }
    void setContentPattern(bool contentPattern);
    // Made the first time the pattern is a content pattern; null before.
    ComVantorel_FerloOccurrencePicker* occurrencePicker() const;

    // Opens the token editor on `subject`: a custom token or a placeholder,
    // or a list holding exactly one. Anything else is logged and refused.
    bool editMatchToken(const platform::Value& subject);
    // Applies what a token editor gave back for `old` (see the class comment).
    void updateMatchToken(const MatchTokenPtr& old, const MatchTokenPtr& edited);

    // The distinct custom tokens of the pattern as last taken in.
    const MatchTokenList& editedCustomTokens() const { return editedCustomTokens_; }
    // The open token editor, or null.
    ComVantorel_FerloMatchTokenEditorController* currentEditor() const;
    // Made on first use; null before.
    ComVantorel_FerloMatchTokenEditorController* textTokenEditor() const { return textEditor_; }
    ComVantorel_FerloDateMatchTokenEditorController* dateTokenEditor() const { return dateEditor_; }
    // A placeholder token ("custom", "date custom").
    static bool isPlaceholder(const platform::Value& element);

protected:
    // Whether typing here makes and deletes custom tokens (the token editors: no).
    virtual bool handlesCustomTokens() const { return true; }
    QStringList dragTokenNames() const override;
    bool usesCustomTokens() const override { return true; }
    platform::ObjectPtr dragTokenForCustomToken(const ComVantorel_FerloFormatToken::TokenPtr& custom) const override;
    QWidget* makeView() override;
    QWidget* makeBottomView() override;
    void patternChanged() override;
    void ruleWasEdited() const;

private:
    void hearNotifier();
    void customTokenChanged(bool retakeValue);
    // The custom tokens of the edit field, placeholders left out.
    MatchTokenList fieldCustomTokens() const;
    void takeTypedTokens();
    void askBeforeDeleting(const MatchTokenList& deleted, const MatchTokenList& added);
    void commitTyped(const MatchTokenList& deleted, const MatchTokenList& added);
    void purgeCustomTokens();
    void openPlaceholderEditor();
    ComVantorel_FerloMatchTokenEditorController* editorFor(const MatchTokenPtr& token);
    QMenu* menuForToken(const platform::ObjectPtr& token, QWidget* parent);

    ComVantorel_FerloCustomTokenHost* host_ = nullptr;
    QList<QMetaObject::Connection> notifierConnections_;
    MatchTokenList editedCustomTokens_;
    platform::Array storedValue_;
    ComVantorel_FerloMatchTokenEditorController* textEditor_ = nullptr;
    ComVantorel_FerloDateMatchTokenEditorController* dateEditor_ = nullptr;
    // The open token editor (one of the two above, so it lives as long as this editor).
    ComVantorel_FerloMatchTokenEditorController* currentEditor_ = nullptr;
    ComVantorel_FerloOccurrenceBottomView* bottomView_ = nullptr;
    bool contentPattern_ = false;
    bool settingValue_ = false;
    bool asking_ = false;
    bool placeholderPending_ = false;
};
