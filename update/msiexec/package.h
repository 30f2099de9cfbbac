// An installer package: a ZIP archive with manifest.ini at its root, the programs and files under lib/,
// the desktop entries and MIME types under share/, the entries that start a program at sign-in under
// autostart/, and the upgrade tool beside the manifest.
#pragma once

#include <string>
#include <vector>

namespace kestrum::update {

enum class FileKind {
    kLauncher, // a program with a launcher in the user's bin folder
    kProgram,  // a program started by others only
    kFile,     // any other deliverable
};

struct PackageFile {
    std::u16string path; // relative, below lib/
    FileKind kind = FileKind::kFile;
};

struct DefaultApplication {
    std::u16string mimeType;
    std::u16string desktopEntry;
};

struct PackageManifest {
    std::u16string name;
    std::u16string productCode;
    std::u16string upgradeCode;
    std::u16string version;
    // An installed product of the same upgrade code and a version in this range is carried over.
    std::u16string upgradeMinVersion;
    std::u16string upgradeMaxVersion;
    std::vector<PackageFile> files;
    std::vector<std::u16string> dataFiles; // relative, below share/, installed below $XDG_DATA_HOME
    // Names of desktop entries in autostart/, installed into $XDG_CONFIG_HOME/autostart when the AUTOSTART
    // property asks for them.
    std::vector<std::u16string> autostartEntries;
    std::vector<DefaultApplication> defaults;
    std::vector<std::u16string> commitActions;
    std::vector<std::u16string> removeActions;
    // The package's own older settings tool, run around an upgrade of a version in the range above.
    std::u16string confSaveWhenUpdate;
    std::u16string confRestoreWhenUpdate;
};

enum OpenPackageResult : int {
    kPackageOpened = 0,
    kPackageUnreadable = 1, // no archive, or an entry that cannot be extracted
    kPackageInvalid = 2,    // no manifest, a bad product code, or a listed file missing or outside its folder
};

// Extracts the package into stagingFolder (which must exist and be empty) and reads its manifest.
int OpenPackage(const std::u16string& packagePath, const std::u16string& stagingFolder, PackageManifest& manifest);
// The manifest of a package unpacked into stagingFolder, checked against the files there: kPackageOpened
// or kPackageInvalid.
int ReadPackageManifest(const std::u16string& stagingFolder, PackageManifest& manifest);

} // namespace kestrum::update
