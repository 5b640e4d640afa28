#pragma once

#include "pane/common/popover/EditorController.h"
#include "pane/editor/scripts/TokenListAttributeMenu.h"
#include "pane/editor/scripts/TokenListHost.h"
#include "platform/core/Value.h"
#include "model/tokens/MatchToken.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class ComVantorel_FerloTokenListInputModel;
class ComVantorel_FerloTokenListOutputModel;
class ComVantorel_FerloTokenListView;

// The script attribute list: a popover in which the user sets up what an
// AppleScript or JavaScript script of a row gets and gives back, an ordered
// list of input attributes (vocabulary attribute keys, "ferlospot:" and
// "ferlobuiltin:" attribute names, and format tokens standing for custom
// tokens) and an ordered list of output tokens (custom text or date tokens
// the script defines for later conditions and actions). Each script row
// owns one, fills both lists before every opening and reads them back.
//
// Output tokens belong to the rule as soon as they are added: each is
// registered with the sheet and announced with the custom-token
// notifications (ComVantorel_FerloTokenListHost), as are renames and
// removals, so other rows use a new token at once. The list hears the same
// notifications: an input that renders a deleted token goes, and every
// pop-up offers the tokens available then.
//
// Names: a new or renamed token gets a name no other custom token of the
// rule has ("unnamed", "unnamed 1", ..., shared by both types); a token
// keeps its own name when it is committed unchanged. A token that other
// parts of the rule use is removed only after the user agreed.
//
// Rows are reordered by dragging within their table; the dragged rows move
// as one block and keep their order.
class ComVantorel_FerloTokenListController : public ComVantorel_FerloEditorController {
    Q_OBJECT

public:
    static inline const QString helpAnchor = QStringLiteral("AppleScriptInputAttributes");
    using HelpOpener = std::function<void(const QString& anchor)>;

    // The host must outlive the controller.
    explicit ComVantorel_FerloTokenListController(ComVantorel_FerloTokenListHost& host, QObject* parent = nullptr);
    ~ComVantorel_FerloTokenListController() override;

    // ---- what the owning row sets and reads back
    void setInputAttributes(const platform::Array& attributes);
    platform::Array inputAttributes() const;
    void setOutputTokens(const platform::Array& tokens);
    platform::Array outputTokens() const;
    // "AppleScript" or "JavaScript"; the list behaves the same for both.
    void setScriptLanguage(const QString& language) { scriptLanguage_ = language; }
    QString scriptLanguage() const { return scriptLanguage_; }
    // Vertical: the popover opens below (or above) its button; otherwise beside it.
    void setVertical(bool vertical) { vertical_ = vertical; }
    bool isVertical() const { return vertical_; }
    // What the list belongs to: the popover's object and the editor's value.
    void setContent(const QVariant& content) { content_ = content; }
    QVariant content() const { return content_; }

    // Opens the popover from `fromView` in `window`; `closeBlock` runs
    // when it closes, with the popover, the content and the content.
    void runForWindow(QWidget* window, QWidget* fromView, CloseBlock closeBlock = {});
    using ComVantorel_FerloEditorController::runForWindow;
    QVariant objectValue() const override { return content_; }

    // ---- what the controls do
    // A visible name no other custom token has; `renamed` (the token being
    // renamed) does not count against its own name.
    QString uniqueName(const QString& proposal, const platform::ObjectPtr& renamed = nullptr) const;
    // After the selected row (or at the end): the vocabulary's first offered attribute.
    void addInputAttribute();
    void removeInputAttribute();
    // After the selected row (or at the end): a new custom token of `type`
    // (1 text, 2 date), registered and announced, its name being edited.
    void addOutputToken(ComVantorel_FerloMatchToken::CustomType type);
    // Removes the selected token, asking first when the rule uses it.
    void removeOutputToken();
    // The pop-up of input row `row` chose the item of `itemValue`;
    // "Other…" opens the attribute picker from `popUp`.
    void chooseAttribute(int row, const QVariant& itemValue, QWidget* popUp);
    // The name of output row `row` was committed as `text`.
    void updateOutputToken(int row, const QString& text);
    void help();
    void setHelpOpener(HelpOpener opener) { helpOpener_ = std::move(opener); }

    // ---- the parts, for the owners and for tests
    // The menu input row `row` shows (row -1: a row with no entry).
    ComVantorel_FerloTokenListAttributeMenu attributeMenu(int row) const;
    // The view, made on first use.
    ComVantorel_FerloTokenListView* view();
    ComVantorel_FerloTokenListInputModel* inputModel() const { return inputModel_; }
    ComVantorel_FerloTokenListOutputModel* outputModel() const { return outputModel_; }

signals:
    // Either list changed (an owner marks its row edited).
    void listsChanged();

protected:
    QWidget* makeView() override;
    void prepForWindow(QWidget* window, QWidget* sourceView) override;

private:
    ComVantorel_FerloTokenListAttributeMenu::Sources menuSources() const;
    void connectView();
    void dropInputsRendering(const QList<platform::ObjectPtr>& deletedTokens);
    // Shows every input row again with fresh menus, keeping the selection.
    void reloadInputRows(int selectFirst, int selectCount);
    void reloadInputRows();
    // The input row that holds `entry`, `formerRow` first; -1 when none does.
    int rowHolding(const platform::Value& entry, int formerRow) const;
    void takePickedAttribute(int row, const std::optional<ComVantorel_FerloPickerRow>& picked);
    void deleteOutputToken(const platform::ObjectPtr& token);
    void endEditing();
    void validateButtons();

    ComVantorel_FerloTokenListHost& host_;
    ComVantorel_FerloTokenListInputModel* inputModel_;
    ComVantorel_FerloTokenListOutputModel* outputModel_;
    QPointer<ComVantorel_FerloTokenListView> view_;
    QString scriptLanguage_;
    bool vertical_ = false;
    QVariant content_;
    HelpOpener helpOpener_;
};
