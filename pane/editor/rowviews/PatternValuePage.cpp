/*
 * Keeps a condition's pattern in step between the row's state, a token field and the match pattern
 * editor that opens over the field. Values flow out through showValue(), which fills the field and
 * the editor, and back through readEditor(), which stores the editor's pattern and occurrence in
 * the state and emits edited(). The filling_ flag separates the two directions. The editor is
 * attached to its sheet only in openEditor(), because the picker context may arrive after the page
 * was made.
 */
#include "pane/editor/rowviews/PatternValuePage.h"

#include "model/tokens/MatchToken.h"
#include "pane/tokens/CustomTokenHost.h"
#include "pane/tokens/TokenField.h"
#include "pane/tokens/match/MatchPatternEditorController.h"
#include "pane/tokens/options/OccurrencePicker.h"

#include <QHBoxLayout>

using platform::Array;

ComVantorel_FerloPatternValuePage::ComVantorel_FerloPatternValuePage(State& state, QWidget* parent)
    : QWidget(parent), state_(state)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    field_ = new ComVantorel_FerloTokenField(ComVantorel_FerloMatchToken::archivedClassName(), this);
    field_->setObjectName(QStringLiteral("patternField"));
    field_->setClickAction([this] { openEditor(); });
    layout->addWidget(field_, 1);
}

ComVantorel_FerloPatternValuePage::~ComVantorel_FerloPatternValuePage() = default;

void ComVantorel_FerloPatternValuePage::makeEditor()
{
    editor_ = new ComVantorel_FerloMatchPatternEditorController(this);
    editor_->attachToField(field_);
    editor_->setInstructionText(tr("Build the pattern from text and the elements below:"));
    // Changes made in the field itself arrive here too. While showValue() fills the field they are
    // ignored, otherwise showing a value would be reported as an edit.
    connect(field_, &platform::ui::TokenField::elementsChanged, this, [this] {
        if (!filling_)
            readEditor();
    });
}

void ComVantorel_FerloPatternValuePage::joinSheet()
{
    editor_->setMotionSetting(context_.motion);
    // The motion setting is taken anew at every opening, but the host is joined once: an editor
    // that has one keeps it. Without a host function, or when it answers null, the editor stays
    // unattached and the next opening tries again.
    if (editor_->host() || !context_.customTokenHost)
        return;
    ComVantorel_FerloCustomTokenHost* host = context_.customTokenHost(state_);
    if (!host)
        return;
    editor_->setHost(host);
    // The host is asked at each call, so tokens that are added or removed later are reflected.
    editor_->setCustomTokens([host] {
        QList<ComVantorel_FerloFormatToken::TokenPtr> tokens;
        for (const platform::ObjectPtr& object : host->availableCustomTokens())
            if (auto token = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(object))
                tokens.append(token);
        return tokens;
    });
}

void ComVantorel_FerloPatternValuePage::showValue(const State::Context& context)
{
    valueContext_ = context;
    if (!editor_)
        makeEditor();
    // While the editor is open it is where the pattern comes from.
    if (editor_->isOpen())
        return;
    filling_ = true;
    field_->setElements(state_.pattern);
    editor_->setObjectValue(QVariant::fromValue(state_.pattern));
    editor_->setContentPattern(State::isContentPattern(context));
    // An unset occurrence shows as 0, the first match, without being written to the state.
    if (ComVantorel_FerloOccurrencePicker* picker = editor_->occurrencePicker())
        picker->setOccurrenceValue(state_.occurrence.value_or(0));
    filling_ = false;
}

void ComVantorel_FerloPatternValuePage::openEditor()
{
    if (!editor_)
        makeEditor();
    if (editor_->isOpen())
        return;
    joinSheet();
    editor_->setContentPattern(State::isContentPattern(valueContext_));
    editor_->runForWindow(window(), QVariant(), QVariant::fromValue(state_.pattern), field_,
                          [this](platform::ui::Popover*, const QVariant&, const QVariant&) { readEditor(); });
    // The picker is looked up after the editor was started. This code runs at each opening, so the
    // unique connection keeps one change of the occurrence from calling readEditor() several
    // times.
    if (ComVantorel_FerloOccurrencePicker* picker = editor_->occurrencePicker()) {
        picker->setOccurrenceValue(state_.occurrence.value_or(0));
        connect(picker, &ComVantorel_FerloOccurrencePicker::occurrenceValueChanged, this, &ComVantorel_FerloPatternValuePage::readEditor,
                Qt::UniqueConnection);
    }
}

void ComVantorel_FerloPatternValuePage::readEditor()
{
    state_.pattern = editor_->objectValue().value<Array>();
    // The first match is what a pattern without the option finds: it stays without.
    if (ComVantorel_FerloOccurrencePicker* picker = editor_->occurrencePicker(); picker && editor_->isContentPattern())
        if (state_.occurrence || picker->occurrenceValue() != 0)
            state_.occurrence = picker->occurrenceValue();
    emit edited();
}
