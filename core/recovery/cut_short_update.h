// The trace an update cut short leaves (a power cut or a logout between its save and its end): the
// launcher's copy of the user's settings and keys on disk, while no launcher runs to finish it.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::core {

// Held by the update launcher for its whole run, so that its copy is not taken for a trace meanwhile.
inline constexpr std::u16string_view kUpdateMutexName = u"KestrumUpdates";
// The launcher's folder in the private temporary folder on disk, and its copy of the settings in it.
inline constexpr std::u16string_view kUpdateFolderName = u"KestrumUpdates";
inline constexpr std::u16string_view kSavedSettingsName = u"SavedSettings";

// The copy an update cut short left, or empty when there is none or a launcher runs.
std::u16string CutShortUpdateCopy();

} // namespace kestrum::core
