// The status window's list views and drop-down lists on real controls under
// Wine: rows addressed by key (the upper of two with one key; a missing key
// changes nothing), columns as wide as their content, icons from bitmaps
// with a transparent colour, and entries carrying values.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "Dialog.h"
#include "ListCtrlEx.h"

namespace {

const UINT kHeaders[] = {600, 601};
const UINT kRows[] = {602, 603, 604};
const UINT kIcons[] = {700, 701};

class ListControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        winui::InitCommonControls();
        m_hParent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                      ::GetModuleHandleW(nullptr), nullptr);
        HWND hList = ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 380, 200,
                                       m_hParent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        HWND hCombo = ::CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 210,
                                        200, 100, m_hParent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(m_hParent && hList && hCombo);
        m_list.Attach(hList);
        m_combo.Attach(hCombo);
    }
    void TearDown() override { ::DestroyWindow(m_hParent); }

    int ColumnWidth(int a_nColumn) const
    {
        return static_cast<int>(m_list.SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(a_nColumn)));
    }
    int TextWidth(const wchar_t* a_psz) const
    {
        return static_cast<int>(m_list.SendMessage(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(a_psz)));
    }

    HWND m_hParent = nullptr;
    CListCtrlEx m_list;
    CComboBoxData m_combo;
};

TEST_F(ListControls, RowsAreAddressedByKey)
{
    ASSERT_TRUE(m_list.SetColumns(kHeaders, 2));
    EXPECT_EQ(m_list.GetColumnCount(), 2);
    ASSERT_TRUE(m_list.SetRows(kRows, 3));
    EXPECT_EQ(m_list.GetItemText(2, 0), L"Manual feed slot");
    EXPECT_EQ(m_list.FindKey(1), 1);
    EXPECT_EQ(m_list.FindKey(7), -1);
    EXPECT_TRUE(m_list.SetTextByKey(1, 1, L"empty"));
    EXPECT_EQ(m_list.GetItemText(1, 1), L"empty");
    // A key no row carries changes nothing.
    EXPECT_FALSE(m_list.SetTextByKey(7, 1, L"nowhere"));
    for (int r = 0; r < 3; ++r)
        EXPECT_NE(m_list.GetItemText(r, 1), L"nowhere");
    // Two rows with one key: the upper one is addressed, then the other.
    ASSERT_EQ(m_list.InsertRow(0, L"Top", -1, 2), 0);
    EXPECT_EQ(m_list.FindKey(2), 0);
    EXPECT_TRUE(m_list.DeleteByKey(2));
    EXPECT_EQ(m_list.GetItemText(0, 0), L"Tray 1");
    EXPECT_EQ(m_list.FindKey(2), 2);
    EXPECT_FALSE(m_list.DeleteByKey(7));
    EXPECT_TRUE(m_list.DeleteColumn(1));
    EXPECT_EQ(m_list.GetColumnCount(), 1);
}

TEST_F(ListControls, ColumnsAreAsWideAsTheirContent)
{
    ASSERT_TRUE(m_list.SetColumns(kHeaders, 2));
    // Empty: each column its header's width plus 20.
    m_list.AutoSize();
    EXPECT_EQ(ColumnWidth(0), TextWidth(L"Name") + 20);
    EXPECT_EQ(ColumnWidth(1), TextWidth(L"A rather long second header") + 20);
    // With rows and icons: the widest text, in column 0 with the icon.
    ASSERT_TRUE(m_list.SetImages(kIcons, 2, RGB(255, 0, 255)));
    ASSERT_TRUE(m_list.SetRows(kRows, 3));
    m_list.SetTextByKey(0, 1, L"x");
    m_list.AutoSize();
    EXPECT_EQ(ColumnWidth(0), TextWidth(L"Manual feed slot") + 16 + 20);
    EXPECT_EQ(ColumnWidth(1), TextWidth(L"A rather long second header") + 20);
}

TEST_F(ListControls, IconsComeFromBitmapsWithATransparentColour)
{
    ASSERT_TRUE(m_list.SetImages(kIcons, 2, RGB(255, 0, 255)));
    auto hImages = reinterpret_cast<HIMAGELIST>(m_list.SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL));
    ASSERT_TRUE(hImages);
    EXPECT_EQ(::ImageList_GetImageCount(hImages), 2);
    int cx = 0, cy = 0;
    ASSERT_TRUE(::ImageList_GetIconSize(hImages, &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    // Drawn on white, the key colour lets the white through; the square
    // inside is the icon's own colour.
    HDC hScreen = ::GetDC(nullptr);
    HDC hdc = ::CreateCompatibleDC(hScreen);
    HBITMAP hCanvas = ::CreateCompatibleBitmap(hScreen, 16, 16);
    ::ReleaseDC(nullptr, hScreen);
    HGDIOBJ old = ::SelectObject(hdc, hCanvas);
    RECT rc{0, 0, 16, 16};
    ::FillRect(hdc, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(::ImageList_Draw(hImages, 1, hdc, 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ(::GetPixel(hdc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(::GetPixel(hdc, 8, 8), RGB(0, 160, 0));
    ::SelectObject(hdc, old);
    ::DeleteObject(hCanvas);
    ::DeleteDC(hdc);
    EXPECT_EQ(m_list.InsertRow(0, L"With icon", 1, 5), 0);
}

TEST_F(ListControls, EntriesCarryValues)
{
    std::int32_t n = -1;
    EXPECT_FALSE(m_combo.GetSelectedData(n));
    EXPECT_EQ(m_combo.AddItem(L"Off", 0), 0);
    EXPECT_EQ(m_combo.AddItem(L"30 min", 30), 1);
    EXPECT_EQ(m_combo.AddItem(L"Half an hour", 30), 2);
    ASSERT_TRUE(m_combo.SelectByData(30));
    EXPECT_EQ(m_combo.SendMessage(CB_GETCURSEL), 1);  // the first entry with the value
    EXPECT_FALSE(m_combo.SelectByData(99));
    EXPECT_EQ(m_combo.SendMessage(CB_GETCURSEL), 1);  // unchanged
    ASSERT_TRUE(m_combo.GetSelectedData(n));
    EXPECT_EQ(n, 30);
}

} // namespace
