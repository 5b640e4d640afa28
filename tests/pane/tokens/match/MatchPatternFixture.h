/*
 * Lets a test drive the editor by its public calls and read the outcome as plain strings. A test
 * fills the rule's lists and queues alert answers first, then calls open, which sets the row and
 * runs the editor on the same pattern. Edits reach the notifier the rule hands out, and the log
 * keeps each notice as one line. Closing a token editor applies its token, after which field,
 * token and log can be checked.
 */
#pragma once

// A sheet window with a condition row's pattern field, a match pattern
// editor attached to it, and a rule that answers for its custom tokens.

#include "model/tokens/MatchToken.h"
#include "model/tokens/Registration.h"
#include "pane/tokens/CustomTokenHost.h"
#include "pane/tokens/CustomTokenNotifier.h"
#include "pane/tokens/match/MatchPatternEditorController.h"
#include "pane/tokens/match/MatchTokenEditorController.h"
#include "platform/ui/MotionSetting.h"
#include "platform/ui/ScriptedAlertService.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <ostream>

#include <memory>

// Readable failures.
inline void PrintTo(const QString& string, std::ostream* out)
{
    *out << '"' << string.toStdString() << '"';
}
// GoogleTest finds these overloads through the argument's own namespace, so they stand outside
// matchtest.
inline void PrintTo(const QStringList& strings, std::ostream* out)
{
    *out << '[' << strings.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace matchtest {

// A custom token's name without its prefix, other tokens' names as they are.
inline QString bareName(const ComVantorel_FerloFormatToken& token)
{
    QString name = token.name();
    // Only a leading prefix is cut, and from a copy: "ferlocustomtoken:Invoice" gives "Invoice",
    // while "number" stays as it is.
    if (name.startsWith(ComVantorel_FerloMatchToken::customTokenPrefix))
        name.remove(0, ComVantorel_FerloMatchToken::customTokenPrefix.size());
    return name;
}

using Token = ComVantorel_FerloMatchToken;
using Editor = ComVantorel_FerloMatchPatternEditorController;

inline platform::Value text(const QString& string)
{
    return platform::Value(string);
}

inline Token::MatchTokenPtr custom(const QString& name)
{
    // Called here as well as in Sheet, because a test may make tokens before it has a sheet.
    ferloRegisterTokenClasses();
    auto token = Token::initCustomTokenWithName(name, Token::customText);
    // One part inside, so that editing such a token does not add "(empty)" to its name.
    token->setSubTokens(platform::Array{platform::Value(Token::tokenWithName(QStringLiteral("number")))});
    return token;
}

// Strings as they stand, tokens as <name>.
inline QString describe(const platform::Array& elements)
{
    QString description;
    for (const platform::Value& element : elements) {
        // Custom tokens appear by name and the others by label, so a custom token named number
        // gives "<number>" and the built-in one "<Number>".
        if (const auto token = element.as<ComVantorel_FerloFormatToken>())
            description += QStringLiteral("<%1>").arg(token->isCaptureToken() ? bareName(*token) : token->labelText());
        else
            description += element.toString();
    }
    return description;
}

inline QStringList namesOf(const QList<platform::ObjectPtr>& tokens)
{
    QStringList names;
    // The cast is unchecked: the list must hold format tokens and no null.
    for (const platform::ObjectPtr& object : tokens)
        names.append(bareName(*std::static_pointer_cast<ComVantorel_FerloFormatToken>(object)));
    return names;
}

// The rule around the pattern: what other rows define and use.
struct FakeRule : ComVantorel_FerloCustomTokenHost {
    // Lends the notifier; the rule keeps ownership and must outlive those who use it.
    ComVantorel_FerloCustomTokenNotifier* customTokenNotifier() const override { return notifier.get(); }
    TokenList customTokensDefinedElsewhere() const override { return definedElsewhere; }
    TokenList customTokensUsedElsewhere() const override { return used; }
    TokenList availableCustomTokens() const override { return available; }
    TokenList ruleCustomTokens() const override { return all; }
    void ruleWasEdited() override { ++edits; }
    platform::ui::AlertService* alertService() const override { return alerts.get(); }
    QWidget* alertWindow() const override { return nullptr; }

    std::unique_ptr<ComVantorel_FerloCustomTokenNotifier> notifier = std::make_unique<ComVantorel_FerloCustomTokenNotifier>();
    std::unique_ptr<platform::ui::ScriptedAlertService> alerts = std::make_unique<platform::ui::ScriptedAlertService>();
    // The four lists are read at each call, so a test may change them after the sheet is made.
    // They start empty: nothing is defined or used by other rows.
    TokenList definedElsewhere;
    TokenList used;
    TokenList available;
    TokenList all;
    int edits = 0;
};

// What the notifier heard, in order.
struct Heard {
    // The connections capture this, so the object must stay where it is and must not be copied or
    // moved.
    explicit Heard(ComVantorel_FerloCustomTokenNotifier& notifier)
    {
        using Notifier = ComVantorel_FerloCustomTokenNotifier;
        // Tokens of one notice share a line, as in "deleted First,Second"; separate notices make
        // separate lines.
        QObject::connect(&notifier, &Notifier::tokensAdded, &notifier,
                         [this](const Notifier::TokenList& tokens) { log.append("added " + namesOf(tokens).join(',')); });
        QObject::connect(&notifier, &Notifier::tokensDeleted, &notifier, [this](const Notifier::TokenList& tokens) {
            log.append("deleted " + namesOf(tokens).join(','));
        });
        QObject::connect(&notifier, &Notifier::tokenModified, &notifier, [this](const platform::ObjectPtr& token) {
            log.append("modified " + namesOf({token}).join(','));
            // Keeps the object itself, so a test can tell a token changed in place from a new one
            // of the same name.
            modified = token;
        });
    }
    QStringList log;
    platform::ObjectPtr modified;
};

struct Sheet {
    Sheet() : heard(*rule.notifier)
    {
        ferloRegisterTokenClasses();
        // Popovers then take their final frame at once; a test that studies the animation turns
        // this off after opening.
        motion.setReduced(true);
        editor->setMotionSetting(&motion);
        editor->setBeep([] {});
        editor->setHost(&rule);
        auto* layout = new QVBoxLayout(&window);
        layout->addSpacing(80);
        // Hands the row to the window, which deletes it; that is why the row is held by a plain
        // pointer.
        layout->addWidget(row);
        layout->addStretch(1);
        window.resize(900, 700);
        window.show();
        editor->attachToField(row);
    }

    void open(const platform::Array& pattern)
    {
        row->setElements(pattern);
        // The last argument runs when the editor closes and stores the final pattern in
        // closedWith.
        editor->runForWindow(&window, QVariant(), QVariant::fromValue(pattern), row,
                             [this](platform::ui::Popover*, const QVariant&, const QVariant& value) {
                                 closedWith = value.value<platform::Array>();
                             });
        QApplication::processEvents();
    }

    ComVantorel_FerloTokenField& field() { return *editor->editField(); }
    // The pattern as the editor would give it out now, with a token still being edited shown in
    // its present state; field() gives what the field holds.
    platform::Array pattern() const { return editor->objectValue().value<platform::Array>(); }
    // Closes the open token editor, which applies its token.
    void closeTokenEditor()
    {
        // Does nothing but run events when no token editor is open.
        if (ComVantorel_FerloMatchTokenEditorController* open = editor->currentEditor())
            open->close();
        QApplication::processEvents();
    }

    // The order of these members matters. The log connects to the rule's notifier and the row asks
    // the editor for its class name, so each comes after what it needs. On destruction the editor
    // goes before the window with its row, the rule and the motion setting it points to.
    platform::ui::MotionSetting motion;
    FakeRule rule;
    Heard heard;
    QWidget window;
    std::unique_ptr<Editor> editor = std::make_unique<Editor>();
    ComVantorel_FerloTokenField* row = new ComVantorel_FerloTokenField(editor->tokenClassName());
    platform::Array closedWith;
};

} // namespace matchtest
