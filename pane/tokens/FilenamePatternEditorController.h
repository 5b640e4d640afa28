#pragma once

#include "pane/tokens/PatternEditorController.h"

#include <QString>

#include <functional>
#include <optional>

class ComVantorel_FerloDatePatternEditorController;
class QLabel;
class QPushButton;

// Edits a pattern of file-name tokens: the new name of a rename, or, with
// path separators allowed, the folder path of a sort into subfolders. Below
// the drag tokens it shows a live example of the pattern rendered for the
// sample file (ValueObjectPlaceholder) of the rule's folder.
//
// Without path separators ":" is deleted from typed and pasted text with a
// beep (a name cannot hold one); with them every ":" becomes a path
// separator token. Every token of the edit field but the path separator
// has a menu of its options (setTokenMenus; the row's field has none).
// Without one set, a date token's menu offers only "Edit Date Pattern…",
// which opens the date pattern editor over the token; its result becomes
// the token's inner pattern when that editor closes.
//
// With an attribute picker set (setAttributePicker) the drag tokens include
// "other…": once it is in the edit field (dropped, pasted or inserted) the
// picker opens at once, and the attribute picked takes the token's place;
// closing the picker without a choice removes the token, so that it never
// stays in a pattern as a placeholder.
//
// The owner (the row) sets the flags and the instruction before the first
// run and keeps the editor for the row's life.
class ComVantorel_FerloFilenamePatternEditorController : public ComVantorel_FerloPatternEditorController {
    Q_OBJECT

public:
    // A token's options menu in the edit field, made for `parent`; null for none.
    using TokenMenus = std::function<QMenu*(const ComVantorel_FerloFormatToken::TokenPtr& token,
                                            ComVantorel_FerloTokenField& field, QWidget* parent)>;

    // An attribute from the attribute picker: its name (the key), what the
    // user reads, and whether it is one of the file data's own.
    struct PickedAttribute {
        QString name;
        QString displayName;
        bool builtIn = false;
    };
    using AttributeChosen = std::function<void(const std::optional<PickedAttribute>& picked)>;
    // Runs the attribute picker on `anchor`; `chosen` runs once, with none when cancelled.
    using AttributePicker = std::function<void(QWidget* anchor, AttributeChosen chosen)>;

    explicit ComVantorel_FerloFilenamePatternEditorController(QObject* parent = nullptr);
    ~ComVantorel_FerloFilenamePatternEditorController() override;

    const ComVantorel_FerloFormatTokenClass& tokenClass() const override;
    QString helpAnchorName() const override { return QStringLiteral("ActionPatterns"); }

    bool allowsPathSeparator() const { return allowsPathSeparator_; }
    virtual void setAllowsPathSeparator(bool allows);
    // A folder path may hold the "anything" match token, which picks an
    // existing folder whose name it matches: offered among the drag tokens
    // and accepted when pasted. Set before the first run.
    bool allowsAnythingToken() const { return allowsAnythingToken_; }
    void setAllowsAnythingToken(bool allows) { allowsAnythingToken_ = allows; }
    // The option bits of the example's rendering.
    virtual quint64 formattingOptionsMask() const;

    // The instructions the owners set: for a new name, for a folder path
    // (also for an item named by a folder and a pattern) and for a comment.
    // Each says that a placed token can be clicked for its options.
    static QString renamingInstruction();
    static QString folderInstruction();
    static QString commentInstruction();

    // The folder whose volume names the example's source folder.
    void setCurrentFolder(const QString& path) { currentFolder_ = path; }
    // The pattern rendered for the sample file.
    QString exampleString() const;
    void updateExampleString();
    QLabel* exampleField() const { return exampleField_; }
    // Closes the popover, which keeps the pattern.
    QPushButton* doneButton() const { return doneButton_; }

    // Opens the date pattern editor for `token` (a date-valued token of the edit field).
    void editDateFormat(const platform::ObjectPtr& token);
    // The menus the option editors make (they live above this library).
    void setTokenMenus(TokenMenus menus) { tokenMenus_ = std::move(menus); }
    // The rule's custom tokens as the rows before this one hold them in
    // their patterns, every use kept (none when unset): a token standing for
    // a custom token has the text and number options of what they capture.
    void setCustomTokenInstances(CustomTokens instances) { customTokenInstances_ = std::move(instances); }
    QList<ComVantorel_FerloFormatToken::TokenPtr> customTokenInstances() const
    {
        return customTokenInstances_ ? customTokenInstances_() : QList<ComVantorel_FerloFormatToken::TokenPtr>();
    }
    // Set before the first run (it decides whether "other…" is offered).
    void setAttributePicker(AttributePicker picker) { attributePicker_ = std::move(picker); }
    // Puts the attribute picked for the first "other" token of the edit
    // field in its place, or removes it when none is picked.
    void replaceOtherToken();
    // Made on the first "Edit Date Pattern…"; null before.
    ComVantorel_FerloDatePatternEditorController* dateController() const { return dateController_; }

    platform::Array filterObjects(const platform::Array& elements) override;

protected:
    QStringList dragTokenNames() const override;
    bool usesCustomTokens() const override { return true; }
    bool acceptsAnythingToken() const override { return allowsAnythingToken_; }
    QWidget* makeBottomView() override;
    QWidget* makeView() override;
    void patternChanged() override;

private:
    QMenu* menuForToken(const platform::ObjectPtr& token, QWidget* parent);

    QLabel* exampleField_ = nullptr;
    QPushButton* doneButton_ = nullptr;
    ComVantorel_FerloDatePatternEditorController* dateController_ = nullptr;
    void scheduleOtherTokenReplacement();

    TokenMenus tokenMenus_;
    CustomTokens customTokenInstances_;
    AttributePicker attributePicker_;
    // A replacement is waiting for the run loop or the picker is open.
    bool replacingOther_ = false;
    QString currentFolder_;
    bool allowsPathSeparator_ = false;
    bool allowsAnythingToken_ = false;
};
