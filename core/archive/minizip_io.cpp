#include "core/archive/minizip_io.h"

#include <memory>

#include "platform/file.h"

namespace kestrum::core::zip {

namespace {

using platform::File;
using platform::FileResult;

voidpf OpenFile(voidpf opaque, const void* filename, int mode) {
    auto* state = static_cast<MinizipIoState*>(opaque);
    const auto* path = static_cast<const std::u16string*>(filename);
    if (path == nullptr) {
        state->lastOpen = FileResult::Failed;
        return nullptr;
    }
    auto file = std::make_unique<File>();
    const bool reading = (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ;
    if (reading) {
        state->lastOpen = file->Open(*path, "rb", platform::FileShare::Read);
    } else if (mode & ZLIB_FILEFUNC_MODE_CREATE) {
        // A new archive belongs to its writer alone until it is closed.
        state->lastOpen = file->Open(*path, "w+b", platform::FileShare::Exclusive);
    } else {
        state->lastOpen = file->Open(*path, "r+b", platform::FileShare::Exclusive);
    }
    return state->lastOpen == FileResult::Ok ? file.release() : nullptr;
}

uLong ReadFile(voidpf, voidpf stream, void* buf, uLong size) {
    return static_cast<File*>(stream)->Read(buf, size);
}

uLong WriteFile(voidpf, voidpf stream, const void* buf, uLong size) {
    return static_cast<File*>(stream)->Write(buf, size);
}

ZPOS64_T TellFile(voidpf, voidpf stream) {
    const std::int64_t position = static_cast<File*>(stream)->Tell();
    return position < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(position);
}

long SeekFile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    platform::SeekOrigin from = platform::SeekOrigin::Begin;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
        from = platform::SeekOrigin::Current;
    } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
        from = platform::SeekOrigin::End;
    } else if (origin != ZLIB_FILEFUNC_SEEK_SET) {
        return -1;
    }
    // minizip passes negative distances from the end or the current position as wrapped unsigned values.
    return static_cast<File*>(stream)->Seek(static_cast<std::int64_t>(offset), from) ? 0 : -1;
}

int CloseFile(voidpf, voidpf stream) {
    std::unique_ptr<File> file(static_cast<File*>(stream));
    const bool earlierError = file->LastError() != FileResult::Ok;
    return file->Close() == FileResult::Ok && !earlierError ? 0 : -1;
}

int TestError(voidpf, voidpf stream) {
    return static_cast<File*>(stream)->LastError() != FileResult::Ok ? 1 : 0;
}

} // namespace

zlib_filefunc64_def PlatformFileFunctions(MinizipIoState& state) {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenFile;
    functions.zread_file = ReadFile;
    functions.zwrite_file = WriteFile;
    functions.ztell64_file = TellFile;
    functions.zseek64_file = SeekFile;
    functions.zclose_file = CloseFile;
    functions.zerror_file = TestError;
    functions.opaque = &state;
    return functions;
}

} // namespace kestrum::core::zip
