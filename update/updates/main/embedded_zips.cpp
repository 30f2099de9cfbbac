/*
 * Hands out the two archives that the assembler block places in read-only data. Each begin/end
 * label pair brackets one included file, and EmbeddedZip turns the pair for a resource id into a
 * span.
 */
#include "update/updates/main/embedded_zips.h"

#include "update/updates/update_host.h"

// The archives are assembled in as read-only data; the paths come from the build.
__asm__(".section .rodata\n"
        ".balign 16\n"
        ".hidden kestrum_zip_144_begin\n"
        ".hidden kestrum_zip_144_end\n"
        ".hidden kestrum_zip_145_begin\n"
        ".hidden kestrum_zip_145_end\n"
        "kestrum_zip_144_begin:\n"
        ".incbin \"" KESTRUM_SETUP_ZIP "\"\n"
        "kestrum_zip_144_end:\n"
        ".balign 16\n"
        "kestrum_zip_145_begin:\n"
        ".incbin \"" KESTRUM_TOOL_ZIP "\"\n"
        "kestrum_zip_145_end:\n"
        ".previous\n");

extern "C" {
// These are declared with C linkage so that the names match the assembler's unmangled labels; each
// end label lies one past its archive's last byte.
extern const std::uint8_t kestrum_zip_144_begin[];
extern const std::uint8_t kestrum_zip_144_end[];
extern const std::uint8_t kestrum_zip_145_begin[];
extern const std::uint8_t kestrum_zip_145_end[];
}

namespace kestrum::update {

std::span<const std::uint8_t> EmbeddedZip(int id) {
    if (id == kSetupPackageResource) {
        return {kestrum_zip_144_begin, kestrum_zip_144_end};
    }
    if (id == kUpdateToolResource) {
        return {kestrum_zip_145_begin, kestrum_zip_145_end};
    }
    // Any other id gives an empty span, which ExtractZipResource treats as a failure.
    return {};
}

} // namespace kestrum::update
