#pragma once

#include "pane/editor/rows/CriteriaValueState.h"

#include <QPointer>
#include <QWidget>

#include <functional>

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
// life; the host answers it for the sheet (none outside a sheet: then it
// makes tokens but tells no one).
class ComVantorel_FerloPatternValuePage : public QWidget {
    Q_OBJECT

public:
    using State = ComVantorel_FerloCriteriaValueState;

    ComVantorel_FerloPatternValuePage(State& state, QWidget* parent = nullptr);
    ~ComVantorel_FerloPatternValuePage() override;

    void setHostSource(std::function<ComVantorel_FerloCustomTokenHost*()> source) { hostSource_ = std::move(source); }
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
    void readEditor();

    State& state_;
    State::Context context_;
    ComVantorel_FerloTokenField* field_ = nullptr;
    ComVantorel_FerloMatchPatternEditorController* editor_ = nullptr;
    std::function<ComVantorel_FerloCustomTokenHost*()> hostSource_;
    bool filling_ = false;
};
