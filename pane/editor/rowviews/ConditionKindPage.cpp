/*
 * Lets the user choose a file kind from a pop-up run by a controller. fill() gives the controller
 * the template's kinds and the stored one, and a later choice comes back through valueChosen into
 * the state. The sheet's kind picker and shared list of kinds arrive separately through
 * setPickerContext().
 */
#include "pane/editor/rowviews/ConditionKindPage.h"

#include "pane/common/pickers/PopUpButtonBinding.h"
#include "pane/common/pickers/SpotlightKindPopUpController.h"
#include "pane/editor/rows/VocabularyTexts.h"

#include <QComboBox>

using KindPopUp = ComVantorel_FerloSpotlightKindPopUpController;

ComVantorel_FerloConditionKindPage::ComVantorel_FerloConditionKindPage(State& state, QWidget* parent)
    : ComVantorel_FerloConditionValuePage(name, state, parent),
      // The sheet's picker as it is when "Other…" is chosen.
      picker_(new KindPopUp(
          [this](const std::function<void(const std::optional<QString>&)>& done) {
              // Looked up at each choice, since the context may arrive after construction. Without
              // a picker, done() still gets an answer: no kind.
              if (!pickers_.kindPicker) {
                  done(std::nullopt);
                  return;
              }
              // popUp_ is initialised after picker_, so it must be read when the chooser runs, not
              // captured by value when the controller is made.
              KindPopUp::pickerChooser(*pickers_.kindPicker, popUp_)(done);
          },
          this)),
      popUp_(new QComboBox())
{
    popUp_->setMaxVisibleItems(20);
    layOut({popUp_}, false);
    new ComVantorel_FerloPopUpButtonBinding(*picker_, *popUp_);
    connect(picker_, &KindPopUp::valueChosen, this, [this] {
        state_.kind = picker_->objectValue();
        announce();
    });
}

void ComVantorel_FerloConditionKindPage::setPickerContext(const ComVantorel_FerloPickerContext& context)
{
    ComVantorel_FerloConditionValuePage::setPickerContext(context);
    if (context.kinds)
        picker_->linkToObjectList(context.kinds);
}

void ComVantorel_FerloConditionKindPage::fill()
{
    QStringList names;
    QStringList values;
    const platform::Array titles = context_.displayValues.toArray();
    for (const platform::Value& value : context_.valueTemplate.toArray()) {
        const qsizetype i = values.count();
        values.append(value.toString());
        // Titles pair with values by position. With three values and two titles, the third kind
        // shows its stored value untranslated.
        names.append(i < titles.count() ? ComVantorel_FerloVocabularyTexts::translatedKindName(titles.at(i).toString())
                                     : value.toString());
    }
    picker_->setQuickListNames(names, values);
    // value(0) gives an empty title when the template lists no kinds.
    picker_->setDefaultItemTitle(names.value(0));
    picker_->setObjectValue(state_.kind);
    // The controller may settle on another kind than the stored one, such as the first for a new
    // row, and the state takes that one.
    state_.kind = picker_->objectValue();
}

QString ComVantorel_FerloConditionKindPage::valueText() const
{
    return popUp_->currentText();
}

void ComVantorel_FerloConditionKindPage::nameControls(const QString& rowTitle)
{
    popUp_->setAccessibleName(controlName(tr("Value"), rowTitle));
}
