// The program's data folder (%APPDATA%\Kestrum) and its work folders Work, Zip and Target.
#pragma once

namespace kestrum::core {

// Creates each folder that is missing and whose path stays below 260 units; failures are left for
// the operations that need the folder to report.
void MakeWorkFolders();

} // namespace kestrum::core
