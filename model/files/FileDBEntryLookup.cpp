#include "model/files/FileDBEntryLookup.h"

#include <mutex>

namespace {

class PlainEntryLookup final : public ComVantorel_FerloFileDBEntryLookup {
public:
    platform::Dictionary fileDBEntryForName(platform::Dictionary contents, const std::optional<platform::Dictionary>&,
                                            const QString&, const QString& name, bool* changed,
                                            const struct statx*, int, ComVantorel_FerloRecordChanges*) const override
    {
        const platform::Value& existing = contents.value(name);
        if (existing.isDictionary())
            return existing.toDictionary();
        platform::Dictionary record;
        contents.setValue(name, record);
        if (changed)
            *changed = true;
        return record;
    }
};

struct Slot {
    std::mutex mutex;
    std::shared_ptr<const ComVantorel_FerloFileDBEntryLookup> installed;
};

Slot& slot()
{
    static Slot instance;
    return instance;
}

} // namespace

std::shared_ptr<const ComVantorel_FerloFileDBEntryLookup> ComVantorel_FerloFileDBEntryLookup::shared()
{
    static const auto plain = std::make_shared<const PlainEntryLookup>();
    std::lock_guard lock(slot().mutex);
    return slot().installed ? slot().installed : plain;
}

void ComVantorel_FerloFileDBEntryLookup::setShared(std::shared_ptr<const ComVantorel_FerloFileDBEntryLookup> lookup)
{
    std::lock_guard lock(slot().mutex);
    slot().installed = std::move(lookup);
}
