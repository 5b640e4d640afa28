#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class ComVantorel_FerloFormatToken;

// The named prototype tokens of one token class, in the order they were
// registered (palettes list them in that order). Callers never receive a
// prototype itself: they get copies (ComVantorel_FerloFormatTokenClass).
class ComVantorel_FerloTokenTable {
public:
    using TokenPtr = std::shared_ptr<ComVantorel_FerloFormatToken>;

    bool contains(const QString& name) const { return tokens_.contains(name); }
    TokenPtr prototype(const QString& name) const { return tokens_.value(name); }
    // False (and nothing stored) when the name is taken.
    bool insert(const QString& name, TokenPtr token);
    void remove(const QString& name);
    const QStringList& names() const { return names_; }

private:
    QHash<QString, TokenPtr> tokens_;
    QStringList names_;
};
