/*
 * Finds a dialog window's base units. For a window of this process the system maps them directly.
 * For another process the module behind the window's instance handle is loaded as data and its
 * dialog resources are enumerated. CTemplateReader parses each template, and FontBaseUnits
 * measures the template's font the way the dialog manager does. The template whose size in those
 * units gives the window's client size within one pixel is kept. A template that also has the
 * window's caption replaces earlier size matches and stops the search.
 */
#include "DialogUnits.h"

#include <psapi.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace windump {

namespace {

// What Parse takes from a template. cx and cy are in dialog units, and the font fields keep their
// defaults when the template names no font.
struct CTemplateInfo {
    int cx = 0;
    int cy = 0;
    std::wstring strCaption;
    bool bFont = false;
    int nPointSize = 0;
    int nWeight = FW_NORMAL;
    bool bItalic = false;
    int nCharSet = DEFAULT_CHARSET;
    std::wstring strFace;
};

// Reads a dialog template of either form, every read checked against its
// size.
class CTemplateReader {
public:
    CTemplateReader(const BYTE* a_p, DWORD a_cb) : m_p(a_p), m_cb(a_cb) {}

    // The extended form starts with version 1 and signature 0xFFFF. Anything else is read as the
    // classic form, whose first DWORD is the style. Any read past the end fails the whole parse.
    bool Parse(CTemplateInfo& a_info)
    {
        WORD wVersion = 0, wSignature = 0;
        if (!Peek(wVersion, 0) || !Peek(wSignature, 2))
            return false;
        const bool bEx = wVersion == 1 && wSignature == 0xFFFF;
        DWORD dwStyle = 0;
        if (bEx) {
            // Read then takes the style from offset 12.
            m_pos = 4 + 4 + 4; // version and signature, help id, extended style
            if (!Read(dwStyle))
                return false;
        } else if (!Read(dwStyle) || !Skip(4)) {
            return false;
        }
        std::int16_t x = 0, y = 0, cx = 0, cy = 0;
        // Skip(2) passes the control count. x and y are read only to reach the size.
        if (!Skip(2) || !Read(x) || !Read(y) || !Read(cx) || !Read(cy))
            return false;
        a_info.cx = cx;
        a_info.cy = cy;
        std::wstring strIgnored;
        // The menu and the class are read and dropped. The caption is always a plain string.
        if (!ReadNameOrOrdinal(strIgnored) || !ReadNameOrOrdinal(strIgnored) || !ReadString(a_info.strCaption))
            return false;
        // Without DS_SETFONT or DS_SHELLFONT no font data follows. The parse succeeds with bFont
        // false, and OnTemplate passes over such templates.
        if (!(dwStyle & (DS_SETFONT | DS_SHELLFONT)))
            return true;
        WORD wPoint = 0;
        if (!Read(wPoint))
            return false;
        a_info.nPointSize = wPoint;
        // Weight, italic and charset follow the point size only in the extended form.
        if (bEx) {
            WORD wWeight = 0;
            BYTE bItalic = 0, bCharSet = 0;
            if (!Read(wWeight) || !Read(bItalic) || !Read(bCharSet))
                return false;
            a_info.nWeight = wWeight;
            a_info.bItalic = bItalic != 0;
            a_info.nCharSet = bCharSet;
        }
        a_info.bFont = ReadString(a_info.strFace);
        return a_info.bFont;
    }

private:
    template <class T>
    bool Peek(T& a_value, DWORD a_pos) const
    {
        // Every read comes through here. A range ending past m_cb fails and leaves m_pos
        // unchanged.
        if (a_pos + sizeof(T) > m_cb)
            return false;
        std::memcpy(&a_value, m_p + a_pos, sizeof(T));
        return true;
    }
    template <class T>
    bool Read(T& a_value)
    {
        if (!Peek(a_value, m_pos))
            return false;
        m_pos += sizeof(T);
        return true;
    }
    bool Skip(DWORD a_cb)
    {
        if (m_pos + a_cb > m_cb)
            return false;
        m_pos += a_cb;
        return true;
    }
    // Reads UTF-16 units up to a zero unit. It fails when the end comes first, with a_str holding
    // what was read.
    bool ReadString(std::wstring& a_str)
    {
        a_str.clear();
        for (;;) {
            WORD ch = 0;
            if (!Read(ch))
                return false;
            if (ch == 0)
                return true;
            a_str += static_cast<wchar_t>(ch);
        }
    }
    // A name, an ordinal (0xFFFF and a number) or nothing (0).
    bool ReadNameOrOrdinal(std::wstring& a_str)
    {
        WORD w = 0;
        if (!Peek(w, m_pos))
            return false;
        // An ordinal takes 4 bytes (marker and number) and is skipped. a_str is left untouched.
        if (w == 0xFFFF)
            return Skip(4);
        return ReadString(a_str);
    }

    const BYTE* m_p;
    DWORD m_cb;
    DWORD m_pos = 0;
};

// What the dialog manager computes for a dialog's font: the average width
// of the alphabet and the font's height.
CBaseUnits FontBaseUnits(const CTemplateInfo& a_info)
{
    // Zero units when no screen DC or font can be had.
    CBaseUnits units;
    HDC hdc = ::GetDC(nullptr);
    if (!hdc)
        return units;
    LOGFONTW lf{};
    // A negative height selects by character height in pixels: 8 points at 96 dpi gives −MulDiv(8,
    // 96, 72) = −11.
    lf.lfHeight = -::MulDiv(a_info.nPointSize, ::GetDeviceCaps(hdc, LOGPIXELSY), 72);
    lf.lfWeight = a_info.nWeight;
    lf.lfItalic = a_info.bItalic ? TRUE : FALSE;
    lf.lfCharSet = static_cast<BYTE>(a_info.nCharSet);
    std::wcsncpy(lf.lfFaceName, a_info.strFace.c_str(), LF_FACESIZE - 1);
    if (HFONT hFont = ::CreateFontIndirectW(&lf)) {
        HGDIOBJ hOld = ::SelectObject(hdc, hFont);
        static const wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        SIZE size{};
        TEXTMETRICW tm{};
        if (::GetTextExtentPoint32W(hdc, kAlphabet, 52, &size) && ::GetTextMetricsW(hdc, &tm)) {
            // The extent of 52 letters divided by 26 is twice the average width, and (x + 1) / 2
            // rounds it. Example: extent 312 gives 12, then (12 + 1) / 2 = 6 px.
            units.cx = (size.cx / 26 + 1) / 2;
            units.cy = tm.tmHeight;
        }
        ::SelectObject(hdc, hOld);
        ::DeleteObject(hFont);
    }
    ::ReleaseDC(nullptr, hdc);
    return units;
}

struct CSearch {
    HMODULE hModule;
    SIZE client;
    std::wstring strCaption;
    CBaseUnits found;
    bool bCaptionMatched = false;
};

// Called once per dialog resource. TRUE continues the enumeration; FALSE stops it once a caption
// match has been recorded. Templates that cannot be loaded, parsed or measured are passed over.
BOOL CALLBACK OnTemplate(HMODULE a_hModule, LPCWSTR a_pszType, LPWSTR a_pszName, LONG_PTR a_lParam)
{
    auto& search = *reinterpret_cast<CSearch*>(a_lParam);
    HRSRC hRes = ::FindResourceW(a_hModule, a_pszName, a_pszType);
    HGLOBAL hData = hRes ? ::LoadResource(a_hModule, hRes) : nullptr;
    const void* pData = hData ? ::LockResource(hData) : nullptr;
    if (!pData)
        return TRUE;
    CTemplateInfo info;
    if (!CTemplateReader(static_cast<const BYTE*>(pData), ::SizeofResource(a_hModule, hRes)).Parse(info) ||
        !info.bFont)
        return TRUE;
    const CBaseUnits units = FontBaseUnits(info);
    if (!units.IsValid())
        return TRUE;
    // Dialog units to pixels: a template 200 units wide with 6 px per 4 units gives MulDiv(200, 6,
    // 4) = 300 px. The 1 px tolerance absorbs MulDiv rounding.
    const int cx = ::MulDiv(info.cx, units.cx, 4);
    const int cy = ::MulDiv(info.cy, units.cy, 8);
    if (std::abs(cx - search.client.cx) > 1 || std::abs(cy - search.client.cy) > 1)
        return TRUE;
    // Templates of the same size: the one with the window's caption wins.
    const bool bCaption = info.strCaption == search.strCaption;
    // The first size match is kept until a caption match replaces it. Once a caption has matched,
    // nothing replaces it.
    if (!search.found.IsValid() || (bCaption && !search.bCaptionMatched)) {
        search.found = units;
        search.bCaptionMatched = bCaption;
    }
    return !search.bCaptionMatched;
}

CBaseUnits FromModuleTemplates(HWND a_hDlg)
{
    CBaseUnits units;
    DWORD dwPid = 0;
    ::GetWindowThreadProcessId(a_hDlg, &dwPid);
    // The process is opened only to name the module, and the handle is closed right after.
    HANDLE hProcess = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, dwPid);
    if (!hProcess)
        return units;
    wchar_t path[MAX_PATH] = {};
    // The window's instance handle is a module handle inside the target process;
    // GetModuleFileNameExW turns it into a path. A result of MAX_PATH or more is treated as
    // truncated.
    const auto hInstance = reinterpret_cast<HMODULE>(::GetWindowLongPtrW(a_hDlg, GWLP_HINSTANCE));
    const DWORD n = ::GetModuleFileNameExW(hProcess, hInstance, path, MAX_PATH);
    ::CloseHandle(hProcess);
    if (n == 0 || n >= MAX_PATH)
        return units;
    // Loading as a data file maps the resources without running any of the module's code.
    HMODULE hModule = ::LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!hModule)
        return units;
    RECT rc{};
    ::GetClientRect(a_hDlg, &rc);
    wchar_t caption[256] = {};
    ::SendMessageTimeoutW(a_hDlg, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(caption), SMTO_BLOCK | SMTO_ABORTIFHUNG,
                          5000, nullptr);
    // The client size and caption here are what every template is compared against.
    CSearch search{hModule, {rc.right - rc.left, rc.bottom - rc.top}, caption, {}, false};
    ::EnumResourceNamesW(hModule, RT_DIALOG, &OnTemplate, reinterpret_cast<LONG_PTR>(&search));
    ::FreeLibrary(hModule);
    return search.found;
}

} // namespace

CBaseUnits DialogBaseUnits(HWND a_hDlg)
{
    DWORD dwPid = 0;
    ::GetWindowThreadProcessId(a_hDlg, &dwPid);
    if (dwPid == ::GetCurrentProcessId()) {
        // A rect of 4 by 8 dialog units, mapped to pixels, gives the units directly.
        RECT base{0, 0, 4, 8};
        if (::MapDialogRect(a_hDlg, &base))
            return {base.right, base.bottom};
        return {};
    }
    return FromModuleTemplates(a_hDlg);
}

} // namespace windump
