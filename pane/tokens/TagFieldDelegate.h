#pragma once

#include "platform/ui/TokenFieldDelegate.h"

#include <functional>

// What Ferlo's tag field shows of its tokens: plain tags by their names,
// "Any Existing Tags" by that text, dynamic tags by their names on square
// chips with an "Edit Dynamic Tag…" menu. Typed, pasted and dropped
// elements lose "Any Existing Tags" while the field does not take it.
// Copies carry the tags as text, separated by commas, and, for the tag
// fields themselves, as tags (ComVantorel_FerloTokenPasteboard::
// tagMimeType), so that "Any Existing Tags" and dynamic tags paste back as
// themselves rather than as tags of their names; other programs get the text.
class ComVantorel_FerloTagFieldDelegate : public platform::ui::TokenFieldDelegate {
public:
    using EditRequest = std::function<void(const platform::ObjectPtr& dynamicTag)>;

    void setUsesExistingTagsToken(bool uses) { usesExistingTagsToken_ = uses; }
    void setEditRequest(EditRequest request) { editRequest_ = std::move(request); }

    static bool isDynamicTag(const platform::ObjectPtr& token);
    static bool isExistingTags(const platform::ObjectPtr& token);

    QString displayString(const platform::ObjectPtr& token) const override;
    platform::ui::TokenStyle style(const platform::ObjectPtr& token) const override;
    QMenu* menuForToken(const platform::ObjectPtr& token, QWidget* parent) override;
    platform::Array elementsToInsert(const platform::Array& elements, qsizetype position) override;
    void writeElements(const platform::Array& elements, QMimeData& mime) const override;
    bool canReadElements(const QMimeData& mime) const override;
    platform::Array readElements(const QMimeData& mime) override;

private:
    bool usesExistingTagsToken_ = false;
    EditRequest editRequest_;
};
