#pragma once

#include "pane/tokens/TagField.h"

#include <QString>

// The tag field of a condition or action row: it offers the known tags of
// the rule's folder and of the loaded rule sets (read when the list first
// opens after the folder changed), grows with its lines, and announces the
// user's edits with valueEdited() (never those of setObjectValue()).
class ComVantorel_FerloRowTagField : public ComVantorel_FerloTagField {
    Q_OBJECT

public:
    explicit ComVantorel_FerloRowTagField(QWidget* parent = nullptr);

    void setFolder(const QString& path);
    // Shows `value` without announcing it; nothing changes when the field
    // already holds it (text being typed stays typed text).
    void showValue(const platform::Array& value);

signals:
    void valueEdited();

private:
    QString folder_;
    QStringList knownTags_;
    bool tagsRead_ = false;
    bool showing_ = false;
};
