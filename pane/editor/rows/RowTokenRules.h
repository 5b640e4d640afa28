#pragma once

#include "platform/core/Object.h"

#include <QList>

// The custom-token rules that rows of the rule editor obey when they move
// or go, on plain lists so that they are tested as tables: a use of a
// custom token never ends up above the row that defines it, and a row whose
// tokens are used elsewhere is only deleted after the user agreed.
// Custom tokens compare by name (other objects as values). Widget-free.
class ComVantorel_FerloRowTokenRules {
public:
    // What one displayed row defines and what it refers to.
    struct RowTokens {
        QList<platform::ObjectPtr> defined;
        QList<platform::ObjectPtr> referenced;
    };
    enum class Refusal { none, usesLaterDefinition, definesEarlierUse };

    ComVantorel_FerloRowTokenRules() = delete;

    // Whether moving the rows [from, from + count) of `rows` (a row and the
    // rows nested in it) to stand before row `to` (an index into `rows` as
    // they are before the move) is refused, and why.
    static Refusal moveRefusal(const QList<RowTokens>& rows, int from, int count, int to);

    // The tokens of `own` that no definition in `others` keeps alive: a
    // token defined twice by the row going still leaves one count behind
    // only if another row defines it too.
    static QList<platform::ObjectPtr> orphans(const QList<platform::ObjectPtr>& own,
                                              const QList<platform::ObjectPtr>& others);
    // The members of `tokens` found in `uses`, each once.
    static QList<platform::ObjectPtr> intersection(const QList<platform::ObjectPtr>& tokens,
                                                   const QList<platform::ObjectPtr>& uses);

    static bool containsToken(const QList<platform::ObjectPtr>& tokens, const platform::ObjectPtr& token);
};
