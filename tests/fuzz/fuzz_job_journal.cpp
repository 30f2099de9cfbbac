// Fuzz entry point: any bytes as a job's journal, read as the start-up sweep reads it and cut down to
// what the sweep may act on. Whatever the journal names, the sweep may only reach hidden ".KS" names
// with the job's stem beside the item the record places and names inside the job's own folders.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/engine/job_journal.h"
#include "core/engine/recovery_plan.h"

namespace {

const std::u16string kWork = u"/data/Kestrum/Work/job-0123456789ab";
const std::u16string kZip = u"/data/Kestrum/Zip/job-0123456789ab";

bool Within(std::u16string_view name, std::u16string_view folder) {
    return name.size() > folder.size() + 1 && name.starts_with(folder) && name[folder.size()] == u'/';
}

// A hidden name with the job's stem in the item's own folder, with no step up or aside inside the name.
bool HiddenBeside(std::u16string_view name, std::u16string_view item, std::u16string_view stem) {
    const std::size_t slash = item.rfind(u'/');
    return slash != std::u16string_view::npos && !stem.empty() && name.size() > slash + 1 + 4 + stem.size() &&
           name.substr(0, slash + 1) == item.substr(0, slash + 1) && name.substr(slash + 1, 3) == u".KS" &&
           name.substr(slash + 1 + 4, stem.size()) == stem && name.find(u'/', slash + 1) == std::u16string_view::npos &&
           name.find(u"/../") == std::u16string_view::npos && name.find(u"/./") == std::u16string_view::npos;
}

void Require(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::core;
    JournalRecord record;
    if (!ParseJournal(std::string_view(reinterpret_cast<const char*>(data), size), record)) {
        return 0;
    }
    const JournalRecord kept = SweepableRecord(record, kWork, kZip);
    Require(kept.aside.empty() || HiddenBeside(kept.aside, kept.item, record.stem));
    Require(kept.removing.empty() || HiddenBeside(kept.removing, kept.item, record.stem));
    for (const JournalTemporary& temporary : kept.temporaries) {
        Require(HiddenBeside(temporary.path, kept.item, record.stem) || Within(temporary.path, kWork) ||
                Within(temporary.path, kZip));
        Require(temporary.path.find(u"/../") == std::u16string::npos);
    }
    return 0;
}
