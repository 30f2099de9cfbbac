// The deflating workers: the archive they help write is byte for byte the one written without
// them, and other programs and our reader take it. (Their write failures: zip_folder_test.)
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/archive/archive_writer.h"
#include "core/archive/folder_archiver.h"
#include "platform/clock.h"
#include "tests/core/archive/zip_test_files.h"
#include "tests/support/fresh_user.h"

namespace kestrum::core {
namespace {

namespace fs = std::filesystem;

class ParallelDeflateTest : public test::FreshUserTest {
protected:
    fs::path Top() const { return user.root() / "w" / "top"; }

    // Small text and noise files in a few folders, empty and stored ones among them, and two files
    // past the workers' size limit that the writer streams itself between them.
    std::map<fs::path, std::string> MakeTree() const {
        std::mt19937 random(97);
        std::map<fs::path, std::string> files;
        for (int i = 0; i < 160; ++i) {
            const fs::path folder = Top() / ("d" + std::to_string(i % 6));
            const char* extension = i % 17 == 0 ? ".zip" : i % 3 == 0 ? ".bin" : ".txt";
            std::string content;
            const std::size_t size = i % 29 == 0 ? 0 : random() % 20'000;
            for (std::size_t j = 0; j < size; ++j) {
                content.push_back(i % 3 == 0 ? static_cast<char>(random()) : "lorem ipsum dolor "[(j * 7 + i) % 18]);
            }
            files[folder / ("f" + std::to_string(i) + extension)] = content;
        }
        for (const char* name : {"d2/big.txt", "d4/big.bin"}) {
            std::string content(1'100'000, 'x');
            for (std::size_t j = 0; j < content.size(); j += 3) {
                content[j] = static_cast<char>(random());
            }
            files[Top() / name] = content;
        }
        for (const auto& [path, content] : files) {
            fs::create_directories(path.parent_path());
            test::WriteBytes(path, content);
        }
        return files;
    }

    // The folders and files in name order, as one writer with `workers` threads packs them. The
    // times are set first: reading a file moves its access time, which its entry records.
    void Pack(unsigned workers, const fs::path& archive, const std::map<fs::path, std::string>& files) const {
        for (const auto& [path, content] : files) {
            const timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
        ArchiveWriter writer(workers);
        ASSERT_EQ(writer.Create(test::U16(archive)), ArchiveResult::Ok);
        ASSERT_EQ(writer.AddFolder(u"top"), ArchiveResult::Ok);
        fs::path folder;
        for (const auto& [path, content] : files) {
            if (path.parent_path() != folder) {
                folder = path.parent_path();
                ASSERT_EQ(writer.AddFolder(test::U16(fs::relative(folder, Top().parent_path()))), ArchiveResult::Ok);
            }
            ASSERT_EQ(writer.AddFile(test::U16(fs::relative(path, Top().parent_path())), test::U16(path)),
                      ArchiveResult::Ok);
        }
        ASSERT_EQ(writer.Close(), ArchiveResult::Ok);
    }
};

TEST_F(ParallelDeflateTest, ArchiveEqualsTheOneWrittenWithoutWorkers) {
    const auto files = MakeTree();
    platform::ScopedFakeClock clock(1'700'000'000);
    const fs::path serial = user.root() / "serial.zip";
    const fs::path parallel = user.root() / "parallel.zip";
    Pack(0, serial, files);
    Pack(8, parallel, files);
    ASSERT_EQ(test::ReadBytes(parallel), test::ReadBytes(serial));
}

TEST_F(ParallelDeflateTest, PackedFolderIsAcceptedByUnzipAndUnpacksWhole) {
    const auto files = MakeTree();
    FolderArchiver packer;
    const fs::path archive = user.root() / "top.zip";
    ASSERT_EQ(packer.ZipFolder(test::U16(Top()), test::U16(archive)), kZipFolderDone);
    const std::string check = "unzip -tqq '" + archive.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0);

    FolderArchiver unpacker;
    const fs::path out = user.root() / "out" / "top";
    ASSERT_EQ(unpacker.UnzipFolder(test::U16(archive), test::U16(out)), kUnzipFolderDone);
    for (const auto& [path, content] : files) {
        ASSERT_EQ(test::ReadBytes(out / fs::relative(path, Top())), content) << path;
    }
}

} // namespace
} // namespace kestrum::core
