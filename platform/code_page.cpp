/*
 * Chooses the ANSI/OEM code page pair and converts text between UTF-16 and those pages through
 * iconv. SystemCodePages reads the pair from the hive; on first use it stores the environment's
 * choice there, and it caches the result for the current XDG_CONFIG_HOME and HOME values. A
 * ScopedCodePages override, packed into one atomic word, takes precedence in AnsiCodePage and
 * OemCodePage. ToCodePage encodes one character at a time and keeps a character only when its
 * bytes decode back to the same units. FromCodePage decodes through a 1024-byte buffer and puts
 * U+FFFD for each bad byte. Each thread opens its own iconv handles lazily and closes them when it
 * ends.
 */
#include "platform/code_page.h"

#include "platform/locale_env.h"
#include "platform/registry.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <iconv.h>

namespace kestrum::platform {

namespace {

// One word so that a reader never sees the ANSI page of one override with the OEM page of another.
constexpr std::uint64_t kOverrideActive = std::uint64_t{1} << 63;
// Zero means no override; otherwise bit 63 is set, bits 32-62 hold the ANSI page and bits 0-31 the
// OEM page.
std::atomic<std::uint64_t> codePageOverride{0};

std::uint64_t PackOverride(unsigned ansi, unsigned oem) {
    // Readers take the ANSI page back with the 0x7FFFFFFF mask after the shift. Example: 1251/866
    // packs to the flag bit | (1251 << 32) | 866.
    return kOverrideActive | (std::uint64_t{ansi} << 32) | std::uint64_t{oem & 0xFFFFFFFFu};
}

CodePages CodePagesInForce() {
    const std::uint64_t packed = codePageOverride.load();
    if ((packed & kOverrideActive) == 0) {
        return SystemCodePages();
    }
    return {static_cast<unsigned>((packed >> 32) & 0x7FFFFFFFu), static_cast<unsigned>(packed & 0xFFFFFFFFu)};
}

bool IsCyrillicLanguage(const LocaleName& locale) {
    static constexpr std::string_view kCyrillic[] = {"ru", "uk", "be", "bg", "mk",  "kk",
                                                     "ky", "tt", "mn", "ba", "sah", "tg"};
    // Serbian counts as Cyrillic unless the @latin modifier is present, so sr_RS gives 1251/866
    // and sr_RS@latin falls through to 1252/437.
    if (locale.language == "sr") {
        return locale.modifier != "latin";
    }
    for (auto language : kCyrillic) {
        if (locale.language == language) {
            return true;
        }
    }
    return false;
}

// The list of supported pages; IsSupportedCodePage and ThreadConverters::Get both treat a null
// result as unsupported.
const char* IconvName(unsigned codePage) {
    switch (codePage) {
    case 932:
        return "CP932";
    case 936:
        return "CP936";
    case 949:
        return "CP949";
    case 950:
        return "CP950";
    case 1250:
        return "CP1250";
    case 1251:
        return "CP1251";
    case 1252:
        return "CP1252";
    case 1253:
        return "CP1253";
    case 1254:
        return "CP1254";
    case 437:
        return "CP437";
    case 737:
        return "CP737";
    case 850:
        return "CP850";
    case 852:
        return "CP852";
    case 857:
        return "CP857";
    case 866:
        return "CP866";
    case kCodePageUtf8:
        return "UTF-8";
    default:
        return nullptr;
    }
}

// Converters are not thread-safe, so each thread keeps its own, opened on first use.
class ThreadConverters {
public:
    // Runs when the owning thread ends, because the instance is thread_local, and closes every
    // handle that thread opened.
    ~ThreadConverters() {
        for (const auto& entry : entries_) {
            iconv_close(entry.handle);
        }
    }

    // Bytes of the code page to UTF-16LE (toCodePage false) or back; nullptr when it cannot be opened.
    iconv_t Get(unsigned codePage, bool toCodePage) {
        // Entries are unique per page and direction, so a thread holds at most two handles for any
        // code page.
        for (const auto& entry : entries_) {
            if (entry.codePage == codePage && entry.toCodePage == toCodePage) {
                return entry.handle;
            }
        }
        const char* name = IconvName(codePage);
        if (name == nullptr) {
            return nullptr;
        }
        // iconv_open takes the target encoding first, so encoding opens (page, UTF-16LE) and
        // decoding opens (UTF-16LE, page).
        iconv_t handle = toCodePage ? iconv_open(name, "UTF-16LE") : iconv_open("UTF-16LE", name);
        if (handle == reinterpret_cast<iconv_t>(-1)) {
            // A failed open is not cached, so the next call tries again.
            return nullptr;
        }
        entries_.push_back({codePage, toCodePage, handle});
        return handle;
    }

private:
    struct Entry {
        unsigned codePage;
        bool toCodePage;
        iconv_t handle;
    };
    std::vector<Entry> entries_;
};

thread_local ThreadConverters converters;

// Runs one whole conversion of a short input; false when any part of it fails.
bool ConvertWhole(iconv_t handle, const char* input, std::size_t inputSize, char* output, std::size_t outputSize,
                  std::size_t& written) {
    // Resets the shift state so that state left by an earlier failed call does not affect this
    // conversion.
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    auto* in = const_cast<char*>(input);
    std::size_t inLeft = inputSize;
    char* out = output;
    std::size_t outLeft = outputSize;
    // Input left over also counts as failure, so a character is never half converted.
    if (iconv(handle, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
        return false;
    }
    // The flush call writes any closing shift sequence before the output size is taken.
    if (iconv(handle, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) {
        return false;
    }
    written = outputSize - outLeft;
    return true;
}

// The bytes of one character (one unit or a surrogate pair), or false when the code page has no exact
// equivalent: the bytes must read back as the same units, which rules out every many-to-one mapping.
bool EncodeCharacter(iconv_t encoder, iconv_t decoder, std::u16string_view units, std::string& bytes) {
    // Holds at most two UTF-16 units, laid out low byte first to match the UTF-16LE name given to
    // iconv: U+00E9 becomes bytes E9 00.
    char input[4];
    for (std::size_t i = 0; i < units.size(); ++i) {
        input[2 * i] = static_cast<char>(units[i] & 0xFF);
        input[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    char encoded[16];
    std::size_t encodedSize = 0;
    // An empty result is refused as well, so a character never silently vanishes.
    if (!ConvertWhole(encoder, input, 2 * units.size(), encoded, sizeof encoded, encodedSize) || encodedSize == 0) {
        return false;
    }
    char decoded[16];
    std::size_t decodedSize = 0;
    if (!ConvertWhole(decoder, encoded, encodedSize, decoded, sizeof decoded, decodedSize) ||
        std::string_view(decoded, decodedSize) != std::string_view(input, 2 * units.size())) {
        return false;
    }
    bytes.assign(encoded, encodedSize);
    return true;
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

CodePages CodePagesForLocale(std::string_view localeName) {
    const LocaleName locale = SplitLocaleName(localeName);
    const std::string& language = locale.language;
    if (language == "ja") {
        return {932, 932};
    }
    if (language == "zh") {
        const std::string& t = locale.territory;
        // Taiwan, Hong Kong and Macau take 950; any other territory, an empty one included, takes
        // 936.
        return t == "TW" || t == "HK" || t == "MO" ? CodePages{950, 950} : CodePages{936, 936};
    }
    if (language == "ko") {
        return {949, 949};
    }
    if (IsCyrillicLanguage(locale)) {
        return {1251, 866};
    }
    if (language == "el") {
        return {1253, 737};
    }
    if (language == "tr") {
        return {1254, 857};
    }
    if (language == "pl" || language == "cs" || language == "hu") {
        return {1250, 852};
    }
    return {1252, 437};
}

CodePages EnvironmentCodePages() {
    return CodePagesForLocale(FirstSetVariable({"LC_ALL", "LC_CTYPE", "LANG"}));
}

namespace {

std::optional<CodePages> ReadStoredCodePages() {
    std::uint32_t ansi = 0;
    std::uint32_t oem = 0;
    // Both values must exist and be supported. A missing or unknown value makes the pair count as
    // absent, and SystemCodePages then writes the environment's pair over it.
    if (GetDwordValue(kCodePageKey, u"ACP", ansi) != RegistryResult::kSuccess ||
        GetDwordValue(kCodePageKey, u"OEMCP", oem) != RegistryResult::kSuccess || !IsSupportedCodePage(ansi) ||
        !IsSupportedCodePage(oem)) {
        return std::nullopt;
    }
    return CodePages{ansi, oem};
}

// The pair of the hive last looked at; a process normally sees one hive, tests a fresh one per user.
// The hive's place follows from XDG_CONFIG_HOME and HOME alone, so their values tell whether it moved:
// comparing them costs no conversion and no look at the disk, which every name converted would pay.
struct StoredPagesCache {
    std::mutex mutex;
    bool filled = false;
    std::string configHome;
    std::string home;
    CodePages pages;
};

std::string_view VariableOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

StoredPagesCache& Cache() {
    static StoredPagesCache cache;
    return cache;
}

} // namespace

CodePages SystemCodePages() {
    StoredPagesCache& cache = Cache();
    // The lock covers the environment reads, the hive access and the cache update together, so
    // threads of this process take turns at the read-and-store.
    const std::lock_guard lock(cache.mutex);
    const std::string_view configHome = VariableOrEmpty("XDG_CONFIG_HOME");
    const std::string_view home = VariableOrEmpty("HOME");
    // The views point into the environment; the cache keeps copies as std::string and compares by
    // value.
    if (cache.filled && cache.configHome == configHome && cache.home == home) {
        return cache.pages;
    }
    std::optional<CodePages> pages = ReadStoredCodePages();
    if (!pages) {
        // First use: the terminal's locale decides once, for every program from now on. When two
        // programs start together, the pair read back is the one both keep.
        const CodePages chosen = EnvironmentCodePages();
        if (SetDwordValue(kCodePageKey, u"ACP", chosen.ansi, MissingKey::kCreate) == RegistryResult::kSuccess &&
            SetDwordValue(kCodePageKey, u"OEMCP", chosen.oem, MissingKey::kCreate) == RegistryResult::kSuccess) {
            pages = ReadStoredCodePages();
        }
        if (!pages) {
            // No hive to keep it in: this run follows the environment and asks again next time.
            return chosen;
        }
    }
    // The cache is filled only from a hive read, keyed by the two variables' values at this call;
    // if either variable changes, the next call reads the hive again.
    cache.filled = true;
    cache.configHome = configHome;
    cache.home = home;
    cache.pages = *pages;
    return *pages;
}

unsigned AnsiCodePage() {
    return CodePagesInForce().ansi;
}
unsigned OemCodePage() {
    return CodePagesInForce().oem;
}
unsigned ThreadCodePage() {
    return AnsiCodePage();
}

ScopedCodePages::ScopedCodePages(unsigned ansi, unsigned oem) {
    // exchange returns the word that was in force, so the destructor can put back an outer scope's
    // pair, and nested scopes unwind in reverse order.
    const std::uint64_t previous = codePageOverride.exchange(PackOverride(ansi, oem));
    hadOverride_ = (previous & kOverrideActive) != 0;
    // With no earlier override the word was 0, so previous_ is 0/0 and goes unused.
    previous_ = {static_cast<unsigned>((previous >> 32) & 0x7FFFFFFFu), static_cast<unsigned>(previous & 0xFFFFFFFFu)};
}

ScopedCodePages::~ScopedCodePages() {
    // Restores the outer override, or clears the whole word when this scope was the outermost.
    codePageOverride.store(hadOverride_ ? PackOverride(previous_.ansi, previous_.oem) : 0);
}

bool IsSupportedCodePage(unsigned codePage) {
    return IconvName(codePage) != nullptr;
}

bool IsLeadByte(unsigned codePage, unsigned char byte) {
    switch (codePage) {
    case 932:
        // A byte from 0xA0 to 0xDF is not a lead byte here, so it stands alone as one character.
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950:
        return byte >= 0x81 && byte <= 0xFE;
    // Any other code page gives false.
    default:
        return false;
    }
}

ToCodePageResult ToCodePage(unsigned codePage, std::u16string_view text, char defaultChar, std::string& out,
                            std::optional<std::size_t> maxBytes) {
    ToCodePageResult result;
    out.clear();
    // Both directions are needed, because the decoder checks each encoded character by reading it
    // back. If either is missing, the result is unsupported and out stays empty.
    iconv_t encoder = converters.Get(codePage, true);
    iconv_t decoder = converters.Get(codePage, false);
    if (encoder == nullptr || decoder == nullptr) {
        result.unsupported = true;
        return result;
    }
    std::string bytes;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t units = 1;
        // A high surrogate followed by a low one is one two-unit character; anything else is taken
        // one unit at a time.
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            units = 2;
        }
        if (text[i] < 0x80) {
            // ASCII is itself in every supported code page.
            bytes.assign(1, static_cast<char>(text[i]));
        } else if (IsHighSurrogate(text[i]) && units == 1) {
            // A lone high surrogate becomes defaultChar without calling iconv; a lone low
            // surrogate takes the EncodeCharacter path.
            bytes.assign(1, defaultChar);
            result.usedDefault = true;
        } else if (!EncodeCharacter(encoder, decoder, text.substr(i, units), bytes)) {
            bytes.assign(1, defaultChar);
            result.usedDefault = true;
        }
        // The limit is checked before each character's bytes are appended, so out ends on a whole
        // character. With maxBytes 3 and two 2-byte characters, out holds 2 bytes and doesNotFit
        // is set; usedDefault may be set as well.
        if (maxBytes && out.size() + bytes.size() > *maxBytes) {
            result.doesNotFit = true;
            return result;
        }
        out += bytes;
        i += units;
    }
    return result;
}

FromCodePageResult FromCodePage(unsigned codePage, std::string_view bytes, std::u16string& out) {
    out.clear();
    iconv_t decoder = converters.Get(codePage, false);
    if (decoder == nullptr) {
        return FromCodePageResult::kUnsupported;
    }
    auto result = FromCodePageResult::kOk;
    // Reset once at the start; inside the loop the state is reset again only after a bad byte is
    // skipped.
    iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    auto* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    // Output passes through a fixed buffer. E2BIG only means the buffer filled, and the loop calls
    // again with the rest of the input.
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const bool failed = iconv(decoder, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1);
        const int error = failed ? errno : 0;
        const std::size_t produced = sizeof buffer - outLeft;
        // Each pair of bytes becomes one UTF-16 unit, low byte first; a surrogate pair arrives as
        // two units and is appended as two.
        for (std::size_t k = 0; k + 1 < produced; k += 2) {
            out += static_cast<char16_t>(static_cast<unsigned char>(buffer[k]) |
                                         (static_cast<unsigned char>(buffer[k + 1]) << 8));
        }
        if (failed && error != E2BIG) {
            // Not a character here (or cut off at the end): mark it and go on after its first byte.
            out += u'\uFFFD';
            // Example: in 932 the bytes 41 81 give 'A', then an incomplete-input error at 81; out
            // becomes "A" plus U+FFFD, the byte is skipped, and the loop ends with
            // kInvalidSequence.
            result = FromCodePageResult::kInvalidSequence;
            ++in;
            --inLeft;
            iconv(decoder, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return result;
}

ToCodePageResult ToAnsi(std::u16string_view text, char defaultChar, std::string& out,
                        std::optional<std::size_t> maxBytes) {
    // These four wrappers read the code page in force at each call, so any ScopedCodePages alive
    // at that moment applies.
    return ToCodePage(AnsiCodePage(), text, defaultChar, out, maxBytes);
}

FromCodePageResult FromAnsi(std::string_view bytes, std::u16string& out) {
    return FromCodePage(AnsiCodePage(), bytes, out);
}

ToCodePageResult ToOem(std::u16string_view text, char defaultChar, std::string& out,
                       std::optional<std::size_t> maxBytes) {
    return ToCodePage(OemCodePage(), text, defaultChar, out, maxBytes);
}

FromCodePageResult FromOem(std::string_view bytes, std::u16string& out) {
    return FromCodePage(OemCodePage(), bytes, out);
}

} // namespace kestrum::platform
