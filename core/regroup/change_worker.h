// The change of group as the progress host runs it: the worker's stages (decrypt into the job's
// work folders, re-encrypt with the new key), the replacement of the item, the percent the dialog
// shows and its Cancel.
#pragma once

#include <string>

#include "core/engine/job_folder.h"
#include "core/engine/progress_host.h"
#include "core/regroup/change_engine.h"

namespace kestrum::core {

// Template 152 with its own caption, bar 1015, and the job below. Resets the engine's job words;
// the engine and the change share must outlive the run.
ProgressJob MakeChangeGroupProgressJob(CGroupConf& engine);

// Worker thread: the stages, then ReplaceRegroupedItem; changeResult holds the outcome. Every
// plain and work copy is gone, and ChGp deleted, when it returns; workerDone is set last.
void ChangeGroupWorker(CGroupConf& engine);

// Decrypts changePath with the group that opens it and removes the whitening in the same pass: a
// locked file into ChGp/<plain name>, a locked folder's archive into the job's Zip/<name>.zip
// (plainPath), left in the page cache for the encryption that follows.
[[nodiscard]] int DecryptForChange(CGroupConf& engine, const JobFolders& folders);

// Locks plainPath again with newGroupId into <job Work>/<file name of the item> (newLocked).
[[nodiscard]] int ReencryptForChange(CGroupConf& engine, const JobFolders& folders, std::u16string& newLocked);

// Whitens and encrypts plainPath into newLocked in one pass, as a lock does, with the item's header
// times; deletes the plain copy.
[[nodiscard]] int EncryptPlainCopy(CGroupConf& engine, const JobFolders& folders, const std::u16string& newLocked);

// With changeResult 0, puts newLocked in place of changePath: the old item waits under a hidden
// ".KSC" name in its folder until the copy is complete, the new one gets its attributes, and a
// failed copy brings the old item back (-30). Always removes newLocked and wipes newGroupId.
void ReplaceRegroupedItem(CGroupConf& engine, const std::u16string& newLocked, JobJournal& journal);

// One poll: percent from the counters by stage (100 once workerDone is set), stored.
int PollChangeGroupProgress(CGroupConf& engine);

// Cancel: cancelRequested, DecryptCancelFlag and EncryptCancelFlag.
void CancelChangeGroup(CGroupConf& engine);

} // namespace kestrum::core
