/*
 * Keeps a job's journal as a small text file of "key value" lines in its work folder, with paths
 * percent-escaped so that each fits on one line. JobJournal holds the whole record in memory, and
 * each setter changes it and then calls Write. Write rewrites the file through a draft, an fsync
 * and a rename, then flushes the folder. ReadJournal loads a file within type and size limits and
 * hands its text to ParseJournal, which rebuilds a JournalRecord and accepts it only when an owner
 * line parses. Begin gives the journal its folder; before Begin, Write records nothing and reports
 * success.
 */
#include "core/engine/job_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

#include "platform/dir_listing.h"
#include "platform/durable_file.h"
#include "platform/text.h"
#include "platform/unique_fd.h"

namespace kestrum::core {

namespace {

// Both names are appended to the folder's UTF-8 path, so each starts with the separator.
constexpr const char* kJournalName = "/journal";
constexpr const char* kJournalDraft = "/journal.new";

// A path on one line: '%' and control bytes (a newline may be part of a file name) as %XX.
std::string Encode(const std::u16string& path) {
    std::string out;
    for (const unsigned char c : platform::ToUtf8(path)) {
        // Example: a newline byte 0x0A becomes "%0A" and '%' becomes "%25". Bytes 0x80 and above,
        // the parts of multibyte UTF-8 characters, pass through unchanged.
        if (c < 0x20 || c == '%' || c == 0x7F) {
            // Room for three characters and the terminator.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::u16string Decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned value = 0;
        // A '%' followed by two hex digits becomes one byte, and any other '%' is kept as it is.
        // The i + 2 check makes sure both digits exist. Example: "a%25b" decodes to "a%b", so
        // Decode undoes Encode.
        if (text[i] == '%' && i + 2 < text.size() &&
            std::sscanf(std::string(text.substr(i + 1, 2)).c_str(), "%2x", &value) == 1) {
            out.push_back(static_cast<char>(value));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return platform::FromUtf8(out);
}

// "<device> <inode> <path>": an item and what tells it apart from another moved to its name; or the
// path alone (a sound path starts with '/'), of an item recorded without it. False for the latter.
[[nodiscard]] bool ParseIdentified(const std::string& value, std::u16string& path, platform::ItemIdentity& identity) {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    int used = 0;
    // The space before %n skips the separator, and %n is stored only when both numbers were read.
    // Example: "2049 131 /w/a" gives device 2049, inode 131 and used 9, which leaves the path
    // "/w/a". A bare path fails at the first %llu, so the whole value becomes the path with an
    // empty identity.
    if (std::sscanf(value.c_str(), "%llu %llu %n", &device, &inode, &used) != 2 || used <= 0) {
        identity = {};
        path = Decode(value);
        return false;
    }
    identity = {device, inode};
    path = Decode(std::string_view(value).substr(static_cast<std::size_t>(used)));
    return true;
}

std::string Identified(const std::u16string& path, const platform::ItemIdentity& identity) {
    return std::to_string(identity.device) + ' ' + std::to_string(identity.inode) + ' ' + Encode(path);
}

[[nodiscard]] bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped. A zero
        // or negative return ends it with false.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool ReadJournal(const std::u16string& folder, JournalRecord& record) {
    const std::string path = platform::ToUtf8(folder) + kJournalName;
    // O_NOFOLLOW refuses a journal that is a symbolic link. The size and type are checked on the
    // opened descriptor, before anything is read.
    const platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > kMaxJournalBytes) {
        return false;
    }
    std::string text;
    char buffer[4096];
    // Reading stops once the text passes the limit, so a file that keeps growing costs at most one
    // buffer more than kMaxJournalBytes.
    for (ssize_t n; text.size() <= kMaxJournalBytes && (n = ::read(fd.Get(), buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    // A journal that grew while it was read is no journal of ours either.
    return text.size() <= kMaxJournalBytes && ParseJournal(text, record);
}

bool ParseJournal(std::string_view text, JournalRecord& record) {
    record = {};
    bool owned = false;
    // Unknown keys are skipped. A repeated key overwrites the earlier value, except "temp", whose
    // lines accumulate. Only the last "owner" line decides the result.
    while (!text.empty()) {
        // Without a newline, find returns npos and min turns it into the text's end, so a last
        // line without a newline is still read.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string line(text.substr(0, end));
        // The min keeps the removal inside the text when the last line has no newline.
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::size_t blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        const std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        if (key == "kind") {
            record.kind = value;
        } else if (key == "owner") {
            unsigned long long start = 0;
            // The owner counts only when both the pid and the start time are read.
            owned = std::sscanf(value.c_str(), "%d %llu", &record.owner.pid, &start) == 2;
            record.owner.startTime = start;
        } else if (key == "stem") {
            record.stem = Decode(value);
        } else if (key == "item") {
            record.item = Decode(value);
        } else if (key == "aside") {
            // Without its identity only an old item that is no folder is recognised.
            (void)ParseIdentified(value, record.aside, record.asideIdentity);
        } else if (key == "temp") {
            JournalTemporary temporary;
            // Without its identity only a temporary that is no folder is recognised.
            (void)ParseIdentified(value, temporary.path, temporary.identity);
            record.temporaries.push_back(std::move(temporary));
        } else if (key == "note") {
            record.note = platform::ToUtf8(Decode(value));
        } else if (key == "remove") {
            // A removal is only ever recorded with the folder's identity.
            std::u16string removing;
            if (platform::ItemIdentity identity; ParseIdentified(value, removing, identity)) {
                record.removing = std::move(removing);
                record.removingDevice = identity.device;
                record.removingInode = identity.inode;
            }
        }
    }
    return owned;
}

bool IsJournalOwnerRunning(const JournalRecord& record) {
    // A record of this process reads as not running, even though this process runs.
    return record.owner != platform::CurrentProcessIdentity() && platform::IsProcessRunning(record.owner);
}

bool JobJournal::Begin(const std::u16string& folder, std::string_view kind) {
    // Every earlier field is cleared, so a second Begin starts a new record with a new stem.
    folder_ = folder;
    record_ = {};
    record_.kind = std::string(kind);
    record_.owner = platform::CurrentProcessIdentity();
    record_.stem = platform::RandomName(u"", u"").substr(0, kJobStemCharacters);
    // An empty stem writes nothing and fails.
    return !record_.stem.empty() && Write();
}

platform::FileResult JobJournal::FreeHiddenName(const std::u16string& folder, std::u16string_view prefix,
                                                std::u16string_view extension, std::u16string& path) const {
    // Passing the stem makes the free name carry it.
    return platform::FreeRandomName(folder, prefix, extension, path, record_.stem);
}

bool JobJournal::SetItem(const std::u16string& item) {
    record_.item = item;
    return Write();
}

bool JobJournal::SetAside(const std::u16string& aside, const platform::ItemIdentity& identity) {
    record_.aside = aside;
    record_.asideIdentity = identity;
    return Write();
}

bool JobJournal::AddTemporary(const std::u16string& path, const platform::ItemIdentity& identity) {
    record_.temporaries.push_back({path, identity});
    return Write();
}

bool JobJournal::DropTemporary(const std::u16string& path) {
    // Every recorded temporary with this path goes, duplicates included.
    std::erase_if(record_.temporaries, [&](const JournalTemporary& temporary) { return temporary.path == path; });
    return Write();
}

bool JobJournal::SetNote(std::string_view note) {
    record_.note = std::string(note);
    return Write();
}

bool JobJournal::SetRemoval(const std::u16string& removing, std::uint64_t device, std::uint64_t inode) {
    record_.removing = removing;
    record_.removingDevice = device;
    record_.removingInode = inode;
    return Write();
}

bool JobJournal::Settle() {
    record_.aside.clear();
    record_.asideIdentity = {};
    // Only temporaries whose path ItemKind still reports are kept, which are the ones that could
    // not be removed.
    std::erase_if(record_.temporaries,
                  [](const JournalTemporary& temporary) { return !platform::ItemKind(temporary.path); });
    return Write();
}

bool JobJournal::Write() {
    // Without a folder there is no journal to write, which is why calls made before Begin succeed.
    if (folder_.empty()) {
        return true;
    }
    std::ostringstream text;
    // kind and owner are always written, so every journal written here has the owner line that
    // ParseJournal requires. Empty fields are left out.
    text << "kind " << record_.kind << '\n' << "owner " << record_.owner.pid << ' ' << record_.owner.startTime << '\n';
    if (!record_.stem.empty()) {
        text << "stem " << Encode(record_.stem) << '\n';
    }
    if (!record_.item.empty()) {
        text << "item " << Encode(record_.item) << '\n';
    }
    if (!record_.aside.empty()) {
        text << "aside " << Identified(record_.aside, record_.asideIdentity) << '\n';
    }
    for (const JournalTemporary& temporary : record_.temporaries) {
        text << "temp " << Identified(temporary.path, temporary.identity) << '\n';
    }
    if (!record_.note.empty()) {
        text << "note " << Encode(platform::FromUtf8(record_.note)) << '\n';
    }
    if (!record_.removing.empty()) {
        text << "remove " << Identified(record_.removing, {record_.removingDevice, record_.removingInode}) << '\n';
    }
    // Written beside and renamed over: the sweep reads either the old record or the new one.
    const std::string native = platform::ToUtf8(folder_);
    const std::string draft = native + kJournalDraft;
    const std::string journal = native + kJournalName;
    ::unlink(draft.c_str());
    bool written = false;
    {
        // O_EXCL and O_NOFOLLOW make sure the draft is a new file and not one reached through a
        // link.
        const platform::UniqueFd fd(::open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        // The fsync comes before the rename, so the journal's name never points at content that is
        // not yet on disk.
        written = fd.IsOpen() && WriteAll(fd.Get(), text.str()) && ::fsync(fd.Get()) == 0;
    }
    // On failure the draft goes and the previous journal stays as it was.
    if (!written || ::rename(draft.c_str(), journal.c_str()) != 0) {
        ::unlink(draft.c_str());
        return false;
    }
    // Flushing the folder makes the rename itself survive a power cut.
    const platform::UniqueFd dir(::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.IsOpen() && ::fsync(dir.Get()) == 0;
}

} // namespace kestrum::core
