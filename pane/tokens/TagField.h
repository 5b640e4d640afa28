#pragma once

#include "pane/tokens/TagFieldDelegate.h"
#include "platform/ui/MotionSetting.h"
#include "platform/ui/TagField.h"

#include <QList>
#include <QPointer>

#include <functional>

class ComVantorel_FerloCustomTokenNotifier;
class ComVantorel_FerloDynamicTagEditorController;

// The field of the tag conditions and tag actions. Its value (objectValue)
// is a list of tag names, dynamic tags (ComVantorel_FerloDynamicTagToken)
// and, where the row takes it (usesExistingTagsToken), one null standing
// for "Any Existing Tags", which then is the only element.
//
// While nothing is typed the completion list starts with "Dynamic Tag…",
// then "Any Existing Tags" (when taken and not already shown) and a divider:
//
//   row 0            "Dynamic Tag…"    dynamicTagItemIndex()
//   row 1            "Any Existing Tags" existingTagsItemIndex(), or absent
//   row 1 or 2       divider           dividerIndex()
//   following        the known tags
//
// Absent rows answer -1; without both rows there is no divider either.
// "Dynamic Tag…" adds an empty dynamic tag and opens
// the dynamic tag editor on it on the next turn of the event loop; a
// dynamic tag's menu reopens it. Typing a tag next to "Any Existing Tags"
// takes that token away.
//
// The rule's custom tokens come from setCustomTokens(); when some are
// deleted or renamed elsewhere, the owner tells the field
// (customTokensDeleted, customTokenModified) and the dynamic tags follow.
class ComVantorel_FerloTagField : public platform::ui::TagField {
    Q_OBJECT

public:
    using TokenList = QList<platform::ObjectPtr>;
    using TokenSource = std::function<TokenList()>;

    explicit ComVantorel_FerloTagField(QWidget* parent = nullptr);
    ~ComVantorel_FerloTagField() override;

    platform::Array objectValue() const;
    void setObjectValue(const platform::Array& value);

    bool usesExistingTagsToken() const { return usesExistingTagsToken_; }
    // Turning it off takes "Any Existing Tags" out of the value.
    void setUsesExistingTagsToken(bool uses);
    bool isShowingExistingTagsToken() const;

    // Rows whose values cannot hold dynamic tags (conditions) turn the
    // "Dynamic Tag…" row off; the rows below it move up.
    void setOffersDynamicTags(bool offers) { offersDynamicTags_ = offers; }

    // The custom tokens the row may use, and every dynamic tag of the rule
    // (for the editor's names); none while unset.
    void setCustomTokens(TokenSource source) { customTokens_ = std::move(source); }
    void setRuleDynamicTags(TokenSource source) { ruleDynamicTags_ = std::move(source); }

    int dynamicTagItemIndex() const;
    int existingTagsItemIndex() const;
    int dividerIndex() const;

    // Opens the dynamic tag editor over `tag`, a dynamic tag of the field.
    void editDynamicTag(const platform::ObjectPtr& tag);
    // Gives `oldTag` the name and sub-tokens of `newTag`; without an old
    // tag `newTag` is inserted as "Dynamic Tag…" inserts.
    void updateDynamicTag(const platform::ObjectPtr& oldTag, const platform::ObjectPtr& newTag);
    // Whether the editor's popover fades (null: it does).
    void setMotionSetting(const platform::ui::MotionSetting* motion);
    // Made on first use; null before.
    ComVantorel_FerloDynamicTagEditorController* dynamicTagEditor() const;

    // The sheet's notices of deleted and changed custom tokens reach
    // customTokensDeleted and customTokenModified (null: none do).
    void observe(ComVantorel_FerloCustomTokenNotifier* notifier);

public slots:
    // Custom tokens deleted elsewhere: dynamic tags drop the sub-tokens
    // taken from them.
    void customTokensDeleted(const QList<platform::ObjectPtr>& tokens);
    // A custom token renamed elsewhere: sub-tokens taken from it follow.
    void customTokenModified(const platform::ObjectPtr& token);

protected:
    QList<ExtraRow> extraCompletionRows() const override;
    void extraRowChosen(int row) override;
    void aboutToTokenize(const QString& typed) override;

private:
    void addDynamicTag();
    void chooseExistingTags();
    void ensureEditor();
    // Inserts `tag` in place of "Any Existing Tags", else of the typed text.
    void insertDynamicTag(const platform::ObjectPtr& tag);
    QList<platform::ObjectPtr> fieldDynamicTags() const;

    ComVantorel_FerloTagFieldDelegate delegate_;
    bool usesExistingTagsToken_ = false;
    bool offersDynamicTags_ = true;
    TokenSource customTokens_;
    TokenSource ruleDynamicTags_;
    QPointer<ComVantorel_FerloDynamicTagEditorController> editor_;
    QPointer<const platform::ui::MotionSetting> motion_;
    QList<QMetaObject::Connection> notifierConnections_;
};
