// The tables of the status window: report-style list views whose rows are
// addressed by a key kept in the row (its item data), not by position, and
// whose columns are as wide as their content; and drop-down lists whose
// entries carry a value. Both are references to controls of a dialog
// (bound in DoDataExchange); the list owns the image list it makes.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <string>

#include "Window.h"

class CListCtrlEx : public winui::Window {
public:
    CListCtrlEx() = default;
    ~CListCtrlEx() override;
    CListCtrlEx(const CListCtrlEx&) = delete;
    CListCtrlEx& operator=(const CListCtrlEx&) = delete;

    // Columns 0 to a_nCount-1, left-aligned, headers from the string table.
    bool SetColumns(const UINT* a_pnIds, int a_nCount);
    // a_nCount rows, row i with its first column from string a_pnIds[i] and
    // key i.
    bool SetRows(const UINT* a_pnIds, int a_nCount);
    // A masked image list of the bitmaps (the size of the first; a_crMask is
    // their transparent colour), as the rows' small icons.
    bool SetImages(const UINT* a_pnIds, int a_nCount, COLORREF a_crMask);
    // Inserts a row at a_nIndex with its first column, image (-1: none) and
    // key; the row's index, or -1.
    int InsertRow(int a_nIndex, const std::wstring& a_strText, int a_nImage, std::int32_t a_nKey);

    // The first row from the top whose key is a_nKey; -1 when none.
    int FindKey(std::int32_t a_nKey) const;
    // Sets a column's text in the row of a_nKey; nothing without such a row.
    bool SetTextByKey(std::int32_t a_nKey, int a_nColumn, const std::wstring& a_strText);
    bool DeleteByKey(std::int32_t a_nKey);
    bool DeleteColumn(int a_nColumn);
    // Each column as wide as its header or its widest text (column 0 with
    // the image), plus 20 pixels.
    void AutoSize();

    int GetColumnCount() const { return m_nColumns; }
    std::wstring GetItemText(int a_nRow, int a_nColumn) const;

private:
    int m_nColumns = 0;
    HIMAGELIST m_hImages = nullptr;
    int m_nImageWidth = 0;
};

class CComboBoxData : public winui::Window {
public:
    // Appends an entry with its value; its index, or -1.
    int AddItem(const std::wstring& a_strText, std::int32_t a_nValue);
    // Selects the first entry carrying a_nValue; false (selection as it
    // was) when none does.
    bool SelectByData(std::int32_t a_nValue);
    // The selected entry's value; false when nothing is selected.
    bool GetSelectedData(std::int32_t& a_nValue) const;
};
