// The two runs of one carry-over: SaveSettings copies the user's profile values, login password, chosen
// group, key store, list files and skins into the work folder; RestoreSettings writes them all back.
#pragma once

namespace kestrum::update {

enum CarryOverResult : int {
    kCarryOverDone = 0,
    kCarryOverFailed = -1, // a step failed; every other step still ran and the work folder stays
};

int SaveSettings();
// Removes the work folder only when every step succeeded.
int RestoreSettings();

// Block sizes of the two registry blobs; a .dat file must hold whole blocks.
inline constexpr int kPasswordBlobBytes = 432;
inline constexpr int kSelectedGroupBlobBytes = 512;

} // namespace kestrum::update
