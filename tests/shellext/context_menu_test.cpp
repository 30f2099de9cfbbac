// The context-menu handler: what Initialize keeps, what the menu gets, the command texts, and the lock
// command's list and start of Kestrum.
#include "shellext/context_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/command_line/command_line_info.h"
#include "app/command_line/tokenizer.h"
#include "platform/code_page.h"
#include "platform/com/drop_files.h"
#include "platform/com/popup_menu.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "tests/core/path_list/list_test_files.h"
#include "tests/shellext/shellext_fixture.h"

namespace kestrum::shellext {
namespace {

namespace com = platform::com;
namespace fs = std::filesystem;
using Paths = std::vector<std::u16string>;

// A data object that offers nothing, as for a selection of virtual items.
class EmptyDataObject final : public com::IDataObject {
public:
    // Every interface is refused; the test uses this object only to count how many references the
    // handler takes.
    HRESULT QueryInterface(com::REFIID, void** object) override {
        *object = nullptr;
        return com::E_NOINTERFACE;
    }
    // AddRef and Release only count and never delete, since the object lives on the test's stack;
    // the count starts at 1 for the test's own hold.
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    // Any format request fails, so the handler finds no paths in this data object.
    HRESULT GetData(const com::FORMATETC*, com::STGMEDIUM*) override { return com::DV_E_FORMATETC; }
    ULONG references = 1;
};

// One handler object held by the test as the host holds it.
class Handler {
public:
    // The constructor takes one reference and the destructor gives it back, so each Handler holds
    // the object for its scope as a host would.
    Handler() : menu_(new CContextMenu) { menu_->AddRef(); }
    ~Handler() { menu_->Release(); }
    CContextMenu* operator->() { return menu_; }
    CContextMenu& object() { return *menu_; }

    // The test drops its reference to the data object right after Initialize, so anything the
    // handler keeps must rest on its own reference.
    HRESULT Initialize(const Paths& paths, com::PCIDLIST_ABSOLUTE folder = nullptr) {
        com::IDataObject* data = com::CreatePathDataObject(paths);
        const HRESULT result = menu_->Initialize(folder, data, nullptr);
        data->Release();
        return result;
    }
    HRESULT Invoke(const char* verb) {
        // Only lpVerb is set; every other field keeps its default value.
        com::CMINVOKECOMMANDINFO info;
        info.lpVerb = verb;
        return menu_->InvokeCommand(&info);
    }

private:
    CContextMenu* menu_;
};

class ContextMenuTest : public test::ShellExtTest {};

TEST_F(ContextMenuTest, InitializeKeepsTheNamedPathsInOrder) {
    Handler handler;
    // The empty path is dropped and the others keep their order.
    EXPECT_EQ(handler.Initialize({u"/h/b", u"", u"/h/a c"}), com::S_OK);
    EXPECT_EQ(handler->selection(), (Paths{u"/h/b", u"/h/a c"}));
    // A second Initialize replaces the selection instead of adding to it.
    EXPECT_EQ(handler.Initialize({u"/h/z"}), com::S_OK);
    EXPECT_EQ(handler->selection(), Paths{u"/h/z"});
}

// Every refusal also drops the earlier selection, so that a later command cannot act on it.
TEST_F(ContextMenuTest, RefusedInitializeLeavesNoSelection) {
    // A non-null folder id list is refused alongside the paths, so the address of a local int
    // serves as one.
    const int folderItem = 0;
    const auto folder = reinterpret_cast<com::PCIDLIST_ABSOLUTE>(&folderItem);
    EmptyDataObject empty;
    const std::function<HRESULT(Handler&)> refusals[] = {
        [](Handler& h) { return h->Initialize(nullptr, nullptr, nullptr); },
        [&](Handler& h) { return h->Initialize(nullptr, &empty, nullptr); },
        [](Handler& h) { return h.Initialize({}); },
        [&](Handler& h) { return h.Initialize({u"/h/a"}, folder); },
    };
    for (const auto& refuse : refusals) {
        Handler handler;
        // Each case starts from an accepted selection, so the test can see the refusal clear it.
        ASSERT_EQ(handler.Initialize({u"/h/a"}), com::S_OK);
        EXPECT_EQ(refuse(handler), com::E_INVALIDARG);
        EXPECT_TRUE(handler->selection().empty());
    }
    // After each handler is destroyed the empty data object is back to its single reference, so no
    // refusal leaves one held.
    EXPECT_EQ(empty.references, 1u);
}

TEST_F(ContextMenuTest, HoldsOneReferenceOfTheDataObjectUntilReplacedOrFreed) {
    EmptyDataObject held;
    {
        Handler handler;
        handler->Initialize(nullptr, &held, nullptr);
        // The handler keeps one reference even to a data object that offers no paths.
        EXPECT_EQ(held.references, 2u);
    }
    // Destroying the handler gave that reference back.
    EXPECT_EQ(held.references, 1u);
    Handler handler;
    handler->Initialize(nullptr, &held, nullptr);
    handler.Initialize({u"/h/a"});
    // The later Initialize released the earlier data object, so only the test's own reference
    // remains.
    EXPECT_EQ(held.references, 1u);
}

struct FlagCase {
    const char* name;
    com::UINT flags;
    bool adds;
};

class QueryContextMenuFlagTest : public test::ShellExtTest, public testing::WithParamInterface<FlagCase> {};

TEST_P(QueryContextMenuFlagTest, AddsSeparatorCommandSeparatorOnlyWhereVerbsAreWanted) {
    Handler handler;
    ASSERT_EQ(handler.Initialize({u"/h/a"}), com::S_OK);
    com::PopupMenu menu;
    EXPECT_TRUE(com::InsertMenuW(&menu, 0, com::MF_BYPOSITION, 1, u"Open"));
    EXPECT_TRUE(com::InsertMenuW(&menu, 1, com::MF_BYPOSITION, 2, u"Delete"));
    // Arguments: insert at position 1, between Open and Delete, with identifiers 40 to 90 and the
    // case's flags; a result of 1 means one identifier (40, offset 0) was used.
    const HRESULT result = handler->QueryContextMenu(&menu, 1, 40, 90, GetParam().flags);
    if (!GetParam().adds) {
        // A result of 0 means no identifier was used, and the menu keeps only its two items.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(menu.items().size(), 2u);
        return;
    }
    EXPECT_EQ(result, 1);
    // The command sits at position 1 with a separator on each side and takes the first identifier,
    // 40.
    const std::vector<com::MenuItem> expected{{false, 1, u"Open"},
                                              {true, 0, u""},
                                              {false, 40, u"Lock by Kestrum 730"},
                                              {true, 0, u""},
                                              {false, 2, u"Delete"}};
    EXPECT_EQ(menu.items(), expected);
}

// In these cases only CMF_DEFAULTONLY or CMF_NOVERBS on their own suppress the command; together
// with CMF_EXPLORE or CMF_VERBSONLY the command is still added, and CMF_CANRENAME and
// CMF_EXTENDEDVERBS on their own do not suppress it.
INSTANTIATE_TEST_SUITE_P(
    Flags, QueryContextMenuFlagTest,
    testing::Values(FlagCase{"Normal", com::CMF_NORMAL, true}, FlagCase{"DefaultOnly", com::CMF_DEFAULTONLY, false},
                    FlagCase{"VerbsOnly", com::CMF_VERBSONLY, true}, FlagCase{"Explore", com::CMF_EXPLORE, true},
                    FlagCase{"NoVerbs", com::CMF_NOVERBS, false},
                    FlagCase{"DefaultOnlyInExplore", com::CMF_DEFAULTONLY | com::CMF_EXPLORE, true},
                    FlagCase{"NoVerbsWithVerbsOnly", com::CMF_NOVERBS | com::CMF_VERBSONLY, true},
                    FlagCase{"CanRenameIsAboveTheLowBits", com::CMF_CANRENAME, true},
                    FlagCase{"ExtendedVerbs", com::CMF_EXTENDEDVERBS, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(ContextMenuTest, NoSelectionOrNoIdentifierLeftAddsNothing) {
    com::PopupMenu menu;
    Handler empty;
    // With no selection nothing is added, even though identifiers are free.
    EXPECT_EQ(empty->QueryContextMenu(&menu, 0, 1, 10, com::CMF_NORMAL), 0);
    Handler handler;
    handler.Initialize({u"/h/a"});
    // A first identifier of 11 above a last of 10 leaves no identifier to use, so nothing is
    // added.
    EXPECT_EQ(handler->QueryContextMenu(&menu, 0, 11, 10, com::CMF_NORMAL), 0);
    EXPECT_TRUE(menu.items().empty());
}

TEST_F(ContextMenuTest, CommandStringsByTypeAndOffset) {
    Handler handler;
    const std::u16string help = u"Encrypt files and folders by Kestrum 730.";
    const struct {
        com::UINT type;
        UINT_PTR offset;
        HRESULT result;
        std::u16string text;
    } cases[] = {
        {com::GCS_VERBW, 0, com::S_OK, u"KstLock"},   {com::GCS_VERBA, 0, com::S_OK, u"KstLock"},
        {com::GCS_HELPTEXTW, 0, com::S_OK, help},     {com::GCS_HELPTEXTA, 0, com::S_OK, help},
        {com::GCS_VALIDATEW, 0, com::S_OK, u""},      {com::GCS_VALIDATEA, 0, com::S_OK, u""},
        {com::GCS_VERBW, 1, com::E_INVALIDARG, u"-"}, {com::GCS_HELPTEXTA, 1, com::E_INVALIDARG, u"-"},
    };
    for (const auto& c : cases) {
        // Both buffers start as "-", so a refused call (offset 1) can be seen to leave them
        // untouched.
        char16_t wide[64] = {u'-', 0};
        char narrow[64] = {'-', 0};
        // The type's GCS_UNICODE bit picks the UTF-16 buffer; otherwise the 8-bit buffer is used,
        // which this test reads back as UTF-8.
        const bool unicode = (c.type & com::GCS_UNICODE) != 0;
        char* buffer = unicode ? reinterpret_cast<char*>(wide) : narrow;
        EXPECT_EQ(handler->GetCommandString(c.offset, c.type, nullptr, buffer, 64), c.result) << c.type;
        EXPECT_EQ(unicode ? std::u16string(wide) : platform::FromUtf8(narrow), c.text) << c.type;
    }
}

TEST_F(ContextMenuTest, CommandStringStaysInsideAShortOrMissingBuffer) {
    Handler handler;
    char16_t wide[6] = {u'x', u'x', u'x', u'x', u'x', u'x'};
    // A size of 4 holds "Kst" and its terminator; wide[4] stays 'x', so nothing is written past
    // the given size.
    EXPECT_EQ(handler->GetCommandString(0, com::GCS_VERBW, nullptr, reinterpret_cast<char*>(wide), 4), com::S_OK);
    EXPECT_EQ(std::u16string(wide), u"Kst");
    EXPECT_EQ(wide[4], u'x');
    char narrow[3] = {'x', 'x', 'x'};
    // A size of 2 holds "E" and its terminator; narrow[2] is untouched.
    EXPECT_EQ(handler->GetCommandString(0, com::GCS_HELPTEXTA, nullptr, narrow, 2), com::S_OK);
    EXPECT_EQ(std::string(narrow), "E");
    EXPECT_EQ(narrow[2], 'x');
    // A null buffer or a size of 0 is refused.
    EXPECT_EQ(handler->GetCommandString(0, com::GCS_VERBW, nullptr, nullptr, 64), com::E_INVALIDARG);
    EXPECT_EQ(handler->GetCommandString(0, com::GCS_VERBA, nullptr, narrow, 0), com::E_INVALIDARG);
}

// The 8-bit help text is in the ANSI code page, and a cut never leaves half a double-byte character.
TEST_F(ContextMenuTest, JapaneseHelpTextInTheAnsiCodePage) {
    user.setEnv("LANGUAGE", "ja");
    // Both code pages are set to 932 for the life of the handler below.
    platform::ScopedCodePages pages(932, 932);
    Handler handler;
    char16_t wide[64] = {};
    // The wide help text, in the Japanese language, is the source of the expected 8-bit bytes.
    handler->GetCommandString(0, com::GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(wide), 64);
    std::string expected;
    // Characters that do not fit become '?', as the verb text does.
    (void)platform::ToCodePage(932, wide, '?', expected);
    // The converted text must not be empty, or the comparison below would prove nothing.
    ASSERT_NE(expected, "");
    char narrow[64] = {};
    EXPECT_EQ(handler->GetCommandString(0, com::GCS_HELPTEXTA, nullptr, narrow, 64), com::S_OK);
    EXPECT_EQ(std::string(narrow), expected);
    // "Kestrum 730" and then a two-byte character that does not fit in the one byte left.
    char cut[13] = {};
    // 13 bytes hold 12 characters plus the terminator, but the 12th would be only the first half
    // of a two-byte character.
    handler->GetCommandString(0, com::GCS_HELPTEXTA, nullptr, cut, 13);
    EXPECT_EQ(std::string(cut), expected.substr(0, 11));
}

TEST_F(ContextMenuTest, QueryInterfaceGivesEachPartAndOneIdentity) {
    Handler handler;
    void* unknown = nullptr;
    void* init = nullptr;
    void* menu = nullptr;
    void* factory = reinterpret_cast<void*>(1);
    // IUnknown and IShellExtInit must yield the same pointer, the object's one identity, while
    // IContextMenu points at another part of the same object.
    ASSERT_EQ(handler->QueryInterface(com::IID_IUnknown, &unknown), com::S_OK);
    ASSERT_EQ(handler->QueryInterface(com::IID_IShellExtInit, &init), com::S_OK);
    ASSERT_EQ(handler->QueryInterface(com::IID_IContextMenu, &menu), com::S_OK);
    EXPECT_EQ(unknown, init);
    EXPECT_EQ(menu, static_cast<com::IContextMenu*>(&handler.object()));
    EXPECT_EQ(handler->QueryInterface(com::IID_IClassFactory, &factory), com::E_NOINTERFACE);
    EXPECT_EQ(factory, nullptr);
    EXPECT_EQ(handler->QueryInterface(com::IID_IUnknown, nullptr), com::E_POINTER);
    // Each successful QueryInterface added one reference on top of the Handler's own, so releases
    // count down 3, 2, 1.
    EXPECT_EQ(static_cast<com::IContextMenu*>(menu)->Release(), 3u);
    EXPECT_EQ(static_cast<com::IShellExtInit*>(init)->Release(), 2u);
    EXPECT_EQ(static_cast<com::IShellExtInit*>(unknown)->Release(), 1u);
}

// The road of the lock command: a temporary folder with a blank, the list's bytes, and Kestrum's parse.
TEST_F(ContextMenuTest, LockCommandHandsTheSelectionToKestrum) {
    // A runtime folder whose name has a blank, with mode 0700 only, makes the list's path need
    // quoting when it is passed on.
    const fs::path runtime = user.root() / "run time";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    user.setEnv("XDG_RUNTIME_DIR", runtime.string());

    Handler handler;
    const Paths selection{u"/h/a b.txt", u"/h/\u65e5\u672c", u"/h/c"};
    // The name holding a line break cannot travel in a line-based list and is dropped; the other
    // three keep their order.
    ASSERT_EQ(handler.Initialize({selection[0], u"/h/line\nbreak", selection[1], selection[2]}), com::S_OK);
    EXPECT_EQ(handler.Invoke(com::VerbFromOffset(0)), com::S_OK);
    // Invoking the command frees the selection.
    EXPECT_TRUE(handler->selection().empty());

    // The fake program records its arguments: the command, "/file", and the path of the temporary
    // list.
    const auto argv = test::WaitForFakeKestrum(kestrumFolder());
    ASSERT_EQ(argv.size(), 3u);
    EXPECT_EQ(argv[0], "/encrypt");
    EXPECT_EQ(argv[1], "/file");
    const fs::path list = argv[2];
    EXPECT_EQ(list.parent_path(), test::TempListFolder());
    EXPECT_TRUE(list.filename().string().starts_with("PRM"));
    // The list is UTF-16, each path in double quotes and ended by CR LF.
    EXPECT_EQ(test::ReadFileBytes(kestrumFolder() / "list.copy"),
              test::Utf16Bytes(u"\"/h/a b.txt\"\r\n\"/h/\u65e5\u672c\"\r\n\"/h/c\"\r\n"));

    // What Kestrum makes of the same arguments and the same list, also as one line of text.
    std::vector<std::u16string> arguments;
    for (const auto& argument : argv) {
        arguments.push_back(platform::FromUtf8(argument));
    }
    // The same call as one line of text, with the program path quoted, checks that the tokenizer
    // keeps the list path whole despite its blank.
    const std::u16string text = u"\"" + platform::FromUtf8((kestrumFolder() / "kestrum").string()) +
                                u"\" /encrypt /file \"" + arguments[2] + u"\"";
    for (const bool asText : {false, true}) {
        // The list is written back on each round because parsing it deletes it, as checked at the
        // end of the loop.
        test::WriteFileBytes(list, test::ReadFileBytes(kestrumFolder() / "list.copy"));
        app::CKestrumCommandLineInfo info;
        if (asText) {
            app::TokenizeCommandLine(info, text);
            // The tokenized program path ends up first in pathList and is dropped before the
            // comparison.
            info.pathList.erase(info.pathList.begin());
        } else {
            app::ParseArguments(info, arguments);
        }
        EXPECT_EQ(info.command, app::kCommandEncrypt);
        EXPECT_EQ(info.pathList, selection);
        EXPECT_FALSE(fs::exists(list));
    }
}

TEST_F(ContextMenuTest, CommandsThatStartNothingLeaveNoList) {
    const struct {
        const char* name;
        const char* verb;
        bool freesSelection;
        std::u16string exePath;
    } cases[] = {
        {"VerbAsText", "KstLock", false, u"keep"},
        {"OtherOffset", com::VerbFromOffset(1), true, u"keep"},
        {"NoExePath", com::VerbFromOffset(0), true, u""},
        {"NoKestrumThere", com::VerbFromOffset(0), true, u"/nonexistent/folder"},
    };
    for (const auto& c : cases) {
        // "keep" leaves the profile's exePath as it stands; a write stays for the later cases, so
        // the cases run in this order.
        if (c.exePath != u"keep") {
            EXPECT_TRUE(platform::WriteProfileString(u"Default", u"exePath", c.exePath));
        }
        Handler handler;
        handler.Initialize({u"/h/a"});
        // A verb given as text or an offset other than 0 is refused, as is a start with no usable
        // exePath; the first case alone keeps the selection.
        EXPECT_EQ(handler.Invoke(c.verb), com::E_INVALIDARG) << c.name;
        EXPECT_EQ(handler->selection().empty(), c.freesSelection) << c.name;
        EXPECT_TRUE(test::TempFolderEntries().empty()) << c.name;
    }
    // No argv.txt means the fake program never started.
    EXPECT_FALSE(fs::exists(kestrumFolder() / "argv.txt"));
    Handler handler;
    // A null info structure is refused.
    EXPECT_EQ(handler->InvokeCommand(nullptr), com::E_INVALIDARG);
}

TEST_F(ContextMenuTest, SelectionOfOnlyUntravellableNamesStartsNothing) {
    Handler handler;
    // Both names contain CR or LF, so no path can travel, nothing starts and no list is left
    // behind.
    handler.Initialize({u"/h/a\rb", u"/h/c\nd"});
    EXPECT_EQ(handler.Invoke(com::VerbFromOffset(0)), com::E_INVALIDARG);
    EXPECT_TRUE(test::TempFolderEntries().empty());
}

} // namespace
} // namespace kestrum::shellext
