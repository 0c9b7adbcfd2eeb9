#include "framework/BatteryKept.h"

#include "framework/BaseApp.h"
#include "platform/BatteryStore.h"

#include <algorithm>
#include <fmt/core.h>

namespace qd {

u64 stableHash(std::string_view text)
{
    u64 hash = 0xCBF29CE484222325;
    for (const char c : text)
        hash = (hash ^ static_cast<u8>(c)) * 0x100000001B3;
    return hash;
}

BatteryKept::BatteryKept(const CqdBaseApp& app, std::string_view layout, size_t capacity)
    : app_(app), store_(std::make_unique<BatteryStore>(fmt::format("slot-{}", app.Slot()), capacity)), layout_(layout)
{
    image_.reserve(capacity);
}

// Runs as the app's members are destroyed, while its base, which knows whether its files go, is still there.
BatteryKept::~BatteryKept()
{
    if (app_.FilesAreBeingRemoved())
        clear();
}

// The app's constructor sets its type and directory after its members are made: the owner is worked out at first use.
u64 BatteryKept::Owner()
{
    if (!owner_)
        owner_ = stableHash(
            fmt::format("{} {} {} {}", static_cast<u32>(app_.GetType()), app_.AppDir(), layout_, store_->capacity()));
    return *owner_;
}

bool BatteryKept::takeBack(std::span<const Bytes> blocks)
{
    const auto kept = store_->load(Owner());
    size_t size = 0;
    for (const Bytes block : blocks)
        size += block.size();
    if (!kept || kept->size() != size)
        return false;
    auto from = kept->begin();
    for (const Bytes block : blocks) {
        std::copy_n(from, block.size(), block.begin());
        from += static_cast<std::ptrdiff_t>(block.size());
    }
    return true;
}

void BatteryKept::keep(std::span<const ConstBytes> blocks)
{
    store_->save(Owner(), blocks);
}

void BatteryKept::add(ConstBytes block)
{
    image_.insert(image_.end(), block.begin(), block.end());
}

void BatteryKept::keepAdded()
{
    store_->save(Owner(), image_);
    image_.clear();
}

void BatteryKept::clear()
{
    store_->clear();
}

} // namespace qd
