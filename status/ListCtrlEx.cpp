/*
 * Wraps a list-view control and a combo box with helpers that take their texts from resource ids.
 * List rows carry an integer key in their item data, so callers address rows by key through
 * FindKey rather than by position; SetRows keys each row with its index. The list may own a small
 * image list, freed on replacement and in the destructor, whose width AutoSize adds to the first
 * column. The combo keeps an integer per entry, used to select and read back by value.
 */
#include "ListCtrlEx.h"

#include <algorithm>

#include "Application.h"
#include "Gdi.h"

namespace {

// Space beside a column's widest text.
constexpr int kColumnMargin = 20;

} // namespace

CListCtrlEx::~CListCtrlEx()
{
    // The image list is owned here, not by the control, as set up in SetImages.
    if (m_hImages)
        ::ImageList_Destroy(m_hImages);
}

bool CListCtrlEx::SetColumns(const UINT* a_pnIds, int a_nCount)
{
    for (int i = 0; i < a_nCount; ++i) {
        std::wstring text = winui::LoadResString(a_pnIds[i]);
        LVCOLUMNW col{};
        col.mask = LVCF_FMT | LVCF_TEXT | LVCF_SUBITEM;
        col.fmt = LVCFMT_LEFT;
        col.pszText = text.data();
        col.iSubItem = i;
        // On failure, false is returned at once and m_nColumns keeps its old count, which AutoSize
        // uses.
        if (SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col)) < 0)
            return false;
    }
    m_nColumns = a_nCount;
    return true;
}

bool CListCtrlEx::SetRows(const UINT* a_pnIds, int a_nCount)
{
    // Reserves space for the rows before they are inserted one by one.
    SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(a_nCount));
    for (int i = 0; i < a_nCount; ++i) {
        // Row i gets key i, so SetTextByKey(i, ...) reaches the row of the i-th resource id.
        if (InsertRow(i, winui::LoadResString(a_pnIds[i]), -1, i) < 0)
            return false;
    }
    return true;
}

bool CListCtrlEx::SetImages(const UINT* a_pnIds, int a_nCount, COLORREF a_crMask)
{
    if (a_nCount <= 0)
        return false;
    BITMAP bm{};
    {
        // The first bitmap gives the image size for the whole list; it is freed at the end of this
        // block.
        winui::Bitmap first(static_cast<HBITMAP>(
            ::LoadImageW(winui::ResourceModule(), MAKEINTRESOURCEW(a_pnIds[0]), IMAGE_BITMAP, 0, 0, 0)));
        if (!first || !::GetObjectW(first.get(), sizeof bm, &bm))
            return false;
    }
    HIMAGELIST hImages = ::ImageList_Create(bm.bmWidth, bm.bmHeight, ILC_COLOR24 | ILC_MASK, a_nCount, 1);
    if (!hImages)
        return false;
    for (int i = 0; i < a_nCount; ++i) {
        winui::Bitmap bitmap(static_cast<HBITMAP>(
            ::LoadImageW(winui::ResourceModule(), MAKEINTRESOURCEW(a_pnIds[i]), IMAGE_BITMAP, 0, 0, 0)));
        // Any bitmap that fails to load or add destroys the new list and leaves the old one in
        // use.
        if (!bitmap || ::ImageList_AddMasked(hImages, bitmap.get(), a_crMask) < 0) {
            ::ImageList_Destroy(hImages);
            return false;
        }
    }
    // The list is this object's: the control must not free it as well.
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, ::GetWindowLongPtrW(m_hWnd, GWL_STYLE) | LVS_SHAREIMAGELISTS);
    SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(hImages));
    // The old list is destroyed only after the control has switched to the new one.
    if (m_hImages)
        ::ImageList_Destroy(m_hImages);
    m_hImages = hImages;
    // AutoSize adds this width to texts of the first column.
    m_nImageWidth = bm.bmWidth;
    return true;
}

int CListCtrlEx::InsertRow(int a_nIndex, const std::wstring& a_strText, int a_nImage, std::int32_t a_nKey)
{
    // Copied because the item structure needs a writable buffer.
    std::wstring text = a_strText;
    LVITEMW item{};
    // A negative image index inserts the row without an image.
    item.mask = LVIF_TEXT | LVIF_PARAM | (a_nImage >= 0 ? LVIF_IMAGE : 0);
    item.iItem = a_nIndex;
    item.pszText = text.data();
    item.iImage = a_nImage;
    item.lParam = static_cast<LPARAM>(a_nKey);
    return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

int CListCtrlEx::FindKey(std::int32_t a_nKey) const
{
    const int nCount = static_cast<int>(SendMessage(LVM_GETITEMCOUNT));
    // A linear scan that returns the first row with the key, or -1; with duplicate keys only the
    // first is reached.
    for (int i = 0; i < nCount; ++i) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        if (SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) &&
            static_cast<std::int32_t>(item.lParam) == a_nKey)
            return i;
    }
    return -1;
}

bool CListCtrlEx::SetTextByKey(std::int32_t a_nKey, int a_nColumn, const std::wstring& a_strText)
{
    const int nRow = FindKey(a_nKey);
    // A missing key changes nothing and returns false.
    if (nRow < 0)
        return false;
    std::wstring text = a_strText;
    LVITEMW item{};
    item.iSubItem = a_nColumn;
    item.pszText = text.data();
    return SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(nRow), reinterpret_cast<LPARAM>(&item)) != 0;
}

bool CListCtrlEx::DeleteByKey(std::int32_t a_nKey)
{
    const int nRow = FindKey(a_nKey);
    return nRow >= 0 && SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(nRow)) != 0;
}

bool CListCtrlEx::DeleteColumn(int a_nColumn)
{
    if (!SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(a_nColumn)))
        return false;
    // The column count never falls below zero.
    if (m_nColumns > 0)
        --m_nColumns;
    return true;
}

std::wstring CListCtrlEx::GetItemText(int a_nRow, int a_nColumn) const
{
    wchar_t text[512] = {};
    LVITEMW item{};
    item.iSubItem = a_nColumn;
    item.pszText = text;
    // Texts longer than the buffer come back truncated.
    item.cchTextMax = 512;
    SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(a_nRow), reinterpret_cast<LPARAM>(&item));
    return text;
}

void CListCtrlEx::AutoSize()
{
    const int nRows = static_cast<int>(SendMessage(LVM_GETITEMCOUNT));
    auto width = [this](const std::wstring& a_str) {
        return static_cast<int>(SendMessage(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(a_str.c_str())));
    };
    for (int c = 0; c < m_nColumns; ++c) {
        wchar_t header[256] = {};
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT;
        col.pszText = header;
        col.cchTextMax = 256;
        SendMessage(LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
        // The header sets the least width; empty cells are skipped.
        int nWidest = width(header);
        for (int r = 0; r < nRows; ++r) {
            const std::wstring text = GetItemText(r, c);
            if (text.empty())
                continue;
            // Example: a 40-pixel header and a widest first-column text of 100 pixels with
            // 16-pixel images give 116, then 136 with the margin.
            nWidest = std::max(nWidest, width(text) + (c == 0 ? m_nImageWidth : 0));
        }
        SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c), MAKELPARAM(nWidest + kColumnMargin, 0));
    }
}

int CComboBoxData::AddItem(const std::wstring& a_strText, std::int32_t a_nValue)
{
    const LRESULT nIndex = SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(a_strText.c_str()));
    // A failed add returns -1 and sets no item data.
    if (nIndex < 0)
        return -1;
    SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(a_nValue));
    return static_cast<int>(nIndex);
}

bool CComboBoxData::SelectByData(std::int32_t a_nValue)
{
    const int nCount = static_cast<int>(SendMessage(CB_GETCOUNT));
    for (int i = 0; i < nCount; ++i) {
        // The first entry whose data matches is selected; true only when the control confirms that
        // index.
        if (static_cast<std::int32_t>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(i))) == a_nValue)
            return SendMessage(CB_SETCURSEL, static_cast<WPARAM>(i)) == i;
    }
    return false;
}

bool CComboBoxData::GetSelectedData(std::int32_t& a_nValue) const
{
    const LRESULT nIndex = SendMessage(CB_GETCURSEL);
    // Nothing selected returns false and leaves a_nValue as it was.
    if (nIndex < 0)
        return false;
    a_nValue = static_cast<std::int32_t>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
    return true;
}
