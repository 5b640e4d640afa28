#include "pemmet/PathSet.h"

#include "pemmet/Errors.h"
#include "pemmet/PathHelpers.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/Value.h"

#include <QStringList>

namespace {

const QString pathsKey = QStringLiteral("paths");
const QString coalescingKey = QStringLiteral("coalescing");
const QString resolvesSymlinksKey = QStringLiteral("resolvesSymlinks");

int normalizedDepth(int depth) { return depth == 0 || depth == 1 ? depth : -1; }

int breadth(int depth) { return depth < 0 ? 2 : depth; }

int broader(int a, int b) { return breadth(a) >= breadth(b) ? a : b; }

// The parent of a standardised path, or none for "/" and a single relative component.
std::optional<QString> parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || path == QLatin1String("/"))
        return std::nullopt;
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// The text every strict descendant of `path` begins with.
QString descendantPrefix(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

ComVantorel_PemmetPathSet::ComVantorel_PemmetPathSet(Coalescing coalescing, bool resolvesSymlinks)
    : coalescing_(coalescing), resolvesSymlinks_(resolvesSymlinks)
{
}

void ComVantorel_PemmetPathSet::addPath(const QString& path) { addPath(path, subtreeDepth); }

void ComVantorel_PemmetPathSet::addPath(const QString& path, int depth)
{
    if (path.isEmpty())
        return;
    insert(resolvesSymlinks_ ? pemmetStringByResolvingSymlinksInPath(path) : pemmetStandardizedPath(path),
           normalizedDepth(depth));
}

void ComVantorel_PemmetPathSet::addPathsFromPathSet(const ComVantorel_PemmetPathSet& other)
{
    if (&other == this)
        return;
    for (auto it = other.entries_.cbegin(); it != other.entries_.cend(); ++it)
        addPath(it.key(), it.value());
}

void ComVantorel_PemmetPathSet::insert(const QString& path, int depth)
{
    if (coalescing_ == DropCovered && isCoveredByEntry(path, depth))
        return;
    const auto existing = entries_.constFind(path);
    const int stored = existing == entries_.cend() ? depth : broader(*existing, depth);
    entries_.insert(path, stored);
    if (coalescing_ == DropCovered)
        dropEntriesCoveredBy(path, stored);
}

// Whether an entry already concerns everything that (`path`, `depth`) does.
bool ComVantorel_PemmetPathSet::isCoveredByEntry(const QString& path, int depth) const
{
    const auto same = entries_.constFind(path);
    if (same != entries_.cend() && breadth(*same) >= breadth(depth))
        return true;
    std::optional<QString> ancestor = parentOf(path);
    if (ancestor && depth == itemDepth && entries_.value(*ancestor, itemDepth) == childrenDepth)
        return true;
    for (; ancestor; ancestor = parentOf(*ancestor)) {
        const auto it = entries_.constFind(*ancestor);
        if (it != entries_.cend() && *it == subtreeDepth)
            return true;
    }
    return false;
}

void ComVantorel_PemmetPathSet::dropEntriesCoveredBy(const QString& path, int depth)
{
    if (depth == itemDepth)
        return;
    const QString prefix = descendantPrefix(path);
    for (auto it = entries_.lowerBound(prefix); it != entries_.end() && it.key().startsWith(prefix);) {
        const bool directChild = !it.key().mid(prefix.size()).contains(QLatin1Char('/'));
        if (it.key() != path && (depth == subtreeDepth || (directChild && *it == itemDepth)))
            it = entries_.erase(it);
        else
            ++it;
    }
}

std::optional<int> ComVantorel_PemmetPathSet::depthForPath(const QString& path) const
{
    const auto it = entries_.constFind(pemmetStandardizedPath(path));
    if (it == entries_.cend())
        return std::nullopt;
    return *it;
}

bool ComVantorel_PemmetPathSet::coversPath(const QString& path) const
{
    const QString p = pemmetStandardizedPath(path);
    if (p.isEmpty())
        return false;
    if (entries_.contains(p))
        return true;
    std::optional<QString> ancestor = parentOf(p);
    if (ancestor && entries_.value(*ancestor, itemDepth) == childrenDepth)
        return true;
    for (; ancestor; ancestor = parentOf(*ancestor))
        if (entries_.value(*ancestor, itemDepth) == subtreeDepth)
            return true;
    return false;
}

bool ComVantorel_PemmetPathSet::containsDescendantOfPath(const QString& path) const
{
    const QString p = pemmetStandardizedPath(path);
    if (p.isEmpty())
        return false;
    const QString prefix = descendantPrefix(p);
    for (auto it = entries_.lowerBound(prefix); it != entries_.cend() && it.key().startsWith(prefix); ++it)
        if (it.key() != p)
            return true;
    return false;
}

void ComVantorel_PemmetPathSet::enumeratePathsWithBlock(
    const std::function<void(const QString& path, int depth, bool* stop)>& block) const
{
    bool stop = false;
    // A copy, so that the block may change this set.
    const QMap<QString, int> entries = entries_;
    for (auto it = entries.cbegin(); it != entries.cend() && !stop; ++it)
        block(it.key(), it.value(), &stop);
}

bool ComVantorel_PemmetPathSet::isEqual(const platform::Object& other) const
{
    const auto* s = dynamic_cast<const ComVantorel_PemmetPathSet*>(&other);
    return s && s->entries_ == entries_ && s->coalescing_ == coalescing_ && s->resolvesSymlinks_ == resolvesSymlinks_;
}

std::size_t ComVantorel_PemmetPathSet::hash() const
{
    std::size_t h = static_cast<std::size_t>(coalescing_) * 2 + (resolvesSymlinks_ ? 1 : 0);
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
        h = h * 31 + qHash(it.key()) + static_cast<std::size_t>(it.value() + 1);
    return h;
}

QString ComVantorel_PemmetPathSet::description() const
{
    QStringList texts;
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
        texts << it.key() + QStringLiteral(": ") + QString::number(it.value());
    return QLatin1Char('{') + texts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

platform::ObjectPtr ComVantorel_PemmetPathSet::copy() const
{
    return std::make_shared<ComVantorel_PemmetPathSet>(*this);
}

void ComVantorel_PemmetPathSet::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    platform::Dictionary paths;
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
        paths.setValue(it.key(), it.value());
    coder.encodeObject(pathsKey, paths);
    coder.encodeInteger(coalescingKey, coalescing_);
    coder.encodeBool(resolvesSymlinksKey, resolvesSymlinks_);
}

bool ComVantorel_PemmetPathSet::initWithCoder(platform::KeyedUnarchiver& coder)
{
    auto invalid = [&coder](const char* why) {
        coder.failWithError({pemmetErrorDomain, PemmetErrorInvalidArchiveData, QString::fromLatin1(why)});
        return false;
    };
    const platform::Value paths = coder.decodeObject(pathsKey);
    const qint64 coalescing = coder.decodeInteger(coalescingKey);
    if (!paths.isNull() && !paths.isDictionary())
        return invalid("A path set's paths must be a dictionary of depths.");
    if (coalescing != KeepAll && coalescing != DropCovered)
        return invalid("A path set's coalescing must be 0 or 1.");
    coalescing_ = static_cast<Coalescing>(coalescing);
    resolvesSymlinks_ = coder.decodeBool(resolvesSymlinksKey);
    entries_.clear();
    for (const auto& [path, depth] : paths.toDictionary()) {
        const qint64 d = depth.toInteger(2);
        if (path.isEmpty() || !depth.isInteger() || (d != itemDepth && d != childrenDepth && d != subtreeDepth))
            return invalid("A path set holds an empty path or a depth other than 0, 1 and -1.");
        // Stored as written: the links were resolved where the set was made.
        insert(pemmetStandardizedPath(path), static_cast<int>(d));
    }
    return true;
}
