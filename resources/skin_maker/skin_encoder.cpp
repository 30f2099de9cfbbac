/*
 * Lays out a .tgt skin as a 4-byte header length, then the header encrypted in 16-byte blocks,
 * then each frame's display time and picture. Frame 0's picture size is stored in the header,
 * while every later frame carries its own 4-byte size before its time.
 */
#include "resources/skin_maker/skin_encoder.h"

#include "core/cipher/aes.h"

namespace kestrum::skin_maker {

namespace {

// Writes the low `bytes` bytes of value, lowest first: 0x0102 with 2 bytes gives 02 01.
void Append(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

} // namespace

std::vector<std::uint8_t> EncodeSkinFile(const SkinFileLayout& layout) {
    std::vector<std::uint8_t> header;
    Append(header, layout.formatMarker, 2);
    Append(header, layout.fileMarker, 2);
    Append(header, layout.frameCount, 2);
    Append(header, layout.width, 2);
    Append(header, layout.height, 2);
    Append(header, layout.frames.empty() ? 0 : static_cast<std::uint32_t>(layout.frames[0].picture.size()), 4);
    // Pads with zeros or cuts to headerLength; the fields above fill 14 bytes, so the default 16
    // gives one block.
    header.resize(layout.headerLength, 0);

    core::AesEncryptSchedule schedule;
    std::uint8_t key[32] = {};
    for (std::size_t i = 0; i < sizeof(key) && i < layout.key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(layout.key[i]);
    }
    core::MakeEncryptKeySchedule(key, schedule);
    // Only whole blocks are encrypted: a headerLength of 20 leaves its last 4 bytes plain.
    for (std::size_t at = 0; at + 16 <= header.size(); at += 16) {
        // The schedule was made above, and a made schedule always encrypts.
        (void)core::EncryptBlock(header.data() + at, header.data() + at, schedule);
    }

    std::vector<std::uint8_t> out;
    Append(out, layout.headerLength, 4);
    out.insert(out.end(), header.begin(), header.end());
    for (std::size_t i = 0; i < layout.frames.size(); ++i) {
        const SkinFrameSource& frame = layout.frames[i];
        if (i > 0) {
            Append(out, static_cast<std::uint32_t>(frame.picture.size()), 4);
        }
        Append(out, frame.displayTimeMs, 2);
        out.insert(out.end(), frame.picture.begin(), frame.picture.end());
    }
    return out;
}

} // namespace kestrum::skin_maker
