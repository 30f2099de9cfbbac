#include "platform/direct_writer.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "tests/platform/files/files_fixture.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrum::platform::test {
namespace {

using DirectWriterTest = FilesTest;
constexpr std::size_t kPiece = DirectWriter::kPieceBytes;
constexpr std::size_t kDirectFrom = DirectWriter::kDirectFromBytes;

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 0x2545F491;
    for (auto& byte : bytes) {
        state = state * 1664525 + 1013904223;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Writes `bytes` in calls of the given sizes in turn; false when a call took fewer than asked.
bool WriteInSteps(DirectWriter& writer, const std::string& bytes, const std::vector<std::size_t>& steps) {
    std::size_t done = 0;
    for (std::size_t i = 0; done < bytes.size(); ++i) {
        const std::size_t step = std::min(steps[i % steps.size()], bytes.size() - done);
        if (writer.Write(bytes.data() + done, step) != step) {
            return false;
        }
        done += step;
    }
    return true;
}

// Small outputs go through the page cache, large ones directly wherever the file system allows it;
// either way the file holds exactly the bytes, whatever the sizes of the writes and of the tail.
TEST_F(DirectWriterTest, TheFileHoldsExactlyTheBytesWritten) {
    const std::vector<std::size_t> sizes{
        0, 1, 4095, 4097, kPiece + 1, kDirectFrom, kDirectFrom + 1, kDirectFrom + 4096, 3 * kDirectFrom + 4099};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string bytes = Pattern(size);
        File file;
        ASSERT_EQ(file.Open(Path("out.bin"), "wb"), FileResult::Ok);
        {
            DirectWriter writer(file, size);
            ASSERT_TRUE(WriteInSteps(writer, bytes, {7, 262'144, kPiece + 3, 1}));
            ASSERT_TRUE(writer.Finish());
            EXPECT_EQ(writer.LastError(), FileResult::Ok);
            // Large outputs go directly wherever the file system allows it, which a test cannot know.
            if (size < kDirectFrom) {
                EXPECT_FALSE(writer.direct());
            }
        }
        EXPECT_EQ(file.Tell(), static_cast<std::int64_t>(size));
        ASSERT_EQ(file.Close(), FileResult::Ok);
        EXPECT_TRUE(ReadText("out.bin") == bytes);
    }
}

// Bytes made in place in the pieces, between ordinary writes, land where writes of theirs would.
TEST_F(DirectWriterTest, BytesMadeInPlaceLandInTheirOrder) {
    const std::string bytes = Pattern(3 * kDirectFrom + 4099);
    File file;
    ASSERT_EQ(file.Open(Path("out.bin"), "wb"), FileResult::Ok);
    {
        DirectWriter writer(file, bytes.size());
        if (!writer.direct()) {
            GTEST_SKIP() << "no direct I/O here: callers write instead";
        }
        std::size_t done = 0;
        for (std::size_t step = 0; done < bytes.size(); ++step) {
            std::size_t want = std::min<std::size_t>(step % 3 == 0 ? 3 * 1024 * 1024 + 16 : 4099, bytes.size() - done);
            if (step % 5 == 4) {
                ASSERT_EQ(writer.Write(bytes.data() + done, want), want);
            } else {
                std::uint8_t* room = writer.Room(want);
                ASSERT_NE(room, nullptr);
                ASSERT_GT(want, 0u);
                std::copy_n(bytes.data() + done, want, room);
                ASSERT_TRUE(writer.Commit(want));
            }
            done += want;
        }
        ASSERT_TRUE(writer.Finish());
        std::size_t after = 16;
        EXPECT_EQ(writer.Room(after), nullptr);
    }
    ASSERT_EQ(file.Close(), FileResult::Ok);
    EXPECT_TRUE(ReadText("out.bin") == bytes);
}

TEST_F(DirectWriterTest, AnArmedWriteFaultStopsBytesMadeInPlace) {
    File file;
    ASSERT_EQ(file.Open(Path("out.bin"), "wb"), FileResult::Ok);
    DirectWriter writer(file, 2 * kDirectFrom);
    if (!writer.direct()) {
        GTEST_SKIP() << "no direct I/O here: callers write instead";
    }
    std::size_t want = 1000;
    ASSERT_NE(writer.Room(want), nullptr);
    {
        ScopedFault fault(FaultPoint::Write, 999, FileResult::DiskFull);
        EXPECT_FALSE(writer.Commit(want));
    }
    EXPECT_EQ(writer.LastError(), FileResult::DiskFull);
    EXPECT_EQ(writer.Room(want), nullptr);
    EXPECT_FALSE(writer.Finish());
}

TEST_F(DirectWriterTest, AnArmedWriteFaultStopsTheOutputWithItsError) {
    const std::string bytes = Pattern(2 * kDirectFrom);
    for (const std::size_t expected : {std::size_t{1000}, bytes.size()}) {
        SCOPED_TRACE(expected);
        File file;
        ASSERT_EQ(file.Open(Path("out.bin"), "wb"), FileResult::Ok);
        DirectWriter writer(file, expected);
        {
            ScopedFault fault(FaultPoint::Write, kDirectFrom + 5, FileResult::DiskFull);
            EXPECT_FALSE(WriteInSteps(writer, bytes, {262'144}));
        }
        EXPECT_EQ(writer.LastError(), FileResult::DiskFull);
        EXPECT_FALSE(writer.Finish());
    }
}

// A limit on the file's size makes the kernel refuse writes as a full disk does: the reservation of
// an output that cannot fit, and a write of the writer thread past what was reserved. The caller
// must hear of both. Run in a child: the limit is the whole process's.
TEST_F(DirectWriterTest, AWriteTheDiskRefusesIsReportedToTheCaller) {
    File tooLarge;
    File growing;
    ASSERT_EQ(tooLarge.Open(Path("too-large.bin"), "wb"), FileResult::Ok);
    ASSERT_EQ(growing.Open(Path("growing.bin"), "wb"), FileResult::Ok);
    const std::string bytes = Pattern(3 * kDirectFrom);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{kDirectFrom + kPiece / 2, kDirectFrom + kPiece / 2};
        setrlimit(RLIMIT_FSIZE, &limit);
        int failures = 0;
        {
            DirectWriter writer(tooLarge, bytes.size());
            // Only a direct output reserves its room.
            failures += writer.direct() && (writer.Write(bytes.data(), 1) != 0 || writer.Finish() ||
                                            writer.LastError() != FileResult::DiskFull);
        }
        {
            DirectWriter writer(growing, kDirectFrom);
            // The refusal shows in a short write or only at Finish, as the threads' timing has it.
            (void)WriteInSteps(writer, bytes, {262'144});
            failures += writer.Finish() || writer.LastError() != FileResult::DiskFull;
        }
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace kestrum::platform::test
