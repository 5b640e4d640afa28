#pragma once

#include <QString>

#include <functional>

namespace platform {

// Which custom selectors a comparison predicate being decoded may carry.
// The caller that decodes predicates from outside (a rules file) puts its
// check in force on the decoding thread for the time of the decode:
//
//     platform::PredicateSelectorCheck::Scope scope(&PemmetIsSecureSelector);
//     ... KeyedUnarchiver::unarchivedObject(data, allowed, &error) ...
//
// A comparison whose selector the check refuses fails the whole decode.
// Without a scope in force, a selector is accepted only when an operator is
// registered for it (PredicateOperatorRegistry). Either way a malformed
// selector is refused first.
class PredicateSelectorCheck {
public:
    using Check = std::function<bool(const QString& selector)>;

    // Puts `check` in force on this thread until destroyed; scopes nest. An
    // empty check refuses every selector.
    class Scope {
    public:
        explicit Scope(Check check);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Check previous_;
        bool hadPrevious_;
    };

    // Whether `selector` may be decoded on this thread now.
    static bool accepts(const QString& selector);
};

} // namespace platform
