#pragma once

#include <QAccessibleWidget>

namespace platform::ui {

class TokenField;

// What assistive technology reads of a TokenField: an editable text whose
// value names each token by its display string (the object characters
// that stand for them mean nothing when read aloud), each token and each
// run of text apart from its neighbours ("name, extension", not
// "nameextension").
class TokenFieldAccessible : public QAccessibleWidget {
public:
    explicit TokenFieldAccessible(TokenField* field);

    // Makes every TokenField answer through this class; once per process.
    static void install();

    // The field's elements as they are read aloud.
    static QString spokenText(const TokenField& field);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

private:
    TokenField* field() const;
};

} // namespace platform::ui
