// ZipFolder: converted names, collisions, limits, what the walk leaves out, cancel and failures.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/archive/folder_archiver.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "tests/core/archive/zip_test_files.h"
#include "tests/support/fresh_user.h"
#include "tests/support/link_swap.h"

namespace kestrum::core {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> StoredNames(const fs::path& archive) {
    std::vector<std::string> names;
    for (const auto& entry : test::ReadHeaderFields(archive).entries) {
        names.push_back(entry.name);
    }
    return names;
}

// The pieces of convertedText between newlines, sorted; a text ending in a newline has an empty last piece.
std::vector<std::string> Lines(const std::u16string& text) {
    std::vector<std::string> lines;
    if (text.empty()) {
        return lines;
    }
    const std::string all = platform::ToUtf8(text);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = all.find('\n', start);
        lines.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

class ZipFolderTest : public test::FreshUserTest {
protected:
    fs::path Work() const { return user.root() / "w"; }
    fs::path Archive() const { return user.root() / "a.zip"; }
    // Makes the items below top; a name ending in "/" is a folder.
    void MakeTree(const fs::path& top, const std::vector<std::string>& items) const {
        fs::create_directories(top);
        for (const auto& item : items) {
            if (item.back() == '/') {
                fs::create_directories(top / item);
            } else {
                fs::create_directories((top / item).parent_path());
                test::WriteBytes(top / item, "content of " + item);
            }
        }
    }
    int Zip(FolderArchiver& archiver, const fs::path& top) const {
        return archiver.ZipFolder(test::U16(top), test::U16(Archive()));
    }
};

struct ConvertedCase {
    const char* label;
    const char* top;
    std::vector<std::string> items;
    int result;
    std::vector<std::string> listed;   // lines of convertedText, sorted
    std::vector<std::string> stored;   // entry names expected among the stored ones
    std::vector<std::string> unpacked; // the tree unpacked into "Out"
};

TEST_F(ZipFolderTest, NamesTheOemCodePageLacksAreStoredWithUnderscores) {
    platform::ScopedCodePages pages(1252, 437);
    const ConvertedCase cases[] = {
        {"below the top",
         "top",
         {"€.txt", "sub/ok.txt"},
         kZipFolderNamesConverted,
         {"top/€.txt"},
         {"top/_.txt", "top/sub/ok.txt"},
         {"_.txt", "sub/", "sub/ok.txt"}},
        {"only in the top", "€top", {"a.txt"}, kZipFolderDone, {}, {"_top/", "_top/a.txt"}, {"a.txt"}},
        {"only a folder", "top", {"€dir/"}, kZipFolderNamesConverted, {}, {"top/_dir/"}, {"_dir/"}},
        {"below a converted folder",
         "top",
         {"€d/f.txt"},
         kZipFolderNamesConverted,
         {"top/€d/f.txt"},
         {"top/_d/", "top/_d/f.txt"},
         {"_d/", "_d/f.txt"}},
        {"a backslash", "top", {"a\\b.txt"}, kZipFolderNamesConverted, {"top/a\\b.txt"}, {"top/a_b.txt"}, {"a_b.txt"}},
        {"characters the reader would change",
         "top",
         {"a:b.txt", "q?\"*<>|.txt", "tab\t.txt"},
         kZipFolderNamesConverted,
         {"", "top/a:b.txt", "top/q?\"*<>|.txt", "top/tab\t.txt"},
         {"top/a_b.txt", "top/q______.txt", "top/tab_.txt"},
         {"a_b.txt", "q______.txt", "tab_.txt"}},
        {"several",
         "top",
         {"x€.txt", "y₩.txt"},
         kZipFolderNamesConverted,
         {"", "top/x€.txt", "top/y₩.txt"},
         {"top/x_.txt", "top/y_.txt"},
         {"x_.txt", "y_.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(Work());
        fs::remove_all(user.root() / "Out");
        MakeTree(Work() / c.top, c.items);
        FolderArchiver archiver;
        ASSERT_EQ(Zip(archiver, Work() / c.top), c.result);
        EXPECT_EQ(Lines(archiver.ConvertedNames()), c.listed);
        if (c.listed.size() == 1) {
            EXPECT_EQ(platform::ToUtf8(archiver.ConvertedNames()), c.listed.front());
        }
        const auto stored = StoredNames(Archive());
        for (const auto& name : c.stored) {
            EXPECT_NE(std::find(stored.begin(), stored.end(), name), stored.end()) << name;
        }
        FolderArchiver unpacker;
        EXPECT_EQ(unpacker.UnzipFolder(test::U16(Archive()), test::U16(user.root() / "Out")), kUnzipFolderDone);
        EXPECT_EQ(test::TreeListing(user.root() / "Out"), c.unpacked);
    }
}

struct CollisionCase {
    const char* label;
    unsigned oem;
    std::vector<std::string> items;
    int result;
};

TEST_F(ZipFolderTest, SiblingsWithTheSameStoredNameAreRefused) {
    const CollisionCase cases[] = {
        {"both lack OEM characters", 437, {"€.txt", "₩.txt"}, kZipFolderNameCollision},
        {"letter case aside", 437, {"_.TXT", "€.txt"}, kZipFolderNameCollision},
        {"names this system tells apart by case", 437, {"Readme", "README"}, kZipFolderNameCollision},
        {"a folder and a file", 437, {"x/", "X"}, kZipFolderNameCollision},
        {"deep down", 437, {"a/b/€", "a/b/₩"}, kZipFolderNameCollision},
        {"the same names in different folders", 437, {"d1/€.txt", "d2/₩.txt"}, kZipFolderNamesConverted},
        // In 932 these are 83 41 and 83 61: a trail byte is no letter to fold.
        {"double-byte characters whose trail bytes differ in case only", 932, {"ア.txt", "チ.txt"}, kZipFolderDone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        platform::ScopedCodePages pages(c.oem == 932 ? 932 : 1252, c.oem);
        fs::remove_all(Work());
        MakeTree(Work() / "top", c.items);
        FolderArchiver archiver;
        EXPECT_EQ(Zip(archiver, Work() / "top"), c.result);
    }
}

struct LimitCase {
    const char* label;
    std::string relative; // below the top folder "t"; a trailing "/" makes it a folder
    int result;
};

std::string Kanji(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "漢"; // two bytes in 932, three in UTF-8
    }
    return text;
}

TEST_F(ZipFolderTest, StoredNamesMayHave259Bytes) {
    // Double-byte names reach the byte limit while the paths stay far below 260 units; the folders
    // keep each component within the 255-byte limit of this file system.
    platform::ScopedCodePages pages(932, 932);
    const std::string deep = Kanji(64) + "/"; // 129 bytes stored
    const LimitCase cases[] = {
        {"a file of 259 bytes", deep + Kanji(64), kZipFolderDone}, // 2 + 129 + 128
        {"a file of 260 bytes", deep + Kanji(64) + "a", kZipFolderPathTooLong},
        {"a folder of 258 bytes", deep + Kanji(63) + "a/", kZipFolderDone}, // 259 with its "/"
        {"a folder of 259 bytes", deep + Kanji(64) + "/", kZipFolderPathTooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(Work());
        MakeTree(Work() / "t", {c.relative});
        FolderArchiver archiver;
        EXPECT_EQ(Zip(archiver, Work() / "t"), c.result);
    }
}

TEST_F(ZipFolderTest, PathsOf260UnitsAreRefused) {
    // The full path of the file: Work() + "/t/" + name.
    const std::size_t prefix = (Work() / "t").string().size() + 1;
    const std::size_t room = 255;
    ASSERT_LT(prefix, 259 - 100);
    // Split the name into folders of at most `room` bytes.
    auto nested = [&](std::size_t length) {
        std::string path;
        while (length > room + 1) {
            path += std::string(room, 'd') + "/";
            length -= room + 1;
        }
        return path + std::string(length, 'f');
    };
    fs::remove_all(Work());
    MakeTree(Work() / "t", {nested(259 - prefix)});
    FolderArchiver archiver;
    EXPECT_EQ(Zip(archiver, Work() / "t"), kZipFolderDone);
    fs::remove_all(Work());
    MakeTree(Work() / "t", {nested(260 - prefix)});
    EXPECT_EQ(Zip(archiver, Work() / "t"), kZipFolderPathTooLong);
}

TEST_F(ZipFolderTest, TotalsAbove2GiBAreRefusedBeforeAnythingIsWritten) {
    struct SizeCase {
        const char* label;
        std::vector<std::uint64_t> sizes;
        int result;
    };
    // With packCancel already set, an accepted total ends at the cancel check after the count;
    // packing 2 GiB for real is left to the disabled test below.
    const SizeCase cases[] = {
        {"exactly 2,147,483,647 bytes", {2147483000, 647}, kZipFolderCancelled},
        {"one byte more", {2147483000, 648}, kZipFolderTooLarge},
        {"a single file of 4 GiB", {4294967296}, kZipFolderTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(Work());
        fs::create_directories(Work() / "big");
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            test::WriteBytes(Work() / "big" / ("f" + std::to_string(i)), "");
            fs::resize_file(Work() / "big" / ("f" + std::to_string(i)), c.sizes[i]); // sparse
        }
        FolderArchiver archiver;
        archiver.packCancel = 1;
        EXPECT_EQ(Zip(archiver, Work() / "big"), c.result);
    }
}

// Deflates 2 GiB of zeros (some seconds); run with --gtest_also_run_disabled_tests.
TEST_F(ZipFolderTest, DISABLED_ATotalOfExactly2GiBLessOneBytePacksAndUnpacks) {
    fs::create_directories(Work() / "big");
    test::WriteBytes(Work() / "big" / "f0", "");
    fs::resize_file(Work() / "big" / "f0", 2147483647);
    FolderArchiver archiver;
    ASSERT_EQ(Zip(archiver, Work() / "big"), kZipFolderDone);
    const auto fields = test::ReadHeaderFields(Archive());
    ASSERT_EQ(fields.entries.size(), 2u);
    EXPECT_EQ(fields.entries[1].centralUncompressed, 2147483647u);
    EXPECT_FALSE(fields.hasZip64Records);
    ASSERT_EQ(archiver.UnzipFolder(test::U16(Archive()), test::U16(user.root() / "Out")), kUnzipFolderDone);
    EXPECT_EQ(fs::file_size(user.root() / "Out" / "f0"), 2147483647u);
}

TEST_F(ZipFolderTest, LinksFifosAndSocketsRefuseTheFolderBeforeAnythingIsWritten) {
    MakeTree(Work() / "outside", {"secret.txt", "dir/inner.txt"});
    const fs::path top = Work() / "top";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"file-link", [&](const fs::path& p) { fs::create_symlink(Work() / "outside" / "secret.txt", p); }},
        {"dir-link", [&](const fs::path& p) { fs::create_directory_symlink(Work() / "outside" / "dir", p); }},
        {"dangling", [&](const fs::path& p) { fs::create_symlink(Work() / "nowhere", p); }},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"socket",
         [](const fs::path& p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(top);
        fs::remove(Archive());
        MakeTree(top, {"real.txt", "sub/"});
        c.make(top / "sub" / c.name);
        FolderArchiver archiver;
        EXPECT_EQ(Zip(archiver, top), kZipFolderUnpackableEntry);
        EXPECT_EQ(archiver.refusedEntry, test::U16(top / "sub" / c.name));
        EXPECT_FALSE(fs::exists(Archive()));
    }

    // A top folder that is itself a link is not followed either.
    fs::create_directory_symlink(Work() / "outside", Work() / "top-link");
    FolderArchiver archiver;
    EXPECT_EQ(Zip(archiver, Work() / "top-link"), kZipFolderCountFailed);
}

// Another user swaps a sub-folder for a link into the victim's private folder while the tree is walked:
// while counting, before the packing walk lists it, or once the packing walk is inside it. Files ending
// in .zip are stored as they are, so the victim's text would show in the archive's bytes.
TEST_F(ZipFolderTest, SubFolderSwappedForALinkMidWalkNeverPacksWhatTheLinkReaches) {
    const std::string secret = "victim's private text";
    struct Case {
        const char* label;
        const char* trigger;
        int skip; // listings that hold the trigger before the swap: count, probe, pack
        int result;
    };
    const Case cases[] = {
        {"counting", "sub", 0, kZipFolderCountFailed},
        {"packing", "sub", 2, kZipFolderCannotList},
        {"inside", "same.zip", 1, kZipFolderDone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(Work());
        fs::remove(Archive());
        const fs::path top = Work() / "top";
        MakeTree(top, {"a.txt", "sub/same.zip"});
        fs::create_directories(Work() / "victim");
        test::WriteBytes(Work() / "victim" / "same.zip", secret);
        ::chmod((Work() / "victim" / "same.zip").c_str(), 0600);
        FolderArchiver archiver;
        int result = 0;
        {
            test::LinkSwapAtListing swap({top / "sub", Work() / "victim", Work() / "moved", c.trigger, c.skip});
            result = Zip(archiver, top);
            ASSERT_TRUE(swap.swapped());
        }
        EXPECT_EQ(result, c.result);
        if (fs::exists(Archive())) {
            EXPECT_EQ(test::ReadBytes(Archive()).find(secret), std::string::npos);
        }
    }
}

// A name that is not UTF-8 could only be stored converted, and the source goes after a lock: the folder
// is refused, naming the item, before anything is written.
TEST_F(ZipFolderTest, ANameThatIsNotTextIsRefusedWhileCounting) {
    const fs::path top = Work() / "share";
    MakeTree(top, {"real.txt", "sub/"});
    std::ofstream(top / "sub" / "caf\xe9.txt") << "x";
    FolderArchiver archiver;
    EXPECT_EQ(Zip(archiver, top), kZipFolderUnstorableName);
    EXPECT_EQ(platform::ToUtf8(archiver.refusedEntry), (top / "sub" / "caf\xe9.txt").string());
    EXPECT_FALSE(fs::exists(Archive()));
    EXPECT_TRUE(fs::exists(top / "sub" / "caf\xe9.txt"));
}

TEST_F(ZipFolderTest, TreesOfMoreThan65535EntriesAreRefusedWhileCounting) {
    // With the top folder's own entry, 65,535 children make one entry more than a ZIP without ZIP64
    // records holds.
    const fs::path top = Work() / "many";
    fs::create_directories(top / "d");
    for (int i = 0; i < 65534; ++i) {
        std::ofstream(top / "d" / std::to_string(i));
    }
    FolderArchiver archiver;
    EXPECT_EQ(Zip(archiver, top), kZipFolderTooManyEntries);
    EXPECT_FALSE(archiver.refusedEntry.empty());
    EXPECT_FALSE(fs::exists(Archive()));
}

// Runs the action once, at the listing that follows the count: the one after the first that names
// `trigger`.
class GrowAfterCount {
public:
    GrowAfterCount(std::string trigger, std::function<void()> grow) {
        trigger_ = std::move(trigger);
        grow_ = std::move(grow);
        seen_ = 0;
        platform::SetListedHook([](const std::vector<platform::WalkEntry>& listed) {
            if (std::any_of(listed.begin(), listed.end(), [](const auto& e) { return e.native == trigger_; }) &&
                ++seen_ == 2) {
                grow_();
            }
        });
    }
    ~GrowAfterCount() { platform::SetListedHook(nullptr); }
    GrowAfterCount(const GrowAfterCount&) = delete;
    GrowAfterCount& operator=(const GrowAfterCount&) = delete;
    bool grown() const { return seen_ >= 2; }

private:
    static inline std::string trigger_;
    static inline std::function<void()> grow_;
    static inline int seen_ = 0;
};

// A tree that grows between the count and the packing is bounded as the count bounds it, so that no
// archive is made that unpacking refuses.
TEST_F(ZipFolderTest, ATreeThatGrowsAfterTheCountIsBoundAlike) {
    const fs::path big = Work() / "big";
    MakeTree(big, {"f0", "f1"});
    FolderArchiver archiver;
    int result;
    {
        GrowAfterCount grow("f0", [&] { fs::resize_file(big / "f0", kMaxPackedTotal); }); // sparse
        result = Zip(archiver, big);
        ASSERT_TRUE(grow.grown());
    }
    EXPECT_EQ(result, kZipFolderTooLarge);

    // With the top folder's own entry, 65,534 children are the most; one added after the count is one
    // too many.
    const fs::path many = Work() / "many";
    fs::create_directories(many / "d");
    for (int i = 0; i < 65533; ++i) {
        std::ofstream(many / "d" / std::to_string(i));
    }
    {
        GrowAfterCount grow("d", [&] { std::ofstream(many / "d" / "added"); });
        result = Zip(archiver, many);
        ASSERT_TRUE(grow.grown());
    }
    EXPECT_EQ(result, kZipFolderTooManyEntries);
    EXPECT_FALSE(archiver.refusedEntry.empty());
}

TEST_F(ZipFolderTest, ANameThatWouldBecomeItsSiblingsIsRefused) {
    MakeTree(Work() / "top", {"a:b.txt", "a_b.txt"});
    FolderArchiver archiver;
    EXPECT_EQ(Zip(archiver, Work() / "top"), kZipFolderNameCollision);
}

TEST_F(ZipFolderTest, ARelativeFolderReportsWholeNames) {
    MakeTree(Work() / "rel", {"a:b.txt"});
    const fs::path before = fs::current_path();
    fs::current_path(Work());
    FolderArchiver archiver;
    const int result = archiver.ZipFolder(u"./rel", test::U16(Archive()));
    fs::current_path(before);
    EXPECT_EQ(result, kZipFolderNamesConverted);
    EXPECT_EQ(archiver.ConvertedNames(), u"rel/a:b.txt");
}

TEST_F(ZipFolderTest, AFolderHoldingTheProgramDataIsRefused) {
    const fs::path data = platform::ToUtf8(platform::KestrumDataFolder());
    fs::create_directories(data / "Work");
    test::WriteBytes(data / "Work" / "x", "x");
    FolderArchiver archiver;
    for (const fs::path& folder : {user.home(), user.dataHome(), data}) {
        SCOPED_TRACE(folder.string());
        EXPECT_EQ(Zip(archiver, folder), kZipFolderNoWorkFolder);
    }
    EXPECT_FALSE(fs::exists(Archive()));
    // A folder inside it is fine: the archive does not land there.
    EXPECT_EQ(Zip(archiver, data / "Work"), kZipFolderDone);
}

// A clock that raises packCancel when the packing asks it for the time of the n-th folder entry.
class CancellingClock : public platform::ScopedFakeClock {
public:
    CancellingClock(FolderArchiver& archiver, int atCall) : archiver_(archiver), atCall_(atCall) {}
    std::chrono::system_clock::time_point Now() override {
        if (++calls_ == atCall_) {
            archiver_.packCancel = 1;
        }
        return ScopedFakeClock::Now();
    }

private:
    FolderArchiver& archiver_;
    int atCall_;
    int calls_ = 0;
};

TEST_F(ZipFolderTest, CancelStopsPackingAtTheNextChild) {
    MakeTree(Work() / "top", {"a/1.txt", "b/2.txt", "c/3.txt"});
    {
        FolderArchiver archiver;
        CancellingClock clock(archiver, 2); // while adding the first sub-folder's entry
        EXPECT_EQ(Zip(archiver, Work() / "top"), kZipFolderCancelled);
        EXPECT_EQ(archiver.packTotal, 6);
        EXPECT_EQ(archiver.packDone, 0);
        EXPECT_TRUE(fs::exists(Archive())); // the caller deletes the partial archive
    }
    FolderArchiver archiver;
    archiver.packCancel = 1;
    EXPECT_EQ(Zip(archiver, Work() / "top"), kZipFolderCancelled);
    EXPECT_EQ(archiver.packDone, 0);
}

TEST_F(ZipFolderTest, WriteFailuresOfTheArchiveAreReported) {
    std::string noise(300000, '\0');
    std::uint32_t x = 12345;
    for (char& c : noise) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 24);
    }
    fs::create_directories(Work() / "top");
    test::WriteBytes(Work() / "top" / "noise.bin", noise);
    FolderArchiver archiver;
    ASSERT_EQ(Zip(archiver, Work() / "top"), kZipFolderDone);
    const std::uint64_t size = fs::file_size(Archive());

    struct FaultCase {
        const char* label;
        std::uint64_t after;
        int result;
    };
    const FaultCase cases[] = {
        {"the first folder entry", 0, kZipFolderFolderFailed},
        {"a file's data", 100000, kZipFolderFileFailed},
        {"the central directory", size - 40, kZipFolderCannotFinish},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        platform::ScopedFault fault(platform::FaultPoint::Write, c.after, platform::FileResult::DiskFull);
        EXPECT_EQ(Zip(archiver, Work() / "top"), c.result);
    }
    // A source that cannot be opened.
    platform::File holder;
    ASSERT_EQ(holder.Open(test::U16(Work() / "top" / "noise.bin"), "r+b", platform::FileShare::Exclusive),
              platform::FileResult::Ok);
    EXPECT_EQ(Zip(archiver, Work() / "top"), kZipFolderFileFailed);
}

} // namespace
} // namespace kestrum::core
