/*
 * Gives the effective user an account name and a SID-shaped text. The SID's middle three numbers
 * are hashes of the machine id, each with its own prefix, and its last number is the effective
 * uid, so the text stays the same for one account on one machine.
 */
#include "platform/user_identity.h"

#include "platform/text.h"

#include <fstream>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace kestrum::platform {

namespace {

// Used when the machine has no id at all, so that the SID is still stable on it.
constexpr std::string_view kNoMachineId = "kestrum-no-machine-id";

// This is 32-bit FNV-1a: starting from the offset basis, each byte is XORed in before the multiply
// by the FNV prime.
std::uint32_t Fnv1a32(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// Strips spaces, tabs, CR and LF from both ends; text made only of those gives an empty view.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string ReadMachineId() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream file(path);
        std::string line;
        // Only the first line counts, and a missing, unreadable or blank file moves on to the next
        // path.
        if (std::getline(file, line) && !Trimmed(line).empty()) {
            return std::string(Trimmed(line));
        }
    }
    return std::string(kNoMachineId);
}

} // namespace

// The id is trimmed first, so "abc\n" and "abc" give the same three numbers; the prefixes "1:",
// "2:" and "3:" keep the three from being equal.
MachineSidParts SidPartsForMachineId(std::string_view machineId) {
    const std::string id(Trimmed(machineId));
    return {Fnv1a32("1:" + id), Fnv1a32("2:" + id), Fnv1a32("3:" + id)};
}

std::u16string UserName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && found->pw_name[0] != '\0') {
        return FromUtf8(found->pw_name);
    }
    // No password entry, a failed lookup or an empty name gives the uid in decimal, for example
    // "1000".
    return FromUtf8(std::to_string(geteuid()));
}

std::u16string UserSidText() {
    const MachineSidParts parts = SidPartsForMachineId(ReadMachineId());
    return FromUtf8("S-1-5-21-" + std::to_string(parts.a) + "-" + std::to_string(parts.b) + "-" +
                    std::to_string(parts.c) + "-" + std::to_string(geteuid()));
}

} // namespace kestrum::platform
