#pragma once

#include "pane/editor/rows/CriteriaValueState.h"
#include "pane/common/pickers/PickerContext.h"

#include <QPointer>
#include <QWidget>


class ComVantorel_FerloCustomTokenHost;
class ComVantorel_FerloMatchPatternEditorController;
class ComVantorel_FerloTokenField;

// The value of a pattern condition: the pattern in a token field that opens
// the match pattern editor over itself when clicked (or on Enter or Space).
// Every change the editor makes goes into the row's state at once, so that
// rows below see the custom tokens it captures; for a text content pattern
// the occurrence picker's choice goes in too.
//
// The editor is made the first time a pattern shows and kept for the row's
// life; the sheet answers it through the picker context (outside a sheet
// it makes tokens but tells no one).
class ComVantorel_FerloPatternValuePage : public QWidget {
    Q_OBJECT

public:
    using State = ComVantorel_FerloCriteriaValueState;

    ComVantorel_FerloPatternValuePage(State& state, QWidget* parent = nullptr);
    ~ComVantorel_FerloPatternValuePage() override;

    // The sheet's answers (custom tokens, motion); taken when the editor opens.
    void setPickerContext(const ComVantorel_FerloPickerContext& context) { context_ = context; }
    // Puts the state's pattern into the field and the editor.
    void showValue(const State::Context& context);
    // Opens the editor over the field.
    void openEditor();

    ComVantorel_FerloTokenField* field() const { return field_; }
    // Made on the first showValue(); null before.
    ComVantorel_FerloMatchPatternEditorController* editor() const { return editor_; }

signals:
    void edited();

private:
    void makeEditor();
    // Joins the editor to the row's sheet once the row is in one.
    void joinSheet();
    void readEditor();

    State& state_;
    State::Context valueContext_;
    ComVantorel_FerloTokenField* field_ = nullptr;
    ComVantorel_FerloMatchPatternEditorController* editor_ = nullptr;
    ComVantorel_FerloPickerContext context_;
    bool filling_ = false;
};
