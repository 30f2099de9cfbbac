// For fuzz targets that run SQLite many thousand times a second: SQLite's allocations served from
// size-class free lists over large blocks, instead of one sanitizer-tracked malloc each (the system's
// SQLite has no lookaside memory, so every statement makes dozens). Freed pieces are poisoned, so a
// read of SQLite's memory after it was given back still stops the fuzzer. One thread only.
#pragma once

#include <sqlite3.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sanitizer/asan_interface.h>

namespace kestrum::test {

class SqlitePool {
public:
    // Installs the pool, and SQLite without its locks for the one thread; must run before anything
    // else in the process uses SQLite.
    static void Install() {
        static sqlite3_mem_methods methods{Malloc, Free, Realloc, Size, Roundup, Init, Shutdown, nullptr};
        if (sqlite3_config(SQLITE_CONFIG_SINGLETHREAD) != SQLITE_OK ||
            sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) != SQLITE_OK) {
            std::abort();
        }
    }

private:
    // Before each piece: its class, then (for a large one) its size; the pieces of a class are
    // 16 << class bytes long. Everything stays 16-byte aligned, as the poisoning needs.
    static constexpr std::size_t kHeader = 16;
    static constexpr int kClasses = 13; // up to 64 KiB
    static constexpr int kLarge = kClasses;
    static constexpr std::size_t kBlockBytes = 4 << 20;

    struct State {
        void* free[kClasses] = {};
        std::vector<void*> blocks;
        std::uint8_t* next = nullptr;
        std::size_t left = 0;
    };
    static State& TheState() {
        static State state;
        return state;
    }

    static int ClassOf(std::size_t bytes) {
        const int c = bytes <= 16 ? 0 : static_cast<int>(std::bit_width(bytes - 1)) - 4;
        return c < kClasses ? c : kLarge;
    }
    static std::int64_t& ClassAt(void* piece) {
        return *reinterpret_cast<std::int64_t*>(static_cast<std::uint8_t*>(piece) - kHeader);
    }
    static std::size_t& LargeSize(void* piece) {
        return *reinterpret_cast<std::size_t*>(static_cast<std::uint8_t*>(piece) - sizeof(std::size_t));
    }

    static void* Carve(std::size_t bytes) {
        State& s = TheState();
        if (s.left < bytes) {
            s.next = static_cast<std::uint8_t*>(std::malloc(kBlockBytes));
            if (s.next == nullptr) {
                return nullptr;
            }
            s.blocks.push_back(s.next);
            s.left = kBlockBytes;
        }
        void* piece = s.next;
        s.next += bytes;
        s.left -= bytes;
        return piece;
    }

    static void* Malloc(int requested) {
        const auto bytes = static_cast<std::size_t>(requested > 0 ? requested : 1);
        const int c = ClassOf(bytes);
        std::uint8_t* piece = nullptr;
        if (c == kLarge) {
            piece = static_cast<std::uint8_t*>(std::malloc(kHeader + bytes));
            if (piece == nullptr) {
                return nullptr;
            }
            piece += kHeader;
            LargeSize(piece) = bytes;
        } else if (void*& head = TheState().free[c]; head != nullptr) {
            piece = static_cast<std::uint8_t*>(head);
            ASAN_UNPOISON_MEMORY_REGION(piece - sizeof(std::size_t), sizeof(std::size_t) + (std::size_t{16} << c));
            head = *reinterpret_cast<void**>(piece);
        } else {
            std::uint8_t* carved = static_cast<std::uint8_t*>(Carve(kHeader + (std::size_t{16} << c)));
            if (carved == nullptr) {
                return nullptr;
            }
            piece = carved + kHeader;
        }
        ClassAt(piece) = c;
        return piece;
    }

    static void Free(void* piece) {
        if (piece == nullptr) {
            return;
        }
        const auto c = static_cast<int>(ClassAt(piece));
        if (c == kLarge) {
            std::free(static_cast<std::uint8_t*>(piece) - kHeader);
            return;
        }
        void*& head = TheState().free[c];
        *reinterpret_cast<void**>(piece) = head;
        head = piece;
        ASAN_POISON_MEMORY_REGION(static_cast<std::uint8_t*>(piece) - sizeof(std::size_t),
                                  sizeof(std::size_t) + (std::size_t{16} << c));
    }

    static int Size(void* piece) {
        if (piece == nullptr) {
            return 0;
        }
        const auto c = static_cast<int>(ClassAt(piece));
        return static_cast<int>(c == kLarge ? LargeSize(piece) : std::size_t{16} << c);
    }

    static void* Realloc(void* piece, int requested) {
        const int had = Size(piece);
        if (requested <= had) {
            return piece;
        }
        void* moved = Malloc(requested);
        if (moved != nullptr && piece != nullptr) {
            std::memcpy(moved, piece, static_cast<std::size_t>(had));
            Free(piece);
        }
        return moved;
    }

    static int Roundup(int requested) {
        const auto bytes = static_cast<std::size_t>(requested > 0 ? requested : 1);
        const int c = ClassOf(bytes);
        return c == kLarge ? requested : static_cast<int>(std::size_t{16} << c);
    }

    static int Init(void*) { return SQLITE_OK; }
    static void Shutdown(void*) {}
};

} // namespace kestrum::test
