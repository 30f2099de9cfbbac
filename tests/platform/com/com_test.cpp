// The COM-shaped layer: GUID text, the drop-files form and its data object, and the recording menu.
#include <gtest/gtest.h>

#include "platform/com/drop_files.h"
#include "platform/com/guid.h"
#include "platform/com/popup_menu.h"

namespace kestrum::platform::com {
namespace {

// A sample GUID with a known text form, used by both the text and the parse checks.
constexpr GUID kSample{0x3F7D2A91, 0x6C4B, 0x4E85, {0xA1, 0xD3, 0x0B, 0x9E, 0x5C, 0x7F, 0x28, 0x46}};

// GuidText writes uppercase hex in the braced 8-4-4-4-12 form, for a well-known interface ID as
// well; ParseGuid accepts lowercase and gives back the same value.
TEST(GuidTest, TextIsBracedCapitalHexAndParsesBack) {
    EXPECT_EQ(GuidText(kSample), u"{3F7D2A91-6C4B-4E85-A1D3-0B9E5C7F2846}");
    EXPECT_EQ(GuidText(IID_IShellExtInit), u"{000214E8-0000-0000-C000-000000000046}");
    GUID parsed;
    ASSERT_TRUE(ParseGuid(u"{3f7d2a91-6c4b-4e85-a1d3-0b9e5c7f2846}", parsed));
    EXPECT_EQ(parsed, kSample);
}

// The cases are: no braces, one digit short, one digit too many, a wrong separator, a non-hex
// digit, a dash moved, and empty. Starting out at IID_IUnknown shows that a refused text leaves
// the output unchanged.
TEST(GuidTest, RefusesEveryOtherText) {
    const char16_t* bad[] = {
        u"3F7D2A91-6C4B-4E85-A1D3-0B9E5C7F2846",
        u"{3F7D2A91-6C4B-4E85-A1D3-0B9E5C7F284}",
        u"{3F7D2A91-6C4B-4E85-A1D3-0B9E5C7F28460}",
        u"{3F7D2A91+6C4B-4E85-A1D3-0B9E5C7F2846}",
        u"{3F7D2A9G-6C4B-4E85-A1D3-0B9E5C7F2846}",
        u"{3F7D2A91-6C4B-4E85-A1D30B9E5C7F2846-}",
        u"",
    };
    for (const char16_t* text : bad) {
        GUID out = IID_IUnknown;
        EXPECT_FALSE(ParseGuid(text, out));
        EXPECT_EQ(out, IID_IUnknown);
    }
}

// kDragQueryCount asks for the number of files, and a null buffer asks for a name's length without
// its terminator. A short buffer gets as many characters as fit with room kept for the terminator,
// and that count is returned. An index past the end, a zero-size buffer and a null list all give
// 0.
TEST(DropFilesTest, CountLengthAndFetchWithinTheBuffer) {
    DropFileList list({u"/a/first", u"/b"});
    EXPECT_EQ(DragQueryFileW(&list, kDragQueryCount, nullptr, 0), 2u);
    EXPECT_EQ(DragQueryFileW(&list, 0, nullptr, 0), 8u);
    char16_t buffer[9];
    EXPECT_EQ(DragQueryFileW(&list, 0, buffer, 9), 8u);
    EXPECT_EQ(std::u16string(buffer), u"/a/first");
    char16_t shortBuffer[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(DragQueryFileW(&list, 0, shortBuffer, 4), 3u);
    EXPECT_EQ(std::u16string(shortBuffer), u"/a/");
    EXPECT_EQ(DragQueryFileW(&list, 2, buffer, 9), 0u);
    EXPECT_EQ(DragQueryFileW(&list, 1, buffer, 0), 0u);
    EXPECT_EQ(DragQueryFileW(nullptr, kDragQueryCount, nullptr, 0), 0u);
}

// The object answers only IUnknown and the drop-files format: another interface gives
// E_NOINTERFACE and a null out pointer. QueryInterface added a reference, so two Release calls
// bring the count down, returning 1 and then 0.
TEST(DropFilesTest, DataObjectGivesOnlyTheDropFormAndLivesByItsReferences) {
    IDataObject* data = CreatePathDataObject({u"/a", u"/b c"});
    void* again = nullptr;
    ASSERT_EQ(data->QueryInterface(IID_IUnknown, &again), S_OK);
    EXPECT_EQ(again, static_cast<void*>(data));
    EXPECT_EQ(data->QueryInterface(IID_IContextMenu, &again), E_NOINTERFACE);
    EXPECT_EQ(again, nullptr);

    // Same medium type, but a format other than CF_HDROP, which is refused with DV_E_FORMATETC.
    FORMATETC text{1, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium;
    EXPECT_EQ(data->GetData(&text, &medium), DV_E_FORMATETC);
    FORMATETC drop{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    ASSERT_EQ(data->GetData(&drop, &medium), S_OK);
    EXPECT_EQ(DragQueryFileW(medium.hGlobal, kDragQueryCount, nullptr, 0), 2u);
    ReleaseStgMedium(&medium);
    // ReleaseStgMedium also clears the medium's handle.
    EXPECT_EQ(medium.hGlobal, nullptr);

    EXPECT_EQ(data->Release(), 1u);
    EXPECT_EQ(data->Release(), 0u);
}

// A position past the end appends, as position 7 does in a one-item menu. An insert without
// MF_BYPOSITION, or a string item with no text, is refused and leaves the menu as it was, and a
// separator's text reads back as empty.
TEST(PopupMenuTest, InsertsByPositionAndAppendsPastTheEnd) {
    PopupMenu menu;
    ASSERT_TRUE(InsertMenuW(&menu, 0, MF_BYPOSITION | MF_STRING, 10, u"Open"));
    ASSERT_TRUE(InsertMenuW(&menu, 7, MF_BYPOSITION | MF_STRING, 11, u"Last"));
    ASSERT_TRUE(InsertMenuW(&menu, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
    EXPECT_FALSE(InsertMenuW(&menu, 0, MF_STRING, 12, u"By command"));
    EXPECT_FALSE(InsertMenuW(&menu, 0, MF_BYPOSITION | MF_STRING, 12, nullptr));
    const std::vector<MenuItem> expected{{false, 10, u"Open"}, {true, 0, u""}, {false, 11, u"Last"}};
    EXPECT_EQ(menu.items(), expected);
}

} // namespace
} // namespace kestrum::platform::com
