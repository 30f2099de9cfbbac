/*
 * Runs one EntryJob on the worker's own work area: a whole small file pumped into job.data, or one
 * block of a large file deflated. The outcome is left in job.result.
 */
#include "core/archive/entry_pool.h"

namespace kestrum::core::zip {

void RunEntryJob(EntryJob& job, EntryWorkArea& area) {
    Deflater* deflater = job.deflated ? area.FreshDeflater() : nullptr;
    // Without a deflater the job fails as WriteFailed, the result a failing sink gives.
    if (job.deflated && deflater == nullptr) {
        job.result = PumpResult::WriteFailed;
    } else if (job.block) {
        job.result = DeflateBlock(*deflater, job.dictionary, job.input, job.lastBlock, job.data)
                         ? PumpResult::Ok
                         : PumpResult::WriteFailed;
    } else {
        job.result = PumpEntry(
            job.source, deflater, area,
            [&job](const unsigned char* data, std::size_t size) {
                job.data.insert(job.data.end(), data, data + size);
                return true;
            },
            job.sums);
    }
    // A block job carries no open source, hence the check.
    if (job.source.IsOpen()) {
        // Only read from; its close cannot lose data.
        (void)job.source.Close();
    }
}

} // namespace kestrum::core::zip
