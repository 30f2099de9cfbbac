// What the update launcher works through: its embedded archives, the product-state query, the child
// programs it starts and waits for, and its warning boxes. The program gives the system's; tests give fakes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/common/run_program.h"

namespace kestrum::update {

// Resource ids of the two embedded ZIP archives.
inline constexpr int kSetupPackageResource = 144;
inline constexpr int kUpdateToolResource = 145;

class UpdateHost {
public:
    virtual ~UpdateHost() = default;
    // The bytes of an embedded "ZIP" resource; empty when there is none.
    virtual std::span<const std::uint8_t> ZipResource(int id) = 0;
    // MsiQueryProductState: 5 installed, 2 absent, -1 unknown.
    virtual int QueryProductState(std::u16string_view productCode) = 0;
    // Starts the program and waits for it without limit.
    virtual ProgramRun Run(const std::vector<std::u16string>& argv) = 0;
    // A warning box with the launcher's caption; argument fills the text's one placeholder, if any.
    virtual void ShowWarning(int stringId, const std::u16string& argument) = 0;
};

struct UpdateSettings {
    std::u16string tempFolder;          // T: the private temporary folder
    std::u16string msiexecPath;         // the installer program
    std::u16string previousProductCode; // the version that the update replaces
    std::u16string productCode;         // the version it installs, which a reinstallation finds in place
};

} // namespace kestrum::update
