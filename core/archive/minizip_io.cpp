#include "core/archive/minizip_io.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "platform/file.h"
#include "platform/memory_stream.h"

namespace kestrum::core::zip {

namespace {

using platform::File;
using platform::FileResult;
using platform::SeekOrigin;

// One open archive. Both ways go through buffers, because minizip reads and writes headers a few
// bytes at a time. A reader keeps two windows on the file, because minizip goes back and forth
// between the central directory and the entries' data for every entry. Written bytes reach the
// file at the latest when minizip seeks (it does at the end of every entry, to fill in the local
// header) or closes, so a failed write still shows during the entry, or the end record, that made it.
class Stream {
public:
    explicit Stream(bool reading) : reading_(reading) {
        if (reading) {
            for (auto& window : windows_) {
                window.bytes.resize(kWindowBytes);
            }
        } else {
            buffer_.resize(kWindowBytes);
        }
    }

    File& file() { return file_; }

    uLong Read(void* out, uLong size) {
        if (!reading_) {
            return static_cast<uLong>(file_.Read(out, size));
        }
        auto* to = static_cast<char*>(out);
        std::size_t done = 0;
        while (done < size) {
            if (Window* window = WindowAt(position_)) {
                const auto offset = static_cast<std::size_t>(position_ - window->start);
                const std::size_t take = std::min<std::size_t>(size - done, window->length - offset);
                std::memcpy(to + done, window->bytes.data() + offset, take);
                done += take;
                position_ += static_cast<std::int64_t>(take);
                continue;
            }
            if (!file_.Seek(position_, SeekOrigin::Begin)) {
                break;
            }
            if (size - done >= kWindowBytes) {
                const std::size_t got = file_.Read(to + done, size - done);
                done += got;
                position_ += static_cast<std::int64_t>(got);
                break;
            }
            // The window used longest ago goes: the other most likely holds the central directory.
            Window& refill = windows_[0].lastUse < windows_[1].lastUse ? windows_[0] : windows_[1];
            refill.start = position_;
            refill.length = file_.Read(refill.bytes.data(), kWindowBytes);
            if (refill.length == 0) {
                break;
            }
        }
        return static_cast<uLong>(done);
    }

    uLong Write(const void* data, uLong size) {
        if (reading_) {
            return 0;
        }
        if (pending_ + size > buffer_.size() && !Flush()) {
            return 0;
        }
        if (size >= buffer_.size()) {
            return static_cast<uLong>(file_.Write(data, size));
        }
        std::memcpy(buffer_.data() + pending_, data, size);
        pending_ += size;
        return size;
    }

    // The written bytes still in the buffer into the file; false when they did not all go.
    [[nodiscard]] bool Flush() {
        const std::size_t count = pending_;
        pending_ = 0;
        return count == 0 || file_.Write(buffer_.data(), count) == count;
    }

    ZPOS64_T Tell() {
        const std::int64_t at = file_.Tell();
        const std::int64_t position = reading_ ? position_ : at < 0 ? -1 : at + static_cast<std::int64_t>(pending_);
        return position < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(position);
    }

    // minizip passes distances back from the end or the current position as wrapped unsigned values.
    long Seek(ZPOS64_T offset, int origin) {
        const auto distance = static_cast<std::int64_t>(offset);
        if (!reading_) {
            if (!Flush()) {
                return -1;
            }
            const SeekOrigin from = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SeekOrigin::Current
                                    : origin == ZLIB_FILEFUNC_SEEK_END ? SeekOrigin::End
                                                                       : SeekOrigin::Begin;
            return file_.Seek(distance, from) ? 0 : -1;
        }
        std::int64_t base = 0;
        if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
            base = position_;
        } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
            base = file_.Size();
            if (base < 0) {
                return -1;
            }
        }
        if (base + distance < 0) {
            return -1;
        }
        position_ = base + distance;
        return 0;
    }

private:
    static constexpr std::size_t kWindowBytes = 64 * 1024;
    struct Window {
        std::vector<char> bytes;
        std::int64_t start = 0;
        std::size_t length = 0;
        std::uint64_t lastUse = 0;
    };

    Window* WindowAt(std::int64_t position) {
        for (auto& window : windows_) {
            if (position >= window.start && position < window.start + static_cast<std::int64_t>(window.length)) {
                window.lastUse = ++uses_;
                return &window;
            }
        }
        return nullptr;
    }

    File file_;
    bool reading_;
    std::vector<char> buffer_; // written bytes on their way
    std::array<Window, 2> windows_;
    std::uint64_t uses_ = 0;
    std::int64_t position_ = 0;
    std::size_t pending_ = 0; // written bytes not yet in the file
};

voidpf OpenFile(voidpf opaque, const void* filename, int mode) {
    auto* state = static_cast<MinizipIoState*>(opaque);
    const auto* path = static_cast<const std::u16string*>(filename);
    if (path == nullptr) {
        state->lastOpen = FileResult::Failed;
        return nullptr;
    }
    const bool reading = (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ;
    auto stream = std::make_unique<Stream>(reading);
    if (reading) {
        state->lastOpen = stream->file().Open(*path, "rb", platform::FileShare::Read);
    } else if (mode & ZLIB_FILEFUNC_MODE_CREATE) {
        // A new archive belongs to its writer alone until it is closed.
        state->lastOpen = stream->file().Open(*path, "w+b", platform::FileShare::Exclusive);
    } else {
        state->lastOpen = stream->file().Open(*path, "r+b", platform::FileShare::Exclusive);
    }
    return state->lastOpen == FileResult::Ok ? stream.release() : nullptr;
}

uLong ReadFile(voidpf, voidpf stream, void* buf, uLong size) {
    return static_cast<Stream*>(stream)->Read(buf, size);
}

uLong WriteFile(voidpf, voidpf stream, const void* buf, uLong size) {
    return static_cast<Stream*>(stream)->Write(buf, size);
}

ZPOS64_T TellFile(voidpf, voidpf stream) {
    return static_cast<Stream*>(stream)->Tell();
}

long SeekFile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    return static_cast<Stream*>(stream)->Seek(offset, origin);
}

int CloseFile(voidpf, voidpf stream) {
    std::unique_ptr<Stream> owned(static_cast<Stream*>(stream));
    const bool flushed = owned->Flush();
    const bool earlierError = owned->file().LastError() != FileResult::Ok;
    return owned->file().Close() == FileResult::Ok && flushed && !earlierError ? 0 : -1;
}

int TestError(voidpf, voidpf stream) {
    return static_cast<Stream*>(stream)->file().LastError() != FileResult::Ok ? 1 : 0;
}

voidpf OpenMemory(voidpf, const void* filename, int mode) {
    const auto* bytes = static_cast<const std::span<const std::uint8_t>*>(filename);
    if (bytes == nullptr || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) {
        return nullptr;
    }
    return new platform::MemoryReader(*bytes);
}

uLong ReadMemory(voidpf, voidpf stream, void* buf, uLong size) {
    return static_cast<uLong>(static_cast<platform::MemoryReader*>(stream)->Read(buf, size));
}

uLong WriteMemory(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T TellMemory(voidpf, voidpf stream) {
    return static_cast<ZPOS64_T>(static_cast<platform::MemoryReader*>(stream)->Tell());
}

// The distances come wrapped as in SeekFile; a position before the start is refused, one past the end
// reads nothing, as in a file.
long SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    const platform::SeekOrigin from = origin == ZLIB_FILEFUNC_SEEK_CUR   ? platform::SeekOrigin::Current
                                      : origin == ZLIB_FILEFUNC_SEEK_END ? platform::SeekOrigin::End
                                                                         : platform::SeekOrigin::Begin;
    return static_cast<platform::MemoryReader*>(stream)->Seek(static_cast<std::int64_t>(offset), from) ? 0 : -1;
}

int CloseMemory(voidpf, voidpf stream) {
    delete static_cast<platform::MemoryReader*>(stream);
    return 0;
}

int TestMemoryError(voidpf, voidpf) {
    return 0;
}

} // namespace

zlib_filefunc64_def MemoryArchiveFunctions() {
    return {.zopen64_file = OpenMemory,
            .zread_file = ReadMemory,
            .zwrite_file = WriteMemory,
            .ztell64_file = TellMemory,
            .zseek64_file = SeekMemory,
            .zclose_file = CloseMemory,
            .zerror_file = TestMemoryError,
            .opaque = nullptr};
}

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
