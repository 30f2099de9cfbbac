/*
 * Stages another user's folder-for-link swap in the middle of a tree walk. The constructor stores
 * this object in a file-scope pointer and hands the static OnListed to platform::SetListedHook,
 * because the hook receives no instance. OnListed acts only on a listing that holds an entry named
 * `trigger`, and swappped_ limits the swap to once per object. Only one object can be active at a
 * time: a newer one replaces the pointer.
 */
#include "tests/support/link_swap.h"

#include <algorithm>

namespace kestrum::test {

namespace {

LinkSwapAtListing* active = nullptr;

} // namespace

LinkSwapAtListing::LinkSwapAtListing(Swap swap) : swap_(std::move(swap)) {
    active = this;
    platform::SetListedHook(&LinkSwapAtListing::OnListed);
}

LinkSwapAtListing::~LinkSwapAtListing() {
    platform::SetListedHook(nullptr);
    active = nullptr;
}

void LinkSwapAtListing::OnListed(const std::vector<platform::WalkEntry>& listed) {
    LinkSwapAtListing* self = active;
    if (self == nullptr || self->swapped_ || std::none_of(listed.begin(), listed.end(), [&](const auto& entry) {
            return entry.native == self->swap_.trigger;
        })) {
        return;
    }
    // Post-decrement: with skip 1, the first matching listing only lowers skip to 0 and returns,
    // and the second one swaps.
    if (self->swap_.skip-- > 0) {
        return;
    }
    // The rename comes first so that the link can take the freed name.
    std::filesystem::rename(self->swap_.folder, self->swap_.movedTo);
    std::filesystem::create_directory_symlink(self->swap_.linkTarget, self->swap_.folder);
    self->swapped_ = true;
}

} // namespace kestrum::test
