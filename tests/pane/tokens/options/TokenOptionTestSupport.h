#pragma once

// A window with a token field holding "Invoice " and one token, and an
// editor host whose popovers open and close at once.

#include "model/tokens/FilenameFormatToken.h"
#include "pane/tokens/TokenField.h"
#include "pane/tokens/options/TokenOptionEditor.h"
#include "platform/ui/MotionSetting.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace tokenoptionstest {

using Token = ComVantorel_FerloFormatToken;
using TokenPtr = Token::TokenPtr;

inline TokenPtr tokenOfKind(const QString& name, ComVantorel_FerloSubformat subformat)
{
    TokenPtr token = Token::initWithName(name);
    token->setSubformat(subformat);
    return token;
}

inline TokenPtr numberToken()
{
    return tokenOfKind(QStringLiteral("size"), ComVantorel_FerloSubformat::number());
}

struct FieldWindow {
    FieldWindow()
    {
        window.resize(420, 300);
        field = new ComVantorel_FerloTokenField(ComVantorel_FerloFilenameFormatToken::archivedClassName());
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addStretch();
        still.setReduced(true);
        window.show();
    }

    void show(const TokenPtr& shown)
    {
        token = shown;
        field->setElements({platform::Value(QStringLiteral("Invoice ")), platform::Value(platform::ObjectPtr(token))});
    }

    // The token the field holds now (the edited copy after a change).
    TokenPtr tokenInField() const
    {
        return std::dynamic_pointer_cast<Token>(field->elements().at(1).toObject());
    }

    // Opens `editor` on the token; the close block puts the copy in place.
    void open(ComVantorel_FerloTokenOptionEditor& editor)
    {
        editor.setMotionSetting(&still);
        editor.runForToken(&window, field, token, [this](const TokenPtr& original, const TokenPtr& edited) {
            ++handedBack;
            ComVantorel_FerloTokenOptionEditor::replaceTokenInField(field, original, edited);
        });
        QApplication::processEvents();
        ASSERT_TRUE(editor.isOpen());
    }

    void close(ComVantorel_FerloTokenOptionEditor& editor)
    {
        editor.close();
        ferlotest::processEventsUntil([&] { return !editor.isOpen(); });
        QApplication::processEvents();
    }

    QWidget window;
    ComVantorel_FerloTokenField* field = nullptr;
    platform::ui::MotionSetting still;
    TokenPtr token;
    int handedBack = 0;
};

} // namespace tokenoptionstest
