/*
 * Describes the windows of another process as text and reads its controls. DumpWindowTree walks a
 * top-level window depth-first, writing one line per window with handle, class, id, text, state
 * and position. When the top window is a dialog it also gives dialog units, and list views, tabs,
 * list boxes and combo boxes list their contents below their line. Messages whose arguments carry
 * pointers go through CRemoteBuffer: a structure is written into memory allocated in the target
 * process, the message is sent with that address, and the result is read back. The rest finds a
 * process's top-level window, raises it and saves its screen area as a bitmap.
 */
#include "WinDump.h"

#include "DialogUnits.h"

#include <commctrl.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace windump {

namespace {

// Class names longer than 127 characters are cut.
std::wstring ClassOf(HWND a_hWnd)
{
    wchar_t cls[128] = {};
    ::GetClassNameW(a_hWnd, cls, 128);
    return cls;
}

// Compared without regard to case.
bool IsClass(HWND a_hWnd, const wchar_t* a_pszClass)
{
    return ::lstrcmpiW(ClassOf(a_hWnd).c_str(), a_pszClass) == 0;
}

// WM_GETTEXT is marshalled across processes by the system.
std::wstring TextOf(HWND a_hWnd)
{
    // Up to 1023 characters. After 5 s, or with a hung window, the zeroed buffer gives empty text.
    wchar_t text[1024] = {};
    ::SendMessageTimeoutW(a_hWnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_BLOCK | SMTO_ABORTIFHUNG,
                          5000, nullptr);
    // A picture static made from a template keeps the picture's resource
    // number as its text: 0xFFFF and the number.
    if (text[0] == 0xFFFF)
        return L"#" + std::to_wstring(static_cast<unsigned>(text[1]));
    return text;
}

std::string Quote(const std::wstring& a_str)
{
    // Converted to UTF-8, then CR, LF, quote and backslash are escaped so each value stays on one
    // line: a"b becomes "a\"b".
    std::string out = "\"";
    for (char ch : Narrow(a_str)) {
        if (ch == '\r')
            out += "\\r";
        else if (ch == '\n')
            out += "\\n";
        else if (ch == '"' || ch == '\\')
            out += std::string("\\") + ch;
        else
            out += ch;
    }
    return out + "\"";
}

std::string Format(const char* a_pszFormat, ...)
{
    // printf-style into 512 bytes; longer output is cut.
    char line[512];
    va_list args;
    va_start(args, a_pszFormat);
    std::vsnprintf(line, sizeof line, a_pszFormat, args);
    va_end(args);
    return line;
}

// Memory in the process of a window, for requests that carry pointers.
class CRemoteBuffer {
public:
    // Opens the window's process and commits a_n bytes there. IsValid is false if either step
    // fails, and the destructor frees whatever was obtained.
    CRemoteBuffer(HWND a_hWnd, SIZE_T a_n) : m_n(a_n)
    {
        DWORD dwPid = 0;
        ::GetWindowThreadProcessId(a_hWnd, &dwPid);
        m_hProcess = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, dwPid);
        if (m_hProcess)
            m_pv = ::VirtualAllocEx(m_hProcess, nullptr, a_n, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    ~CRemoteBuffer()
    {
        if (m_pv)
            ::VirtualFreeEx(m_hProcess, m_pv, 0, MEM_RELEASE);
        if (m_hProcess)
            ::CloseHandle(m_hProcess);
    }
    CRemoteBuffer(const CRemoteBuffer&) = delete;
    CRemoteBuffer& operator=(const CRemoteBuffer&) = delete;

    bool IsValid() const { return m_pv != nullptr; }
    char* Address() const { return static_cast<char*>(m_pv); }
    bool Write(SIZE_T a_nOffset, const void* a_pv, SIZE_T a_n)
    {
        // A range past the allocated size is refused before the other process is touched: with 100
        // bytes, offset 90 and length 20 fails.
        return a_nOffset + a_n <= m_n && ::WriteProcessMemory(m_hProcess, Address() + a_nOffset, a_pv, a_n, nullptr);
    }
    bool Read(SIZE_T a_nOffset, void* a_pv, SIZE_T a_n) const
    {
        return a_nOffset + a_n <= m_n && ::ReadProcessMemory(m_hProcess, Address() + a_nOffset, a_pv, a_n, nullptr);
    }

private:
    HANDLE m_hProcess = nullptr;
    void* m_pv = nullptr;
    SIZE_T m_n;
};

// Capacity in wide characters of the remote text area. Every user places that area right after the
// structure, at offset sizeof of the item structure.
constexpr int kTextChars = 512;

// One list-view item's text (and item data and image) through the target's
// memory.
bool ListViewItem(HWND a_hList, CRemoteBuffer& a_buf, int a_nRow, int a_nColumn, std::wstring& a_strText,
                  LPARAM* a_plParam, int* a_pnImage)
{
    LVITEMW item{};
    // Item data and image are asked for only when the caller gives somewhere to put them.
    item.mask = LVIF_TEXT | (a_plParam ? LVIF_PARAM : 0) | (a_pnImage ? LVIF_IMAGE : 0);
    item.iItem = a_nRow;
    item.iSubItem = a_nColumn;
    // pszText points into the same remote buffer, so the control writes the text where Read can
    // fetch it.
    item.pszText = reinterpret_cast<LPWSTR>(a_buf.Address() + sizeof(LVITEMW));
    item.cchTextMax = kTextChars;
    if (!a_buf.Write(0, &item, sizeof item))
        return false;
    ::SendMessageW(a_hList, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(a_buf.Address()));
    wchar_t text[kTextChars] = {};
    // The structure is read back for lParam and iImage.
    if (!a_buf.Read(0, &item, sizeof item) || !a_buf.Read(sizeof(LVITEMW), text, sizeof text))
        return false;
    // Forces a terminator, so a text that fills all 512 characters still ends.
    text[kTextChars - 1] = 0;
    a_strText = text;
    if (a_plParam)
        *a_plParam = item.lParam;
    if (a_pnImage)
        *a_pnImage = item.iImage;
    return true;
}

// Writes a columns line, then one line per row, e.g. "  row 0 [data=5] selected: "a" | "b"".
void DumpListView(HWND a_hList, const std::string& a_indent, std::string& a_out)
{
    const CListViewContent content = ReadListView(a_hList);
    if (!content.bReadable) {
        a_out += a_indent + "  (list view not readable)\n";
        return;
    }
    std::string columns = a_indent + "  columns:";
    for (std::size_t c = 0; c < content.columns.size(); ++c)
        columns += (c ? " | " : " ") + Quote(content.columns[c]);
    a_out += columns + "\n";
    for (std::size_t r = 0; r < content.rows.size(); ++r) {
        const CListViewRow& row = content.rows[r];
        std::string line = a_indent + Format("  row %zu [data=%lld]%s:", r, static_cast<long long>(row.lParam),
                                             row.bSelected ? " selected" : "");
        for (std::size_t c = 0; c < row.texts.size(); ++c)
            line += (c ? " | " : " ") + Quote(row.texts[c]);
        a_out += line + "\n";
    }
}

void DumpTabs(HWND a_hTab, const std::string& a_indent, std::string& a_out)
{
    // TCITEMW at offset 0, its text right after.
    CRemoteBuffer buf(a_hTab, sizeof(TCITEMW) + kTextChars * sizeof(wchar_t));
    if (!buf.IsValid())
        return;
    const int nTabs = static_cast<int>(::SendMessageW(a_hTab, TCM_GETITEMCOUNT, 0, 0));
    const int nSelected = static_cast<int>(::SendMessageW(a_hTab, TCM_GETCURSEL, 0, 0));
    std::string line = a_indent + "  tabs:";
    for (int t = 0; t < nTabs; ++t) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = reinterpret_cast<LPWSTR>(buf.Address() + sizeof(TCITEMW));
        item.cchTextMax = kTextChars;
        wchar_t text[kTextChars] = {};
        // A tab whose text cannot be read is left out of the line. The selected tab is marked with
        // "*".
        if (buf.Write(0, &item, sizeof item) &&
            ::SendMessageW(a_hTab, TCM_GETITEMW, static_cast<WPARAM>(t), reinterpret_cast<LPARAM>(buf.Address())) &&
            buf.Read(sizeof(TCITEMW), text, sizeof text)) {
            text[kTextChars - 1] = 0;
            line += (t ? " | " : " ") + Quote(text) + (t == nSelected ? "*" : "");
        }
    }
    a_out += line + "\n";
}

// LB_GETTEXT and CB_GETLBTEXT are marshalled across processes for strings.
void DumpItems(HWND a_hWnd, bool a_bCombo, const std::string& a_indent, std::string& a_out)
{
    // List box and combo box share the code and differ only in their message set.
    const UINT getCount = a_bCombo ? CB_GETCOUNT : LB_GETCOUNT;
    const UINT getLen = a_bCombo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
    const UINT getText = a_bCombo ? CB_GETLBTEXT : LB_GETTEXT;
    const UINT getData = a_bCombo ? CB_GETITEMDATA : LB_GETITEMDATA;
    const int nItems = static_cast<int>(::SendMessageW(a_hWnd, getCount, 0, 0));
    const int nSelected = static_cast<int>(::SendMessageW(a_hWnd, a_bCombo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
    for (int i = 0; i < nItems; ++i) {
        const LRESULT nLen = ::SendMessageW(a_hWnd, getLen, static_cast<WPARAM>(i), 0);
        std::wstring text;
        // Only lengths from 1 to 4095 fetch text; an error (negative) or empty item gives "". Item
        // data is asked for either way.
        if (nLen > 0 && nLen < 4096) {
            std::vector<wchar_t> buffer(static_cast<std::size_t>(nLen) + 1);
            ::SendMessageW(a_hWnd, getText, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer.data()));
            text = buffer.data();
        }
        const LRESULT data = ::SendMessageW(a_hWnd, getData, static_cast<WPARAM>(i), 0);
        a_out += a_indent + Format("  item %d [data=%lld]%s: ", i, static_cast<long long>(data),
                                   i == nSelected ? " selected" : "") + Quote(text) + "\n";
    }
}

// State shared by the whole recursion of one dump.
struct CWalk {
    HWND hTop;
    // The top-level dialog's units; none for other windows.
    CBaseUnits base;
    std::string out;
};

void DumpOne(HWND a_hWnd, int a_nDepth, CWalk& a_walk)
{
    // Two spaces per level.
    const std::string indent(static_cast<std::size_t>(a_nDepth) * 2, ' ');
    const LONG_PTR style = ::GetWindowLongPtrW(a_hWnd, GWL_STYLE);
    RECT rc{};
    ::GetWindowRect(a_hWnd, &rc);
    std::string line = indent + Format("0x%08llX %s id=%d ", static_cast<unsigned long long>(
                                           reinterpret_cast<std::uintptr_t>(a_hWnd)),
                                       Narrow(ClassOf(a_hWnd)).c_str(),
                                       static_cast<int>(::GetDlgCtrlID(a_hWnd))) +
                       Quote(TextOf(a_hWnd)) + ((style & WS_VISIBLE) ? " visible" : " hidden") +
                       ((style & WS_DISABLED) ? " disabled" : " enabled");
    // The top window gets screen pixels; every other window gets pixels within the top window's
    // client area.
    if (a_hWnd == a_walk.hTop) {
        line += Format(" px=(%ld,%ld %ldx%ld)", rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    } else {
        // Within the top-level window's client area.
        POINT pt{rc.left, rc.top};
        ::ScreenToClient(a_walk.hTop, &pt);
        const long cx = rc.right - rc.left, cy = rc.bottom - rc.top;
        line += Format(" px=(%ld,%ld %ldx%ld)", pt.x, pt.y, cx, cy);
        if (a_walk.base.IsValid()) {
            const CBaseUnits& base = a_walk.base;
            // Pixels to dialog units: 150 px with base.cx 6 gives MulDiv(150, 4, 6) = 100.
            line += Format(" dlu=(%d,%d %dx%d)", ::MulDiv(pt.x, 4, base.cx), ::MulDiv(pt.y, 8, base.cy),
                           ::MulDiv(cx, 4, base.cx), ::MulDiv(cy, 8, base.cy));
        }
    }
    a_walk.out += line + "\n";
    // Controls with readable contents list them under their own line.
    if (IsClass(a_hWnd, WC_LISTVIEWW))
        DumpListView(a_hWnd, indent, a_walk.out);
    else if (IsClass(a_hWnd, WC_TABCONTROLW))
        DumpTabs(a_hWnd, indent, a_walk.out);
    else if (IsClass(a_hWnd, L"ListBox"))
        DumpItems(a_hWnd, false, indent, a_walk.out);
    else if (IsClass(a_hWnd, L"ComboBox"))
        DumpItems(a_hWnd, true, indent, a_walk.out);
    // Children in their z-order, each with its own children.
    for (HWND hChild = ::GetWindow(a_hWnd, GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        // A list view's header is shown in the columns line.
        if (IsClass(hChild, WC_HEADERW) && IsClass(a_hWnd, WC_LISTVIEWW))
            continue;
        DumpOne(hChild, a_nDepth + 1, a_walk);
    }
}

struct CFindTop {
    DWORD dwPid;
    HWND hFound;
};

// EnumWindows goes through top-level windows from the top of the z-order, so the first visible
// window of the process wins. FALSE stops the enumeration there.
BOOL CALLBACK FindTopProc(HWND a_hWnd, LPARAM a_lParam)
{
    auto* find = reinterpret_cast<CFindTop*>(a_lParam);
    DWORD dwPid = 0;
    ::GetWindowThreadProcessId(a_hWnd, &dwPid);
    if (dwPid != find->dwPid || !::IsWindowVisible(a_hWnd))
        return TRUE;
    find->hFound = a_hWnd;
    return FALSE;
}

} // namespace

// Two passes: the first asks for the UTF-8 length, the second converts. Empty input or a failed
// size query gives "".
std::string Narrow(const std::wstring& a_str)
{
    if (a_str.empty())
        return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, a_str.data(), static_cast<int>(a_str.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, a_str.data(), static_cast<int>(a_str.size()), out.data(), n, nullptr,
                              nullptr);
    return out;
}

// TCM_GETITEMRECT fills a RECT in the control's own process, which is then read back.
bool TabItemRect(HWND a_hTab, int a_nTab, RECT& a_rc)
{
    CRemoteBuffer buf(a_hTab, sizeof(RECT));
    RECT rc{};
    if (!buf.IsValid() ||
        !::SendMessageW(a_hTab, TCM_GETITEMRECT, static_cast<WPARAM>(a_nTab), reinterpret_cast<LPARAM>(buf.Address())) ||
        !buf.Read(0, &rc, sizeof rc))
        return false;
    a_rc = rc;
    return true;
}

CListViewContent ReadListView(HWND a_hList)
{
    CListViewContent content;
    // One buffer serves both columns and rows. The structure sits at offset 0 and the text at
    // sizeof(LVITEMW).
    CRemoteBuffer buf(a_hList, sizeof(LVITEMW) + kTextChars * sizeof(wchar_t) + sizeof(LVCOLUMNW));
    if (!buf.IsValid())
        return content;
    // Readable once the buffer exists, even if later messages fail.
    content.bReadable = true;
    HWND hHeader = reinterpret_cast<HWND>(::SendMessageW(a_hList, LVM_GETHEADER, 0, 0));
    // The column count comes from the header. Without a header, each row is still read with one
    // column.
    const int nColumns = hHeader ? static_cast<int>(::SendMessageW(hHeader, HDM_GETITEMCOUNT, 0, 0)) : 0;
    for (int c = 0; c < nColumns; ++c) {
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT;
        col.pszText = reinterpret_cast<LPWSTR>(buf.Address() + sizeof(LVITEMW));
        col.cchTextMax = kTextChars;
        wchar_t text[kTextChars] = {};
        if (buf.Write(0, &col, sizeof col) &&
            ::SendMessageW(a_hList, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(buf.Address())) &&
            buf.Read(sizeof(LVITEMW), text, sizeof text)) {
            text[kTextChars - 1] = 0;
            content.columns.emplace_back(text);
        } else {
            content.columns.emplace_back();
        }
    }
    const int nRows = static_cast<int>(::SendMessageW(a_hList, LVM_GETITEMCOUNT, 0, 0));
    // Only the first selected row is flagged; with several selected, the others read as
    // unselected.
    const int nSelected = static_cast<int>(::SendMessageW(a_hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    for (int r = 0; r < nRows; ++r) {
        CListViewRow row;
        row.bSelected = r == nSelected;
        for (int c = 0; c < (nColumns ? nColumns : 1); ++c) {
            std::wstring text;
            // Only column 0 asks for the item data and image.
            ListViewItem(a_hList, buf, r, c, text, c == 0 ? &row.lParam : nullptr, c == 0 ? &row.nImage : nullptr);
            row.texts.push_back(text);
        }
        content.rows.push_back(std::move(row));
    }
    return content;
}

std::string DumpWindowTree(HWND a_hTop)
{
    if (!a_hTop || !::IsWindow(a_hTop))
        return {};
    // Dialog units only for the standard dialog class "#32770"; other windows get zero units and
    // no dlu fields.
    CWalk walk{a_hTop, IsClass(a_hTop, L"#32770") ? DialogBaseUnits(a_hTop) : CBaseUnits{}, {}};
    DumpOne(a_hTop, 0, walk);
    return walk.out;
}

HWND FindTopLevelOfProcess(DWORD a_dwProcessId)
{
    CFindTop find{a_dwProcessId, nullptr};
    ::EnumWindows(&FindTopProc, reinterpret_cast<LPARAM>(&find));
    return find.hFound;
}

bool RaiseWindow(HWND a_hWnd)
{
    // Moved to the top without being activated, so focus stays where it was.
    if (!::SetWindowPos(a_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE))
        return false;
    // Its program paints what was covered when it next reads its messages.
    ::RedrawWindow(a_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    // The WM_NULL send returns once the window's thread reads its messages, or after 2 s. The 200
    // ms that follow give the painting time to finish.
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(a_hWnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result);
    ::Sleep(200);
    return true;
}

// Copies the screen area under the window rect, so whatever covers the window is saved too. Writes
// a 24-bit BMP file.
bool SaveScreenshot(HWND a_hWnd, const std::wstring& a_strPath)
{
    RECT rc{};
    if (!::GetWindowRect(a_hWnd, &rc))
        return false;
    const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    if (cx <= 0 || cy <= 0)
        return false;
    HDC hScreen = ::GetDC(nullptr);
    HDC hMem = ::CreateCompatibleDC(hScreen);
    HBITMAP hBitmap = ::CreateCompatibleBitmap(hScreen, cx, cy);
    bool bOk = hMem && hBitmap;
    HGDIOBJ old = bOk ? ::SelectObject(hMem, hBitmap) : nullptr;
    bOk = bOk && ::BitBlt(hMem, 0, 0, cx, cy, hScreen, rc.left, rc.top, SRCCOPY);
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof bih;
    bih.biWidth = cx;
    // A positive height makes the rows bottom-up, the order GetDIBits fills.
    bih.biHeight = cy;
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    bih.biCompression = BI_RGB;
    // Each row is padded to 4 bytes: cx 101 gives 303 bytes, rounded up to 304.
    const DWORD stride = (static_cast<DWORD>(cx) * 3 + 3) & ~3u;
    std::vector<BYTE> bits(static_cast<std::size_t>(stride) * static_cast<std::size_t>(cy));
    // The bitmap is deselected first, because GetDIBits requires that it not be selected into a
    // DC.
    if (old)
        ::SelectObject(hMem, old);
    bOk = bOk && ::GetDIBits(hMem, hBitmap, 0, static_cast<UINT>(cy), bits.data(),
                             reinterpret_cast<BITMAPINFO*>(&bih), DIB_RGB_COLORS) == cy;
    if (hBitmap)
        ::DeleteObject(hBitmap);
    if (hMem)
        ::DeleteDC(hMem);
    ::ReleaseDC(nullptr, hScreen);
    if (!bOk)
        return false;
    BITMAPFILEHEADER bfh{};
    bfh.bfType = 0x4D42;  // "BM"
    // The pixels follow the two headers directly; 24-bit BI_RGB has no palette.
    bfh.bfOffBits = sizeof bfh + sizeof bih;
    bfh.bfSize = bfh.bfOffBits + static_cast<DWORD>(bits.size());
    FILE* f = _wfopen(a_strPath.c_str(), L"wb");
    if (!f)
        return false;
    bool bWritten = std::fwrite(&bfh, sizeof bfh, 1, f) == 1 && std::fwrite(&bih, sizeof bih, 1, f) == 1 &&
                    std::fwrite(bits.data(), 1, bits.size(), f) == bits.size();
    // Succeeds only if every write and the close succeed.
    return std::fclose(f) == 0 && bWritten;
}

} // namespace windump
