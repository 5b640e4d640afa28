#pragma once

#include "pane/tokens/FilenamePatternEditorController.h"

#include <QList>
#include <QString>

#include <functional>

class QLineEdit;

// The popover editor of one dynamic tag: a name field above the name
// pattern editor, whose pattern becomes the tag's sub-tokens. Values are
// dynamic tags (platform::ObjectPtr in a QVariant): the start value is the
// tag edited, and the value at closing a new tag with the edited name and
// pattern (the field then copies both into its own tag).
//
// Names are unique among the rule's dynamic tags (validName): an empty
// name becomes "unnamed", a tag without tokens is named with "(empty)"
// after it, and a name another tag has gets the first free number.
class ComVantorel_FerloDynamicTagEditorController : public ComVantorel_FerloFilenamePatternEditorController {
    Q_OBJECT

public:
    using TokenSource = std::function<QList<platform::ObjectPtr>()>;

    explicit ComVantorel_FerloDynamicTagEditorController(QObject* parent = nullptr);
    ~ComVantorel_FerloDynamicTagEditorController() override;

    // Every dynamic tag of the rule, the edited one among them or not.
    void setRuleDynamicTags(TokenSource source) { ruleDynamicTags_ = std::move(source); }

    // The name of a tag typed as `typed`, with or without tokens, among
    // `ruleTags`, `editing` being the tag edited (it never clashes with itself).
    static QString validName(const QString& typed, bool hasTokens, const QList<platform::ObjectPtr>& ruleTags,
                             const platform::ObjectPtr& editing);
    QString validateName() const;

    QVariant objectValue() const override;
    void setObjectValue(const QVariant& value) override;

    void setAllowsPathSeparator(bool allows) override;
    quint64 formattingOptionsMask() const override { return 2; }

    // Made on the first run; null before.
    QLineEdit* nameField() const { return nameField_; }

protected:
    QWidget* makeTopView() override;
    QWidget* initialFirstResponder() const override;
    // Points at the tag's chip in the tag field, not over the whole field.
    bool coversSourceField() const override { return false; }
    void prepForWindow(QWidget* window, QWidget* sourceView) override;

private:
    QLineEdit* nameField_ = nullptr;
    platform::ObjectPtr tag_;
    QString originalName_;
    TokenSource ruleDynamicTags_;
};
