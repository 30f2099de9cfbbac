/*
 * Keeps one INI record per installed product in a per-user folder, named after the upper-cased
 * product code, and answers product-state queries from those records. A code is checked by
 * IsProductCode and normalised by NormalProductCode before it forms a file name, so both letter
 * cases reach the same record. SaveProductRecord writes a temporary file and moves it over the
 * record. ReadRecordFile refuses a file whose stored code is malformed, which MsiQueryProductState
 * reports as absent.
 */
#include "update/msiexec/product_database.h"

#include "platform/dir_listing.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/private_file.h"
#include "platform/text.h"
#include "update/common/ini_document.h"

namespace kestrum::update {

namespace {

constexpr std::size_t kMaxRecordBytes = 4 * 1024 * 1024;

char16_t Upper(char16_t c) {
    // ASCII letters only; every other character is returned unchanged.
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

bool IsHex(char16_t c) {
    return (c >= u'0' && c <= u'9') || (Upper(c) >= u'A' && Upper(c) <= u'F');
}

std::u16string RecordPath(std::u16string_view productCode) {
    // Upper-casing here lets the lower- and upper-case spellings of a code share one file.
    return ProductDatabaseFolder() + u"/" + NormalProductCode(productCode) + u".ini";
}

bool ReadRecordFile(const std::u16string& path, ProductRecord& record) {
    std::vector<std::uint8_t> bytes;
    if (platform::ReadPrivateFile(path, bytes, kMaxRecordBytes) != platform::kPrivateFileDone) {
        return false;
    }
    const auto ini = IniDocument::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    ProductRecord read;
    read.productCode = ini.Get(u"Product", u"ProductCode").value_or(u"");
    read.upgradeCode = ini.Get(u"Product", u"UpgradeCode").value_or(u"");
    read.version = ini.Get(u"Product", u"Version").value_or(u"");
    read.name = ini.Get(u"Product", u"Name").value_or(u"");
    read.files = ini.GetList(u"Files");
    read.removeActions = ini.GetList(u"RemoveActions");
    read.defaults = ini.GetList(u"Defaults");
    read.made = ini.GetList(u"Made");
    // Only the product code is validated; an empty or malformed one makes the whole record
    // unreadable.
    if (!IsProductCode(read.productCode)) {
        return false;
    }
    record = std::move(read);
    return true;
}

} // namespace

bool IsProductCode(std::u16string_view text) {
    // Braces at both ends, dashes at 9, 14, 19 and 24, and hex digits elsewhere give 8-4-4-4-12
    // digits, 38 characters in all.
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}') {
        return false;
    }
    for (std::size_t i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? text[i] != u'-' : !IsHex(text[i])) {
            return false;
        }
    }
    return true;
}

std::u16string NormalProductCode(std::u16string_view text) {
    std::u16string code(text);
    for (auto& c : code) {
        c = Upper(c);
    }
    return code;
}

// Returns -1, 0 or 1. "1.2" against "1.2.0" compares 1 with 1, 2 with 2, then the empty side's 0
// with 0, so the result is 0. "1.10" against "1.9" gives 1, because 10 > 9.
int CompareVersions(std::u16string_view a, std::u16string_view b) {
    auto next = [](std::u16string_view& text) {
        unsigned long part = 0;
        std::size_t i = 0;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            part = part * 10 + static_cast<unsigned long>(text[i] - u'0');
        }
        // Skips one separator (any non-digit) only when there is one; an exhausted side keeps
        // yielding 0.
        text.remove_prefix(i < text.size() ? i + 1 : i);
        return part;
    };
    while (!a.empty() || !b.empty()) {
        const auto left = next(a);
        const auto right = next(b);
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    return 0;
}

std::u16string ProductDatabaseFolder() {
    return platform::AppDataFolder() + u"/kestrum-installer/products";
}

bool LoadProductRecord(std::u16string_view productCode, ProductRecord& record) {
    return IsProductCode(productCode) && ReadRecordFile(RecordPath(productCode), record);
}

bool SaveProductRecord(const ProductRecord& record) {
    if (!IsProductCode(record.productCode) ||
        platform::CreateDirectories(ProductDatabaseFolder(), 0700) != platform::FileResult::Ok) {
        return false;
    }
    IniDocument ini;
    ini.Set(u"Product", u"ProductCode", NormalProductCode(record.productCode));
    ini.Set(u"Product", u"UpgradeCode", NormalProductCode(record.upgradeCode));
    ini.Set(u"Product", u"Version", record.version);
    ini.Set(u"Product", u"Name", record.name);
    ini.SetList(u"Files", record.files);
    ini.SetList(u"RemoveActions", record.removeActions);
    ini.SetList(u"Defaults", record.defaults);
    ini.SetList(u"Made", record.made);
    const std::string text = ini.Serialize();
    std::u16string temp;
    // The temporary name is taken in the database folder itself, beside the record it replaces,
    // and that name is then freed so that WriteNewPrivateFile can create the file under it.
    if (platform::MakeTempFileName(ProductDatabaseFolder(), u".rec", u".tmp", temp) != platform::FileResult::Ok) {
        return false;
    }
    // A failure shows in the write below.
    (void)platform::DeletePlainFile(temp);
    // The existing record is touched only by the move, and only after the full text has been
    // written.
    const bool written =
        platform::WriteNewPrivateFile(temp, std::span(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                      text.size())) == platform::kPrivateFileDone &&
        platform::MoveFileReplace(temp, RecordPath(record.productCode)) == platform::FileResult::Ok;
    if (!written) {
        // Already failing; the leftover holds a product record only.
        (void)platform::DeletePlainFile(temp);
    }
    return written;
}

bool DeleteProductRecord(std::u16string_view productCode) {
    // A missing record counts as deleted, so deleting twice succeeds.
    const auto result = platform::DeletePlainFile(RecordPath(productCode));
    return result == platform::FileResult::Ok || result == platform::FileResult::NotFound;
}

std::vector<ProductRecord> ListProductRecords() {
    std::vector<ProductRecord> records;
    std::vector<platform::DirEntry> entries;
    if (platform::ListDirectory(ProductDatabaseFolder(), entries) != platform::FileResult::Ok) {
        return records;
    }
    for (const auto& entry : entries) {
        ProductRecord record;
        // Only regular files marked exactName and ending in ".ini" are read. A record that fails
        // to read is skipped without notice, so the list can be shorter than the folder.
        if (entry.kind == platform::EntryKind::File && entry.exactName && entry.name.ends_with(u".ini") &&
            ReadRecordFile(ProductDatabaseFolder() + u"/" + entry.name, record)) {
            records.push_back(std::move(record));
        }
    }
    return records;
}

int MsiQueryProductState(std::u16string_view productCode) {
    if (!IsProductCode(productCode)) {
        return kInstallStateInvalidArg;
    }
    ProductRecord record;
    // A readable record means installed. A file that exists but cannot be read means absent. No
    // file at all means unknown.
    if (LoadProductRecord(productCode, record)) {
        return kInstallStateDefault;
    }
    return platform::FileExists(RecordPath(productCode)) ? kInstallStateAbsent : kInstallStateUnknown;
}

} // namespace kestrum::update
