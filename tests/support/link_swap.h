// Another user's move in the middle of a walk: when the tree walker has listed a folder that holds an
// entry named `trigger` (after `skip` such listings), `folder` is renamed to `movedTo` and a link to
// `linkTarget` takes its name, after the listing and before the walk acts on what it listed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/tree_walker.h"

namespace kestrum::test {

class LinkSwapAtListing {
public:
    struct Swap {
        std::filesystem::path folder;
        std::filesystem::path linkTarget;
        std::filesystem::path movedTo;
        std::string trigger;
        int skip = 0;
    };
    explicit LinkSwapAtListing(Swap swap);
    ~LinkSwapAtListing(); // the hook goes with it
    LinkSwapAtListing(const LinkSwapAtListing&) = delete;
    LinkSwapAtListing& operator=(const LinkSwapAtListing&) = delete;

    bool swapped() const { return swapped_; }

private:
    static void OnListed(const std::vector<platform::WalkEntry>& listed);

    Swap swap_;
    bool swapped_ = false;
};

} // namespace kestrum::test
