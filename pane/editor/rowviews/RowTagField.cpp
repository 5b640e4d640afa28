#include "pane/editor/rowviews/RowTagField.h"

#include "pane/editor/rowviews/KnownTags.h"

ComVantorel_FerloRowTagField::ComVantorel_FerloRowTagField(QWidget* parent) : ComVantorel_FerloTagField(parent)
{
    setObjectName(QStringLiteral("tagField"));
    setTagSource([this] {
        if (!tagsRead_) {
            knownTags_ = ComVantorel_FerloKnownTags::all(folder_);
            tagsRead_ = true;
        }
        return knownTags_;
    });
    connect(this, &platform::ui::TokenField::elementsChanged, this, [this] {
        sizeToFit();
        if (!showing_)
            emit valueEdited();
    });
}

void ComVantorel_FerloRowTagField::setFolder(const QString& path)
{
    if (path == folder_)
        return;
    folder_ = path;
    tagsRead_ = false;
}

void ComVantorel_FerloRowTagField::showValue(const platform::Array& value)
{
    // The rows are shown again after each edit of the rule, this one's
    // included: what is being typed already reads as that value and stays
    // typed text until a comma, Return, Tab or a completion ends the tag.
    if (value.isEqual(objectValue()))
        return;
    showing_ = true;
    setObjectValue(value);
    showing_ = false;
    sizeToFit();
}
