// The installer's per-user product database: one record per installed product, and the product-state
// query that the update launcher asks it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrum::update {

// Results of MsiQueryProductState, numbered as the launcher expects them.
enum InstallState : int {
    kInstallStateInvalidArg = -2, // not a product code
    kInstallStateUnknown = -1,    // never installed here, or removed again
    kInstallStateAbsent = 2,      // a record that cannot be read
    kInstallStateDefault = 5,     // installed
};

struct ProductRecord {
    std::u16string productCode; // upper case, in braces
    std::u16string upgradeCode;
    std::u16string version;
    std::u16string name;
    std::vector<std::u16string> files;         // every path it installed, absolute
    std::vector<std::u16string> removeActions; // command lines run when the last product of its family goes
    // "<mime type> <desktop entry>": the defaults it made in the user's default-applications list.
    std::vector<std::u16string> defaults;
    // Folders (and the default-applications list) that were not there before its family's first
    // installation, absolute: taken away again once nothing but what the installation left is in them.
    std::vector<std::u16string> made;
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" of hexadecimal digits, either letter case.
bool IsProductCode(std::u16string_view text);
std::u16string NormalProductCode(std::u16string_view text);

// Dotted decimal versions ("1.0.3"), compared part by part; a missing part counts as 0.
int CompareVersions(std::u16string_view a, std::u16string_view b);

// $XDG_DATA_HOME/kestrum-installer/products: one "<code>.ini" per product.
std::u16string ProductDatabaseFolder();

bool LoadProductRecord(std::u16string_view productCode, ProductRecord& record);
// Written under a temporary name and renamed into place.
bool SaveProductRecord(const ProductRecord& record);
bool DeleteProductRecord(std::u16string_view productCode);
// Every readable record.
std::vector<ProductRecord> ListProductRecords();

int MsiQueryProductState(std::u16string_view productCode);

} // namespace kestrum::update
