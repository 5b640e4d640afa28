#pragma once

#include "platform/core/Value.h"

#include <array>

// The script files that the rules of every loaded folder already use, as the
// script pop-ups of condition and action rows list them: one list per
// language, for conditions and for actions apart.
//
// The lists are read when the object is made and kept for one opening of
// the rule editor: the sheet makes a new one each time it opens, so a
// script another rule took up since the last opening is listed, and drops
// it when it closes. Within an opening each list is one shared, mutable
// list: a script a pop-up adds is offered by every pop-up of that list.
//
// Each list holds every script once (compared as values), in the order the
// rule sets first name them. Widget-free; main thread only.
class ComVantorel_FerloReferencedScripts {
public:
    enum class Language { shell, appleScript, javaScript };
    enum class Use { condition, action };

    // Reads the six lists now from every cached rule set.
    ComVantorel_FerloReferencedScripts();

    // The shared list for scripts of `language` in conditions or actions.
    platform::Array scripts(Language language, Use use) const;

private:
    static std::size_t slot(Language language, Use use);

    std::array<platform::Array, 6> lists_;
};
