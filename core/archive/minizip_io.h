// The file functions that minizip reads and writes archives through: platform::File objects, so that
// archives get the share locks and the write fault injection of every other file of ours; and reading
// an archive held in memory.
#pragma once

#include <minizip/ioapi.h>

#include <string>

#include "platform/file_result.h"

namespace kestrum::core::zip {

// The outcome of the last open that went through the functions; minizip only says "no file".
struct MinizipIoState {
    platform::FileResult lastOpen = platform::FileResult::Ok;
};

// The functions take the file name as a const std::u16string*: pass the address of the path where
// minizip wants a file name. The state must outlive every archive opened through them.
zlib_filefunc64_def PlatformFileFunctions(MinizipIoState& state);

// Functions that read an archive held in memory: pass the address of a std::span<const std::uint8_t>
// of its bytes where minizip wants a file name. Opening for writing fails.
zlib_filefunc64_def MemoryArchiveFunctions();

} // namespace kestrum::core::zip
