/*
 * Installs the field's own delegate, made for the given token class.
 */
#include "pane/tokens/TokenField.h"

ComVantorel_FerloTokenField::ComVantorel_FerloTokenField(const QString& tokenClassName, QWidget* parent)
    : platform::ui::TokenField(parent), tokenDelegate_(tokenClassName)
{
    setDelegate(&tokenDelegate_);
}
