/*
 * Test helpers for ZIP archives: whole-file byte reads and writes, file times and write bits, a
 * parser for the headers an archive holds, a builder that writes entries through minizip with
 * chosen sizes and CRCs, a hand-made archive with ZIP64 end records, and a sorted listing of an
 * unpacked tree. ReadHeaderFields goes from the end record to the central directory, and from each
 * central header to its local header. It reads every field through Get and Slice, which throw when
 * a field would run past the file. CraftArchive has two paths: minizip compresses and encrypts an
 * entry that has a password, while any other entry has its bytes prepared here and written raw.
 */
#include "tests/core/archive/zip_test_files.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/text.h"

namespace kestrum::test {

namespace fs = std::filesystem;

namespace {

// Reads a little-endian unsigned field of `width` bytes; bytes 34 12 with width 2 give 0x1234. It
// throws instead of reading past the end, so a truncated or corrupt archive fails the test rather
// than reading out of range.
std::uint32_t Get(const std::string& bytes, std::size_t at, int width) {
    if (at + width > bytes.size()) {
        throw std::runtime_error("header runs past the archive");
    }
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// Copies `size` bytes starting at `at`, throwing when the range runs past the end; a size of zero
// gives an empty vector.
std::vector<std::uint8_t> Slice(const std::string& bytes, std::size_t at, std::size_t size) {
    if (at + size > bytes.size()) {
        throw std::runtime_error("field runs past the archive");
    }
    return {bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + size)};
}

// Negative window bits give a raw deflate stream with no zlib header or trailer, as ZIP entries
// hold.
std::string RawDeflate(const std::string& data) {
    z_stream s{};
    if (deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    // deflateBound sizes the buffer so that one Z_FINISH call can finish the stream; any other
    // status throws after the stream is freed.
    std::string out(deflateBound(&s, data.size()), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    if (status != Z_STREAM_END) {
        throw std::runtime_error("deflate");
    }
    return out;
}

} // namespace

std::u16string U16(const fs::path& path) {
    // Goes through the path's narrow string, which is taken as UTF-8.
    return platform::FromUtf8(path.string());
}

void WriteBytes(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // The stream state is checked after the write, so a failed open or a short write both throw.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string rather than throwing.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void SetTimes(const fs::path& path, std::int64_t accessed, std::int64_t modified) {
    // Times are whole seconds since the epoch; AT_SYMLINK_NOFOLLOW sets a link's own times, not
    // its target's.
    const timespec times[2] = {{static_cast<time_t>(accessed), 0}, {static_cast<time_t>(modified), 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        throw std::runtime_error("utimensat " + path.string());
    }
}

void MakeReadOnly(const fs::path& path) {
    // Only the write bits are removed; read and execute bits stay as they were.
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

bool IsReadOnly(const fs::path& path) {
    // Checks the owner's write bit alone, and fs::status follows links.
    return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
}

ArchiveFields ReadHeaderFields(const fs::path& archive) {
    const std::string bytes = ReadBytes(archive);
    // The end record must fill exactly the last 22 bytes, so an archive with a comment throws
    // here.
    if (bytes.size() < 22 || Get(bytes, bytes.size() - 22, 4) != 0x06054b50) {
        throw std::runtime_error("no end record without comment");
    }
    const std::size_t end = bytes.size() - 22;
    ArchiveFields fields;
    fields.commentLength = static_cast<std::uint16_t>(Get(bytes, end + 20, 2));
    // A ZIP64 locator is 20 bytes and sits directly before the end record.
    fields.hasZip64Records = end >= 20 && Get(bytes, end - 20, 4) == 0x07064b50;
    // The total entry count sits at offset 10 and the central directory's start at offset 16.
    const std::uint32_t count = Get(bytes, end + 10, 2);
    std::size_t at = Get(bytes, end + 16, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (Get(bytes, at, 4) != 0x02014b50) {
            throw std::runtime_error("central header signature");
        }
        HeaderFields entry;
        entry.versionMadeBy = static_cast<std::uint16_t>(Get(bytes, at + 4, 2));
        entry.centralVersionNeeded = static_cast<std::uint16_t>(Get(bytes, at + 6, 2));
        entry.centralFlags = static_cast<std::uint16_t>(Get(bytes, at + 8, 2));
        entry.centralMethod = static_cast<std::uint16_t>(Get(bytes, at + 10, 2));
        entry.centralDosTime = Get(bytes, at + 12, 4);
        entry.centralCrc = Get(bytes, at + 16, 4);
        entry.centralCompressed = Get(bytes, at + 20, 4);
        entry.centralUncompressed = Get(bytes, at + 24, 4);
        const std::size_t nameLength = Get(bytes, at + 28, 2);
        const std::size_t extraLength = Get(bytes, at + 30, 2);
        const std::size_t commentLength = Get(bytes, at + 32, 2);
        entry.internalAttributes = static_cast<std::uint16_t>(Get(bytes, at + 36, 2));
        entry.externalAttributes = Get(bytes, at + 38, 4);
        const std::size_t local = Get(bytes, at + 42, 4);
        entry.name = bytes.substr(at + 46, nameLength);
        entry.centralExtra = Slice(bytes, at + 46 + nameLength, extraLength);
        // Steps over the name, extra field and comment to the next central header.
        at += 46 + nameLength + extraLength + commentLength;

        // The local header is read at the offset the central header gives, so the two copies of
        // each field can be compared.
        if (Get(bytes, local, 4) != 0x04034b50) {
            throw std::runtime_error("local header signature");
        }
        entry.localVersionNeeded = static_cast<std::uint16_t>(Get(bytes, local + 4, 2));
        entry.localFlags = static_cast<std::uint16_t>(Get(bytes, local + 6, 2));
        entry.localMethod = static_cast<std::uint16_t>(Get(bytes, local + 8, 2));
        entry.localDosTime = Get(bytes, local + 10, 4);
        entry.localCrc = Get(bytes, local + 14, 4);
        entry.localCompressed = Get(bytes, local + 18, 4);
        entry.localUncompressed = Get(bytes, local + 22, 4);
        const std::size_t localName = Get(bytes, local + 26, 2);
        const std::size_t localExtra = Get(bytes, local + 28, 2);
        // The local extra field follows the 30-byte fixed part and the name.
        entry.localExtra = Slice(bytes, local + 30 + localName, localExtra);
        fields.entries.push_back(std::move(entry));
    }
    return fields;
}

void CraftArchive(const fs::path& archive, const std::vector<CraftedEntry>& entries) {
    zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        throw std::runtime_error("zipOpen64");
    }
    for (const CraftedEntry& e : entries) {
        zip_fileinfo info{};
        info.dosDate = e.dosDateTime;
        info.external_fa = e.externalAttributes;
        // CRC of the uncompressed data; crc32(0, nullptr, 0) gives the starting value.
        const uLong realCrc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(e.data.data()),
                                    static_cast<uInt>(e.data.size()));
        // Empty extra fields are passed as null pointers.
        const void* localExtra = e.localExtra.empty() ? nullptr : e.localExtra.data();
        const void* centralExtra = e.centralExtra.empty() ? nullptr : e.centralExtra.data();
        int status = ZIP_OK;
        if (e.password != nullptr) {
            // Takes the CRC up front; zipCloseFileInZip then records what minizip itself wrote.
            status =
                zipOpenNewFileInZip4(zip, e.name.c_str(), &info, localExtra, static_cast<uInt>(e.localExtra.size()),
                                     centralExtra, static_cast<uInt>(e.centralExtra.size()), nullptr, e.method, 6, 0,
                                     -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, e.password, realCrc, e.versionMadeBy, 0);
            status = status == ZIP_OK ? zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size()))
                                      : status;
            status = status == ZIP_OK ? zipCloseFileInZip(zip) : status;
        } else {
            // Method 8 is deflated here; any other method stores the bytes unchanged.
            // keepDataBytes then cuts the stored bytes short, which makes truncated entries.
            std::string stored = e.method == 8 ? RawDeflate(e.data) : e.data;
            if (e.keepDataBytes) {
                stored.resize(std::min(stored.size(), *e.keepDataBytes));
            }
            // The raw flag makes minizip write the prepared bytes without compressing them again;
            // zip64 asks for ZIP64 extra fields.
            status = zipOpenNewFileInZip4_64(
                zip, e.name.c_str(), &info, localExtra, static_cast<uInt>(e.localExtra.size()), centralExtra,
                static_cast<uInt>(e.centralExtra.size()), nullptr, e.method, 0, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                nullptr, 0, e.versionMadeBy, 0, e.zip64 ? 1 : 0);
            if (status == ZIP_OK && !stored.empty()) {
                status = zipWriteInFileInZip(zip, stored.data(), static_cast<unsigned>(stored.size()));
            }
            // declaredSize and crc override the real size and CRC, so entries can carry wrong
            // headers.
            status = status == ZIP_OK
                         ? zipCloseFileInZipRaw(zip, e.declaredSize.value_or(e.data.size()), e.crc.value_or(realCrc))
                         : status;
        }
        // The archive is closed before throwing so its file handle is released.
        if (status != ZIP_OK) {
            zipClose(zip, nullptr);
            throw std::runtime_error("cannot craft entry " + e.name);
        }
    }
    if (zipClose(zip, nullptr) != ZIP_OK) {
        throw std::runtime_error("zipClose");
    }
}

// Writes empty entries by hand. The classic end record holds 0xFFFF for both counts, so the real
// counts are found only in the ZIP64 end record.
void WriteZip64Archive(const fs::path& archive, const std::vector<std::string>& names) {
    std::string local;
    std::string central;
    const auto put = [](std::string& out, std::uint64_t value, int bytes) {
        // Runs of zero fields are wider than the value.
        for (int i = 0; i < bytes; ++i) {
            // Writes little-endian; bytes past the eighth are zero, so one call can write a run of
            // zero fields.
            out.push_back(i < 8 ? static_cast<char>(value >> (8 * i)) : '\0');
        }
    };
    for (const std::string& name : names) {
        // The local header's offset is taken before it is written, for the central header to point
        // at.
        const std::uint64_t offset = local.size();
        put(local, 0x04034b50, 4);
        put(local, 20, 2);
        put(local, 0, 2 + 2 + 4 + 4 + 4 + 4); // flags, method, time and date, CRC, both sizes
        put(local, name.size(), 2);
        put(local, 0, 2);
        local += name;
        put(central, 0x02014b50, 4);
        put(central, 0x0B17, 2);
        put(central, 20, 2);
        put(central, 0, 2 + 2 + 4 + 4 + 4 + 4);
        put(central, name.size(), 2);
        put(central, 0, 2 + 2 + 2 + 2 + 4); // extra, comment, disk, internal and external attributes
        put(central, offset, 4);
        central += name;
    }
    std::string end;
    put(end, 0x06064b50, 4);
    // 44 counts the record's bytes after its signature and size fields: 2+2+4+4+8+8+8+8.
    put(end, 44, 8);
    put(end, 45, 2);
    put(end, 45, 2);
    put(end, 0, 4 + 4);
    put(end, names.size(), 8);
    put(end, names.size(), 8);
    put(end, central.size(), 8);
    put(end, local.size(), 8);
    // The locator names disk 0, the ZIP64 end record's offset (right after local headers and
    // central directory) and one disk in all.
    put(end, 0x07064b50, 4);
    put(end, 0, 4);
    put(end, local.size() + central.size(), 8);
    put(end, 1, 4);
    put(end, 0x06054b50, 4);
    put(end, 0, 2 + 2);
    put(end, 0xFFFF, 2);
    put(end, 0xFFFF, 2);
    // The central directory's size and offset stay in the classic record's 4-byte fields.
    put(end, central.size(), 4);
    put(end, local.size(), 4);
    put(end, 0, 2);
    WriteBytes(archive, local + central + end);
}

// Lists every item below root by relative name, sorted, with "/" after folders but not after links
// to folders. The iterator does not descend into linked folders, and it throws when root cannot be
// opened.
std::vector<std::string> TreeListing(const fs::path& root) {
    std::vector<std::string> listing;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string name = fs::relative(it->path(), root).string();
        if (it->is_directory() && !it->is_symlink()) {
            name += '/';
        }
        listing.push_back(name);
    }
    std::sort(listing.begin(), listing.end());
    return listing;
}

} // namespace kestrum::test

// minizip 1.1 keeps the central-header buffer of an entry whose local header could not be written
// (zipOpenNewFileInZip4_64 fails after allocating it, and nothing frees it later). The tests make
// that write fail on purpose; the leak is minizip's, a hundred bytes per failed archive.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer reads this string; each line drops reports of leaks whose stack holds the
    // named function.
    return "leak:zipOpenNewFileInZip4_64\n";
}
