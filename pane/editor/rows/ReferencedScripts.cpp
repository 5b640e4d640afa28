/*
 * Gathers the scripts that rule sets refer to into six arrays, one for each pair of language and
 * use, when the object is constructed. slot() gives the index both for filling and for reading, so
 * the two agree.
 */
#include "pane/editor/rows/ReferencedScripts.h"

#include "model/rules/RuleSet.h"

namespace {

platform::Array distinct(const platform::Array& values)
{
    // Collects into a new array, which leaves the one passed in unchanged; the first of several
    // equal values keeps its place.
    platform::Array once;
    for (const platform::Value& value : values)
        if (!once.contains(value))
            once.append(value);
    return once;
}

} // namespace

ComVantorel_FerloReferencedScripts::ComVantorel_FerloReferencedScripts()
{
    using Set = ComVantorel_FerloRuleSet;
    lists_[slot(Language::shell, Use::condition)] = distinct(Set::allReferencedCriteriaShellScripts());
    lists_[slot(Language::appleScript, Use::condition)] = distinct(Set::allReferencedCriteriaAppleScripts());
    lists_[slot(Language::javaScript, Use::condition)] = distinct(Set::allReferencedCriteriaJavaScripts());
    lists_[slot(Language::shell, Use::action)] = distinct(Set::allReferencedActionShellScripts());
    lists_[slot(Language::appleScript, Use::action)] = distinct(Set::allReferencedActionAppleScripts());
    lists_[slot(Language::javaScript, Use::action)] = distinct(Set::allReferencedActionJavaScripts());
}

platform::Array ComVantorel_FerloReferencedScripts::scripts(Language language, Use use) const
{
    return lists_[slot(language, use)];
}

std::size_t ComVantorel_FerloReferencedScripts::slot(Language language, Use use)
{
    // Conditions take the even slots and actions the odd ones: javaScript in actions is 2 * 2 + 1
    // = 5, the last of the six. A further language needs a larger array.
    return std::size_t(language) * 2 + (use == Use::action ? 1 : 0);
}
