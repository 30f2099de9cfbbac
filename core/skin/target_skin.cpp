/*
 * Parses a .tgt image into a TargetSkin: a 32-bit length and that many encrypted header bytes,
 * then for each frame a 32-bit picture size (absent for the first frame, whose size is in the
 * header), a 16-bit display time and the BMP bytes. SkinReader is one forward cursor shared by
 * ReadHeader and ReadFrame, so they must run in file order. ReadSkin fills the skin only after
 * every frame has parsed, so a failed load leaves it empty. Files are read whole into memory first
 * and parsed from that copy.
 */
#include "core/skin/target_skin.h"

#include <string.h>

#include "core/format/byte_order.h"
#include "core/skin/skin_header.h"
#include "platform/file.h"

namespace kestrum::core {

namespace {

using detail::LoadLe16;
using detail::LoadLe32;

// Reads the fields of a .tgt image in order; every read is checked against what is left.
class SkinReader {
public:
    explicit SkinReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    [[nodiscard]] bool Take(std::size_t count, std::span<const std::uint8_t>& out) {
        // position_ never passes the size, so the subtraction cannot wrap; with 10 bytes at
        // position 8, a Take of 3 is refused and the position stays at 8.
        if (bytes_.size() - position_ < count) {
            return false;
        }
        out = bytes_.subspan(position_, count);
        position_ += count;
        return true;
    }
    [[nodiscard]] bool Take16(std::uint16_t& value) {
        std::span<const std::uint8_t> field;
        if (!Take(2, field)) {
            return false;
        }
        value = LoadLe16(field.data());
        return true;
    }
    [[nodiscard]] bool Take32(std::uint32_t& value) {
        std::span<const std::uint8_t> field;
        if (!Take(4, field)) {
            return false;
        }
        value = LoadLe32(field.data());
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

struct SkinHeader {
    std::uint16_t secondMarker = 0;
    std::uint16_t frameCount = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t firstFrameBytes = 0;
};

[[nodiscard]] bool ReadHeader(SkinReader& reader, SkinHeader& header) {
    std::uint32_t length = 0;
    std::span<const std::uint8_t> encrypted;
    // The length must cover at least one block, because the fields are read from the first 14
    // decrypted bytes; a length of 20 fails as not a multiple of 16.
    if (!reader.Take32(length) || length < kSkinHeaderBlock || length % kSkinHeaderBlock != 0 ||
        !reader.Take(length, encrypted)) {
        return false;
    }
    std::vector<std::uint8_t> plain(length);
    if (DecryptSkinHeader(encrypted.data(), length, plain.data()) != kSkinHeaderDecrypted) {
        return false;
    }
    const std::uint8_t* fields = plain.data();
    // The fields are copied out even when the markers fail, and the plaintext is wiped before
    // returning either way; only a true return makes the fields meaningful.
    const bool markers = LoadLe16(fields) == kSkinFormatMarker && LoadLe16(fields + 2) == kSkinFileMarker;
    header.secondMarker = LoadLe16(fields + 2);
    header.frameCount = LoadLe16(fields + 4);
    header.width = LoadLe16(fields + 6);
    header.height = LoadLe16(fields + 8);
    header.firstFrameBytes = LoadLe32(fields + 10);
    explicit_bzero(plain.data(), plain.size());
    return markers;
}

// `first` selects where the picture size comes from: the header for frame 0, a leading 32-bit
// field for every later frame.
[[nodiscard]] bool ReadFrame(SkinReader& reader, std::uint32_t pictureBytes, bool first, SkinFrame& frame) {
    if (!first && !reader.Take32(pictureBytes)) {
        return false;
    }
    std::span<const std::uint8_t> picture;
    if (!reader.Take16(frame.displayTimeMs) || !reader.Take(pictureBytes, picture)) {
        return false;
    }
    std::optional<SkinBitmap> bitmap = BmpToBitmap(picture);
    if (!bitmap) {
        return false;
    }
    frame.bitmap = std::move(*bitmap);
    return true;
}

[[nodiscard]] bool ReadSkin(TargetSkin& skin, std::span<const std::uint8_t> bytes) {
    SkinReader reader(bytes);
    SkinHeader header;
    // No frame may be larger than kMaxSkinSide, and neither may the window that shows them.
    if (!ReadHeader(reader, header) || header.frameCount == 0 || header.width == 0 || header.height == 0 ||
        header.width > kMaxSkinSide || header.height > kMaxSkinSide) {
        return false;
    }
    // Each frame needs at least its time and a BMP header, so a count the bytes cannot hold is refused
    // before anything is allocated for it.
    if (header.frameCount > bytes.size() / 56) {
        return false;
    }
    // Frames are filled in place; a failure returns before the skin is touched, and the vector is
    // dropped.
    std::vector<SkinFrame> frames(header.frameCount);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (!ReadFrame(reader, header.firstFrameBytes, i == 0, frames[i])) {
            return false;
        }
    }
    skin.formatMarker = kSkinFormatMarker;
    skin.secondMarker = header.secondMarker;
    skin.frameCount = header.frameCount;
    skin.width = header.width;
    skin.height = header.height;
    skin.frames = std::move(frames);
    return true;
}

} // namespace

// Cleared before and after parsing, so the result is either a complete skin or an empty
// TargetSkin.
int LoadSkinBytes(TargetSkin& skin, std::span<const std::uint8_t> bytes) {
    FreeSkin(skin);
    if (!ReadSkin(skin, bytes)) {
        FreeSkin(skin);
        return kSkinNotLoaded;
    }
    return kSkinLoaded;
}

bool ReadSkinFile(const std::u16string& path, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    platform::File file;
    if (file.Open(path, "rb") != platform::FileResult::Ok) {
        return false;
    }
    const std::int64_t size = file.Size();
    // A negative Size is taken as a failure to learn the size.
    if (size < 0 || size > kMaxSkinFileSize) {
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    // A file that grew since its size was taken is read no further than that size.
    return file.Read(bytes.data(), bytes.size()) == bytes.size();
}

int LoadSkinFile(TargetSkin& skin, const std::u16string& path) {
    FreeSkin(skin);
    std::vector<std::uint8_t> bytes;
    if (!ReadSkinFile(path, bytes)) {
        return kSkinNotLoaded;
    }
    return LoadSkinBytes(skin, bytes);
}

int LoadBuiltInSkin(TargetSkin& skin) {
    FreeSkin(skin);
    std::optional<SkinBitmap> bitmap = BmpToBitmap(BuiltInSkinImage());
    if (!bitmap) {
        return kSkinNotLoaded;
    }
    skin.formatMarker = kSkinFormatMarker;
    skin.frameCount = 1;
    // The picture's sides are narrowed to 16 bits as they stand; secondMarker stays 0, unlike
    // after a .tgt load.
    skin.width = static_cast<std::uint16_t>(bitmap->width);
    skin.height = static_cast<std::uint16_t>(bitmap->height);
    skin.frames.push_back(SkinFrame{.displayTimeMs = 0, .bitmap = std::move(*bitmap)});
    return kSkinLoaded;
}

void FreeSkin(TargetSkin& skin) {
    skin = TargetSkin{};
}

// Both sides must fit; a skin exactly the screen's size fits.
bool SkinFitsScreen(const TargetSkin& skin, ScreenSize screen) {
    return skin.width <= screen.width && skin.height <= screen.height;
}

} // namespace kestrum::core
