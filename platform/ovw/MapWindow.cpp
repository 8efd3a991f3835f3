// The map window and the event browser of our map platform.
//
// Both are plain top-level windows of classes of our own: the map window
// holds the submap list, the canvas that draws the shown submap's symbols
// and the legend; the event browser holds one report list view. Everything
// they show is a copy taken from the host on their own thread, at start and
// on each notice, so painting and menus never wait for the platform. The
// rules of the grid, the selection and the menus' grouping are MapView's;
// this file draws and routes messages.
//
// Other threads reach the windows only by posting private messages to the
// map window (WM_APP range, ours since the class is ours): a notice to take
// a new copy, and the request to close.
#include "MapWindow.h"

#include "Utf8.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>

#include "ClassWindow.h"
#include "Dialog.h"
#include "Gdi.h"
#include "Menu.h"
#include "Report.h"
#include "UiThread.h"
#include "Window.h"

namespace ovw {

namespace {

constexpr UINT kMsgRefresh = WM_APP + 1;
constexpr UINT kMsgClose = WM_APP + 2;

constexpr wchar_t kMapClass[] = L"LumetOvwMap";
constexpr wchar_t kCanvasClass[] = L"LumetOvwMapCanvas";
constexpr wchar_t kEventsClass[] = L"LumetOvwEvents";

// Child windows.
constexpr int kIdSubmapTitle = 10;
constexpr int kIdSubmaps = 11;
constexpr int kIdCanvas = 12;
constexpr int kIdFirstLegend = 20;  // four, by status
constexpr int kIdEventList = 30;

// Menu commands. Each distinct action keeps its command for the window's
// life, so that a command chosen from a menu built before the actions
// changed still names the action it showed.
constexpr UINT kIdEventBrowser = 100;
constexpr UINT kIdExit = 101;
constexpr UINT kIdNoActions = 102;
constexpr UINT kIdFirstAction = 1000;
constexpr UINT kMaxActionIds = 30000;

// Sizes in pixels.
constexpr int kMapWidth = 640, kMapHeight = 480;
constexpr int kEventsWidth = 640, kEventsHeight = 240;
constexpr int kGap = 8;
constexpr int kSubmapsWidth = 150;
constexpr int kTitleHeight = 16;
constexpr int kLegendHeight = 30;
constexpr int kSwatch = 14;
constexpr int kLegendWordWidth = 86;
constexpr int kScrollLine = 24;

constexpr COLORREF kOutline = RGB(64, 64, 64);
constexpr COLORREF kPlastic = RGB(236, 236, 232);
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kDark = RGB(48, 48, 48);

std::atomic<HWND> g_hMapWindow{nullptr};
std::atomic<bool> g_bRunning{false};
// A notice is on its way: further ones until it is handled add nothing.
std::atomic<bool> g_bRefreshPosted{false};

std::wstring Wide(const std::string& a_str)
{
    return winui::WideFromUtf8(a_str);
}

// A menu item's text shows '&' as a mnemonic marker unless doubled.
std::wstring MenuText(const std::string& a_str)
{
    std::wstring text;
    for (wchar_t ch : Wide(a_str)) {
        text += ch;
        if (ch == L'&')
            text += L'&';
    }
    return text;
}

COLORREF StatusColorRef(std::int32_t a_nStatus)
{
    const CRgb rgb = StatusColour(a_nStatus);
    return RGB(rgb.r, rgb.g, rgb.b);
}

RECT ToRect(const CBox& a_box, int a_dy = 0)
{
    return RECT{a_box.nLeft, a_box.nTop - a_dy, a_box.nRight, a_box.nBottom - a_dy};
}

HFONT GuiFont()
{
    return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

// A bold sans-serif for the letters on the printers. Named: the GUI
// font's face is an alias that not every system resolves for a bold face.
winui::Font MakeLetterFont()
{
    LOGFONTW lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_BOLD;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    ::lstrcpynW(lf.lfFaceName, L"Tahoma", LF_FACESIZE);
    return winui::Font(::CreateFontIndirectW(&lf));
}

// An image list made here; the list view that shows it is told to leave it
// alone (LVS_SHAREIMAGELISTS).
class CImageList {
public:
    CImageList() = default;
    ~CImageList()
    {
        if (m_h)
            ::ImageList_Destroy(m_h);
    }
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    void reset(HIMAGELIST a_h)
    {
        if (m_h)
            ::ImageList_Destroy(m_h);
        m_h = a_h;
    }
    HIMAGELIST get() const { return m_h; }

private:
    HIMAGELIST m_h = nullptr;
};

// ---------------------------------------------------------------------------
// The platform's windows, on the class layer's window procedure.

class CWindowBase : public winui::ClassWindow {
public:
    CWindowBase() : winui::ClassWindow("map platform window") {}
};

HWND CreateChild(const wchar_t* a_pszClass, const std::wstring& a_strText, DWORD a_dwStyle, DWORD a_dwExStyle,
                 HWND a_hParent, int a_nId, HINSTANCE a_hInstance)
{
    const HWND hChild =
        ::CreateWindowExW(a_dwExStyle, a_pszClass, a_strText.c_str(), WS_CHILD | WS_VISIBLE | a_dwStyle, 0, 0, 10,
                          10, a_hParent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(a_nId)), a_hInstance, nullptr);
    if (hChild)
        ::SendMessageW(hChild, WM_SETFONT, reinterpret_cast<WPARAM>(GuiFont()), FALSE);
    return hChild;
}

// ---------------------------------------------------------------------------
// The pictograms, drawn inside a tile over its status colour.

class CPainter {
public:
    explicit CPainter(HDC a_hDC) : m_hDC(a_hDC) {}

    void Rect(int a_l, int a_t, int a_r, int a_b, COLORREF a_crFill, COLORREF a_crLine = kOutline)
    {
        winui::Brush brush(::CreateSolidBrush(a_crFill));
        winui::GdiObject<HPEN> pen(::CreatePen(PS_SOLID, 1, a_crLine));
        if (!brush || !pen)
            return;
        winui::SelectObjectGuard selectBrush(m_hDC, brush.get());
        winui::SelectObjectGuard selectPen(m_hDC, pen.get());
        ::Rectangle(m_hDC, a_l, a_t, a_r, a_b);
    }
    void Fill(int a_l, int a_t, int a_r, int a_b, COLORREF a_cr)
    {
        winui::Brush brush(::CreateSolidBrush(a_cr));
        const RECT rc{a_l, a_t, a_r, a_b};
        if (brush)
            ::FillRect(m_hDC, &rc, brush.get());
    }
    void Polygon(const POINT* a_pts, int a_nCount, COLORREF a_crFill)
    {
        winui::Brush brush(::CreateSolidBrush(a_crFill));
        winui::GdiObject<HPEN> pen(::CreatePen(PS_SOLID, 1, kOutline));
        if (!brush || !pen)
            return;
        winui::SelectObjectGuard selectBrush(m_hDC, brush.get());
        winui::SelectObjectGuard selectPen(m_hDC, pen.get());
        ::Polygon(m_hDC, a_pts, a_nCount);
    }
    void Letter(const RECT& a_rc, const wchar_t* a_pszText, HFONT a_hFont)
    {
        winui::SelectObjectGuard selectFont(m_hDC, a_hFont);
        ::SetBkMode(m_hDC, TRANSPARENT);
        ::SetTextColor(m_hDC, kDark);
        RECT rc = a_rc;
        ::DrawTextW(m_hDC, a_pszText, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }

private:
    HDC m_hDC;
};

// a_x, a_y: the top left of the 40 x 32 area inside the tile.
void DrawPictogram(HDC a_hDC, SymbolShape a_shape, int a_x, int a_y, HFONT a_hLetterFont)
{
    CPainter p(a_hDC);
    switch (a_shape) {
    case SymbolShape::Computer:
        p.Rect(a_x + 4, a_y, a_x + 36, a_y + 23, kPlastic);    // monitor
        p.Rect(a_x + 7, a_y + 3, a_x + 33, a_y + 19, RGB(36, 60, 96));  // screen
        p.Fill(a_x + 9, a_y + 5, a_x + 18, a_y + 7, RGB(120, 160, 210));  // a line on it
        p.Rect(a_x + 17, a_y + 22, a_x + 23, a_y + 27, kPlastic);  // neck
        p.Rect(a_x + 9, a_y + 26, a_x + 31, a_y + 30, kPlastic);   // foot
        break;
    case SymbolShape::PagePrinter: {
        // A page printer: paper in the top, a paper drawer underneath.
        p.Rect(a_x + 11, a_y, a_x + 29, a_y + 9, kPaper);
        p.Rect(a_x + 2, a_y + 8, a_x + 38, a_y + 26, kPlastic);
        p.Fill(a_x + 8, a_y + 12, a_x + 32, a_y + 14, kDark);  // output slot
        p.Rect(a_x + 5, a_y + 25, a_x + 35, a_y + 31, RGB(200, 200, 196));  // drawer
        p.Fill(a_x + 16, a_y + 27, a_x + 24, a_y + 29, kDark);  // its handle
        const RECT rc{a_x + 2, a_y + 14, a_x + 38, a_y + 26};
        p.Letter(rc, L"P", a_hLetterFont);
        break;
    }
    case SymbolShape::InkPrinter: {
        // An ink printer: a sheet leaning at the back, three ink colours.
        const POINT sheet[] = {{a_x + 9, a_y + 15}, {a_x + 13, a_y}, {a_x + 31, a_y}, {a_x + 31, a_y + 15}};
        p.Polygon(sheet, 4, kPaper);
        p.Rect(a_x + 2, a_y + 13, a_x + 38, a_y + 31, kPlastic);
        p.Rect(a_x + 27, a_y + 16, a_x + 31, a_y + 20, RGB(0, 170, 230));
        p.Rect(a_x + 31, a_y + 16, a_x + 35, a_y + 20, RGB(220, 0, 140));
        p.Rect(a_x + 23, a_y + 16, a_x + 27, a_y + 20, RGB(250, 220, 0));
        const RECT rc{a_x + 2, a_y + 17, a_x + 24, a_y + 31};
        p.Letter(rc, L"I", a_hLetterFont);
        break;
    }
    case SymbolShape::ImpactPrinter: {
        // A serial impact printer: continuous paper with its sprocket holes.
        p.Rect(a_x + 6, a_y, a_x + 34, a_y + 14, kPaper);
        for (int y = a_y + 2; y < a_y + 12; y += 4) {
            p.Fill(a_x + 8, y, a_x + 10, y + 2, kDark);
            p.Fill(a_x + 30, y, a_x + 32, y + 2, kDark);
        }
        p.Rect(a_x + 2, a_y + 12, a_x + 38, a_y + 31, kPlastic);
        p.Fill(a_x + 6, a_y + 15, a_x + 34, a_y + 17, kDark);  // the platen
        const RECT rc{a_x + 2, a_y + 17, a_x + 38, a_y + 31};
        p.Letter(rc, L"S", a_hLetterFont);
        break;
    }
    case SymbolShape::Box: {
        p.Rect(a_x + 6, a_y + 3, a_x + 34, a_y + 29, kPaper);
        const RECT rc{a_x + 6, a_y + 3, a_x + 34, a_y + 29};
        p.Letter(rc, L"?", a_hLetterFont);
        break;
    }
    }
}

// ---------------------------------------------------------------------------
// The canvas: the shown submap's symbols, the selection, the tooltips.

class CMapCanvas : public CWindowBase {
public:
    bool Create(HWND a_hParent, HINSTANCE a_hInstance)
    {
        m_letterFont = MakeLetterFont();
        if (!m_letterFont ||
            !CreateAs(WS_EX_CLIENTEDGE, kCanvasClass, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP,
                      POINT{0, 0}, SIZE{10, 10}, a_hParent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdCanvas)),
                      a_hInstance))
            return false;
        // The tooltip window is owned by the map window (a popup's owner is
        // always top-level): the system destroys it with the map window.
        m_hTips = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr,
                                    a_hInstance, nullptr);
        if (!m_hTips)
            return false;
        ::SendMessageW(m_hTips, TTM_SETMAXTIPWIDTH, 0, 320);
        return true;
    }

    // The symbols to show; a_bSameSubmap keeps the selection of those still
    // there and the scroll position, else both start afresh.
    void SetSymbols(std::vector<CSymbol> a_symbols, bool a_bHasMap, bool a_bSameSubmap)
    {
        m_symbols = std::move(a_symbols);
        m_bHasMap = a_bHasMap;
        if (a_bSameSubmap) {
            m_selection.Keep(m_symbols);
        } else {
            m_selection.Clear();
            m_nScroll = 0;
        }
        UpdateScroll();
        UpdateTips();
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }

    std::vector<std::uint32_t> SelectedObjects() const { return m_selection.Objects(m_symbols); }

    // Where a menu asked for by key opens: under the first selected symbol,
    // else at the canvas's corner (screen coordinates).
    POINT MenuAnchor() const
    {
        POINT pt{kGap, kGap};
        const CSymbolGrid grid(ClientWidth());
        for (std::size_t i = 0; i < m_symbols.size() && !m_selection.Symbols().empty(); ++i) {
            if (m_symbols[i].nId == m_selection.Symbols().front()) {
                const CBox tile = grid.Tile(i);
                pt = POINT{tile.nLeft, tile.nBottom - m_nScroll};
                break;
            }
        }
        ::ClientToScreen(m_hWnd, &pt);
        return pt;
    }

protected:
    bool OnMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, LRESULT& a_result) override
    {
        switch (a_msg) {
        case WM_ERASEBKGND:
            // Painting covers every pixel from a memory bitmap.
            a_result = 1;
            return true;
        case WM_PAINT:
            OnPaint();
            return true;
        case WM_SIZE:
            UpdateScroll();
            UpdateTips();
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
            return true;
        case WM_LBUTTONDOWN:
            ::SetFocus(m_hWnd);
            OnClick(GET_X_LPARAM(a_lParam), GET_Y_LPARAM(a_lParam), (a_wParam & MK_CONTROL) != 0, false);
            return true;
        case WM_RBUTTONDOWN:
            ::SetFocus(m_hWnd);
            OnClick(GET_X_LPARAM(a_lParam), GET_Y_LPARAM(a_lParam), false, true);
            return true;
        case WM_VSCROLL:
            OnVScroll(LOWORD(a_wParam));
            return true;
        case WM_MOUSEWHEEL:
            ScrollTo(m_nScroll - GET_WHEEL_DELTA_WPARAM(a_wParam) * kScrollLine * 3 / WHEEL_DELTA);
            return true;
        default:
            return false;
        }
    }

private:
    int ClientWidth() const
    {
        RECT rc{};
        ::GetClientRect(m_hWnd, &rc);
        return rc.right;
    }
    int ClientHeight() const
    {
        RECT rc{};
        ::GetClientRect(m_hWnd, &rc);
        return rc.bottom;
    }

    // A click on no symbol clears the selection (with Ctrl it keeps it);
    // a right click there too, and its menu then acts on nothing.
    void OnClick(int a_x, int a_y, bool a_bControl, bool a_bForMenu)
    {
        const std::optional<std::size_t> hit =
            CSymbolGrid(ClientWidth()).HitTest(a_x, a_y + m_nScroll, m_symbols.size());
        if (hit && a_bForMenu)
            m_selection.ClickForMenu(m_symbols[*hit].nId);
        else if (hit)
            m_selection.Click(m_symbols[*hit].nId, a_bControl);
        else if (!a_bControl)
            m_selection.Clear();
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }

    void UpdateScroll()
    {
        const int nContent = CSymbolGrid(ClientWidth()).Height(m_symbols.size());
        const int nPage = ClientHeight();
        m_nScroll = std::clamp(m_nScroll, 0, std::max(0, nContent - nPage));
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        si.nMax = nContent - 1;
        si.nPage = static_cast<UINT>(std::max(0, nPage));
        si.nPos = m_nScroll;
        ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    }

    void ScrollTo(int a_nScroll)
    {
        const int nMax = std::max(0, CSymbolGrid(ClientWidth()).Height(m_symbols.size()) - ClientHeight());
        const int nScroll = std::clamp(a_nScroll, 0, nMax);
        if (nScroll == m_nScroll)
            return;
        m_nScroll = nScroll;
        UpdateScroll();
        UpdateTips();
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }

    void OnVScroll(UINT a_nCode)
    {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        if (!::GetScrollInfo(m_hWnd, SB_VERT, &si))
            return;
        switch (a_nCode) {
        case SB_LINEUP: ScrollTo(m_nScroll - kScrollLine); break;
        case SB_LINEDOWN: ScrollTo(m_nScroll + kScrollLine); break;
        case SB_PAGEUP: ScrollTo(m_nScroll - static_cast<int>(si.nPage)); break;
        case SB_PAGEDOWN: ScrollTo(m_nScroll + static_cast<int>(si.nPage)); break;
        case SB_THUMBTRACK: ScrollTo(si.nTrackPos); break;
        case SB_TOP: ScrollTo(0); break;
        case SB_BOTTOM: ScrollTo(si.nMax); break;
        default: break;
        }
    }

    // One tool per visible symbol, over its tile and label: the label, the
    // type and the status, so that a symbol drawn as a plain box still
    // tells its type.
    void UpdateTips()
    {
        if (!m_hTips)
            return;
        // The size of the structure every version of the common controls
        // knows (version 5 refuses the larger one of version 6).
        TTTOOLINFOW ti{};
        ti.cbSize = TTTOOLINFOW_V2_SIZE;
        while (::SendMessageW(m_hTips, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&ti))) {
            ::SendMessageW(m_hTips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
            ti = TTTOOLINFOW{};
            ti.cbSize = TTTOOLINFOW_V2_SIZE;
        }
        const CSymbolGrid grid(ClientWidth());
        for (std::size_t i = 0; i < m_symbols.size(); ++i) {
            const CSymbol& symbol = m_symbols[i];
            const CBox tile = grid.Tile(i);
            const CBox label = grid.Label(i);
            std::wstring strTip = Wide(symbol.strLabel) + L"\r\n" + Wide(symbol.strType);
            const std::string strStatus = StatusWord(symbol.nStatus);
            strTip += L", " + (strStatus.empty() ? L"status " + std::to_wstring(symbol.nStatus) : Wide(strStatus));
            ti = TTTOOLINFOW{};
            ti.cbSize = TTTOOLINFOW_V2_SIZE;
            ti.uFlags = TTF_SUBCLASS;
            ti.hwnd = m_hWnd;
            ti.uId = symbol.nId;
            ti.rect = RECT{label.nLeft, tile.nTop - m_nScroll, label.nRight, label.nBottom - m_nScroll};
            ti.lpszText = strTip.data();
            ::SendMessageW(m_hTips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        }
    }

    void OnPaint()
    {
        winui::PaintDC dc(m_hWnd);
        if (!dc)
            return;
        RECT rc{};
        ::GetClientRect(m_hWnd, &rc);
        if (rc.right <= 0 || rc.bottom <= 0)
            return;
        // Drawn in a memory bitmap and copied at once: no flicker while
        // notices redraw the canvas.
        winui::MemoryDC mem(dc.get());
        winui::Bitmap bitmap(::CreateCompatibleBitmap(dc.get(), rc.right, rc.bottom));
        if (!mem || !bitmap) {
            Draw(dc.get(), rc);
            return;
        }
        {
            winui::SelectObjectGuard select(mem.get(), bitmap.get());
            Draw(mem.get(), rc);
            ::BitBlt(dc.get(), 0, 0, rc.right, rc.bottom, mem.get(), 0, 0, SRCCOPY);
        }
    }

    void Draw(HDC a_hDC, const RECT& a_rc)
    {
        ::FillRect(a_hDC, &a_rc, ::GetSysColorBrush(COLOR_WINDOW));
        winui::SelectObjectGuard selectFont(a_hDC, GuiFont());
        ::SetBkMode(a_hDC, TRANSPARENT);
        if (!m_bHasMap || m_symbols.empty()) {
            ::SetTextColor(a_hDC, ::GetSysColor(COLOR_GRAYTEXT));
            RECT rc = a_rc;
            ::DrawTextW(a_hDC, m_bHasMap ? L"This submap has no symbols." : L"No map is open.", -1, &rc,
                        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            return;
        }
        const CSymbolGrid grid(a_rc.right);
        for (std::size_t i = 0; i < m_symbols.size(); ++i) {
            const CBox cell = grid.Cell(i);
            if (cell.nBottom - m_nScroll < 0 || cell.nTop - m_nScroll > a_rc.bottom)
                continue;
            DrawSymbol(a_hDC, grid, i);
        }
    }

    void DrawSymbol(HDC a_hDC, const CSymbolGrid& a_grid, std::size_t a_nIndex)
    {
        const CSymbol& symbol = m_symbols[a_nIndex];
        const bool bSelected = m_selection.Contains(symbol.nId);
        const RECT tile = ToRect(a_grid.Tile(a_nIndex), m_nScroll);
        if (bSelected) {
            // A frame of the selection colour around the tile.
            RECT frame{tile.left - 4, tile.top - 4, tile.right + 4, tile.bottom + 4};
            ::FillRect(a_hDC, &frame, ::GetSysColorBrush(COLOR_HIGHLIGHT));
            ::InflateRect(&frame, -2, -2);
            ::FillRect(a_hDC, &frame, ::GetSysColorBrush(COLOR_WINDOW));
        }
        {
            winui::Brush brush(::CreateSolidBrush(StatusColorRef(symbol.nStatus)));
            winui::GdiObject<HPEN> pen(::CreatePen(PS_SOLID, 1, kOutline));
            if (brush && pen) {
                winui::SelectObjectGuard selectBrush(a_hDC, brush.get());
                winui::SelectObjectGuard selectPen(a_hDC, pen.get());
                ::RoundRect(a_hDC, tile.left, tile.top, tile.right, tile.bottom, 10, 10);
            }
        }
        const SymbolShape shape = ShapeOfType(symbol.strType);
        DrawPictogram(a_hDC, shape, tile.left + 8, tile.top + 6, m_letterFont.get());

        // The label, and under it the type of a symbol drawn as a box.
        RECT label = ToRect(a_grid.Label(a_nIndex), m_nScroll);
        const std::wstring strLabel = Wide(symbol.strLabel);
        const UINT nFormat = DT_CENTER | DT_NOPREFIX | DT_END_ELLIPSIS | DT_SINGLELINE;
        SIZE extent{};
        ::GetTextExtentPoint32W(a_hDC, strLabel.empty() ? L" " : strLabel.c_str(),
                                std::max(1, static_cast<int>(strLabel.size())), &extent);
        const int nLineHeight = extent.cy;
        const int nTextWidth = std::min<int>(extent.cx, label.right - label.left);
        RECT line{label.left + (label.right - label.left - nTextWidth) / 2 - 2, label.top,
                  label.left + (label.right - label.left + nTextWidth) / 2 + 2, label.top + nLineHeight};
        if (bSelected)
            ::FillRect(a_hDC, &line, ::GetSysColorBrush(COLOR_HIGHLIGHT));
        ::SetTextColor(a_hDC, ::GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        ::DrawTextW(a_hDC, strLabel.c_str(), -1, &line, nFormat);
        if (shape == SymbolShape::Box) {
            ::SetTextColor(a_hDC, ::GetSysColor(COLOR_GRAYTEXT));
            RECT type{label.left, label.top + nLineHeight, label.right, label.bottom};
            ::DrawTextW(a_hDC, Wide(symbol.strType).c_str(), -1, &type, nFormat);
        }
    }

    std::vector<CSymbol> m_symbols;
    bool m_bHasMap = false;
    CSelection m_selection;
    int m_nScroll = 0;
    HWND m_hTips = nullptr;  // owned by the canvas window
    winui::Font m_letterFont;
};

// ---------------------------------------------------------------------------
// The event browser.

class CEventBrowser : public CWindowBase {
public:
    bool Create(HWND a_hOwner, HINSTANCE a_hInstance, const RECT& a_rc)
    {
        if (!CreateAs(0, kEventsClass, L"Event Browser", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                      POINT{a_rc.left, a_rc.top}, SIZE{a_rc.right - a_rc.left, a_rc.bottom - a_rc.top}, a_hOwner,
                      nullptr, a_hInstance))
            return false;
        m_list.Attach(CreateChild(WC_LISTVIEWW, L"",
                                  LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_NOSORTHEADER |
                                      LVS_SHAREIMAGELISTS | WS_TABSTOP,
                                  WS_EX_CLIENTEDGE, m_hWnd, kIdEventList, a_hInstance));
        if (!m_list.GetSafeHwnd())
            return false;
        m_list.SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                           LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP | LVS_EX_DOUBLEBUFFER);
        const wchar_t* const columns[] = {L"Time", L"Severity", L"Message"};
        const int widths[] = {150, 100, 340};
        for (int i = 0; i < 3; ++i) {
            LVCOLUMNW col{};
            col.mask = LVCF_FMT | LVCF_TEXT | LVCF_SUBITEM | LVCF_WIDTH;
            col.fmt = LVCFMT_LEFT;
            col.cx = widths[i];
            col.pszText = const_cast<wchar_t*>(columns[i]);
            col.iSubItem = i;
            if (m_list.SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col)) < 0)
                return false;
        }
        MakeSeverityImages();
        Layout();
        return true;
    }

    void SetLines(const std::vector<CAlertLine>& a_lines)
    {
        // The browser only gains lines as a rule: those are appended, and the
        // rows already there (and what the user selected) stay.
        const bool bAppend = a_lines.size() >= m_lines.size() &&
                             std::equal(m_lines.begin(), m_lines.end(), a_lines.begin(), &SameLine);
        if (bAppend && a_lines.size() == m_lines.size())
            return;
        if (!bAppend) {
            m_list.SendMessage(LVM_DELETEALLITEMS);
            m_lines.clear();
        }
        m_list.SendMessage(WM_SETREDRAW, FALSE);
        // m_lines stays what the rows show, should the list refuse a row.
        for (std::size_t i = m_lines.size(); i < a_lines.size() && AddRow(static_cast<int>(i), a_lines[i]); ++i)
            m_lines.push_back(a_lines[i]);
        m_list.SendMessage(WM_SETREDRAW, TRUE);
        if (!m_lines.empty())
            m_list.SendMessage(LVM_ENSUREVISIBLE, m_lines.size() - 1, FALSE);
        ::InvalidateRect(m_list.GetSafeHwnd(), nullptr, TRUE);
    }

    void Raise() const
    {
        ::ShowWindow(m_hWnd, ::IsIconic(m_hWnd) ? SW_RESTORE : SW_SHOW);
        ::SetForegroundWindow(m_hWnd);
    }

protected:
    bool OnMessage(UINT a_msg, WPARAM, LPARAM, LRESULT&) override
    {
        switch (a_msg) {
        case WM_SIZE:
            Layout();
            return true;
        case WM_CLOSE:
            // The browser goes with the map window; closing it only hides
            // it, and the map window's menu shows it again.
            ::ShowWindow(m_hWnd, SW_HIDE);
            return true;
        case WM_SETFOCUS:
            ::SetFocus(m_list.GetSafeHwnd());
            return true;
        default:
            return false;
        }
    }

private:
    static bool SameLine(const CAlertLine& a_a, const CAlertLine& a_b)
    {
        return a_a.strTime == a_b.strTime && a_a.nSeverity == a_b.nSeverity && a_a.strText == a_b.strText;
    }

    static int ImageOf(std::int32_t a_nSeverity) { return SeverityStatus(a_nSeverity); }

    bool AddRow(int a_nRow, const CAlertLine& a_line)
    {
        // The row starts with its severity's swatch, as the legend shows it.
        std::wstring strTime = Wide(a_line.strTime);
        LVITEMW item{};
        item.mask = LVIF_TEXT | (m_images.get() ? LVIF_IMAGE : 0);
        item.iItem = a_nRow;
        item.pszText = strTime.data();
        item.iImage = ImageOf(a_line.nSeverity);
        const int nRow = static_cast<int>(m_list.SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        if (nRow < 0)
            return false;
        std::wstring strSeverity = Wide(SeverityText(a_line.nSeverity));
        item = LVITEMW{};
        item.mask = LVIF_TEXT;
        item.iItem = nRow;
        item.iSubItem = 1;
        item.pszText = strSeverity.data();
        m_list.SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        std::wstring strText = Wide(a_line.strText);
        item = LVITEMW{};
        item.mask = LVIF_TEXT;
        item.iItem = nRow;
        item.iSubItem = 2;
        item.pszText = strText.data();
        m_list.SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return true;
    }

    // Small swatches of the status colours (0: any other severity), as in
    // the map's legend.
    void MakeSeverityImages()
    {
        constexpr int kSize = 16;
        constexpr COLORREF kMask = RGB(255, 0, 255);
        m_images.reset(::ImageList_Create(kSize, kSize, ILC_COLOR24 | ILC_MASK, 5, 0));
        if (!m_images.get())
            return;
        winui::WindowDC screen(nullptr);
        if (!screen)
            return;
        for (std::int32_t nStatus = 0; nStatus <= 4; ++nStatus) {
            winui::Bitmap bitmap(::CreateCompatibleBitmap(screen.get(), kSize, kSize));
            winui::MemoryDC mem(screen.get());
            if (!bitmap || !mem)
                return;
            {
                winui::SelectObjectGuard select(mem.get(), bitmap.get());
                CPainter p(mem.get());
                p.Fill(0, 0, kSize, kSize, kMask);
                p.Rect(3, 3, 13, 13, StatusColorRef(nStatus));
            }
            if (::ImageList_AddMasked(m_images.get(), bitmap.get(), kMask) < 0) {
                m_images.reset(nullptr);
                return;
            }
        }
        m_list.SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_images.get()));
    }

    void Layout()
    {
        RECT rc{};
        ::GetClientRect(m_hWnd, &rc);
        m_list.MoveWindow(0, 0, rc.right, rc.bottom);
        // The message takes what the time and severity leave.
        RECT list{};
        ::GetClientRect(m_list.GetSafeHwnd(), &list);
        const int nRest = list.right - static_cast<int>(m_list.SendMessage(LVM_GETCOLUMNWIDTH, 0)) -
                          static_cast<int>(m_list.SendMessage(LVM_GETCOLUMNWIDTH, 1));
        m_list.SendMessage(LVM_SETCOLUMNWIDTH, 2, std::max(120, nRest));
    }

    winui::Window m_list;
    CImageList m_images;
    std::vector<CAlertLine> m_lines;
};

// ---------------------------------------------------------------------------
// The map window.

class CMapFrame : public CWindowBase {
public:
    CMapFrame(IMapWindowHost& a_host, CEventBrowser& a_browser) : m_host(a_host), m_browser(a_browser) {}

    bool Create(HINSTANCE a_hInstance)
    {
        m_hInstance = a_hInstance;
        winui::Menu bar(::CreateMenu());
        winui::Menu map(::CreatePopupMenu());
        if (!bar || !map)
            return false;
        m_hMapMenu = map.get();
        if (!::AppendMenuW(bar.get(), MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(map.get()), L"&Map"))
            return false;
        map.Release();
        if (!FillMapMenu())
            return false;
        if (!CreateAs(0, kMapClass, Caption(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                      POINT{CW_USEDEFAULT, CW_USEDEFAULT}, SIZE{kMapWidth, kMapHeight}, nullptr, bar.get(),
                      a_hInstance))
            return false;
        bar.Release();  // the window's now
        return m_bChildrenMade;
    }

    // Takes a new copy of everything from the host and shows it.
    void Refresh()
    {
        CMapStore map;
        m_bHasMap = m_host.SnapshotMap(map);
        m_map = m_bHasMap ? std::move(map) : CMapStore();
        std::vector<CActionEntry> actions = m_host.Actions();
        const std::vector<CAlertLine> events = m_host.SnapshotEvents();

        SetWindowText(Caption());
        FillSubmapList();
        ShowSubmap(true);
        if (actions != m_actions) {
            m_actions = std::move(actions);
            // A menu that could not be filled shows what it could; the
            // context menu is made afresh each time.
            FillMapMenu();
        }
        m_browser.SetLines(events);
    }

    // Ends the loop when the window goes; not before the loop runs, so that
    // a window that fails to be made leaves no quit message behind.
    void QuitOnDestroy() { m_bQuitOnDestroy = true; }

protected:
    bool OnMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, LRESULT& a_result) override
    {
        switch (a_msg) {
        case WM_CREATE:
            m_bChildrenMade = CreateChildren();
            a_result = m_bChildrenMade ? 0 : -1;
            return true;
        case WM_SIZE:
            Layout();
            return true;
        case WM_PAINT:
            OnPaint();
            return true;
        case WM_GETMINMAXINFO:
            reinterpret_cast<MINMAXINFO*>(a_lParam)->ptMinTrackSize = POINT{420, 300};
            return true;
        case WM_COMMAND:
            return OnCommand(LOWORD(a_wParam), HIWORD(a_wParam));
        case WM_CONTEXTMENU:
            if (reinterpret_cast<HWND>(a_wParam) != m_canvas.GetSafeHwnd())
                return false;
            OnContextMenu(a_lParam);
            return true;
        case WM_SETFOCUS:
            ::SetFocus(m_canvas.GetSafeHwnd());
            return true;
        case WM_CLOSE:
            // The user closed the map: the session ends.
            if (!m_bHostClosed) {
                m_bHostClosed = true;
                m_host.WindowClosed();
            }
            ::DestroyWindow(m_hWnd);
            return true;
        case kMsgClose:
            // The host ended the session: it needs no word back.
            m_bHostClosed = true;
            ::DestroyWindow(m_hWnd);
            return true;
        case kMsgRefresh:
            g_bRefreshPosted = false;
            Refresh();
            return true;
        case WM_DESTROY: {
            HWND hMine = m_hWnd;
            g_hMapWindow.compare_exchange_strong(hMine, nullptr);
            if (m_browser.IsWindow())
                ::DestroyWindow(m_browser.GetSafeHwnd());
            if (m_bQuitOnDestroy)
                ::PostQuitMessage(0);
            return true;
        }
        default:
            return false;
        }
    }

private:
    std::wstring Caption() const
    {
        if (!m_bHasMap)
            return L"Map - (no map open)";
        return L"Map - " + Wide(m_map.strName) + (m_map.nAccess == CMapStore::kReadOnly ? L" (read-only)" : L"");
    }

    bool CreateChildren()
    {
        m_title.Attach(CreateChild(WC_STATICW, L"Submaps:", SS_LEFT | SS_NOPREFIX, 0, m_hWnd, kIdSubmapTitle,
                                   m_hInstance));
        m_submaps.Attach(CreateChild(WC_LISTBOXW, L"",
                                     LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
                                     WS_EX_CLIENTEDGE, m_hWnd, kIdSubmaps, m_hInstance));
        if (!m_title.GetSafeHwnd() || !m_submaps.GetSafeHwnd() || !m_canvas.Create(m_hWnd, m_hInstance))
            return false;
        for (int i = 0; i < 4; ++i) {
            const HWND hWord = CreateChild(WC_STATICW, Wide(StatusWord(i + 1)), SS_LEFT | SS_NOPREFIX, 0, m_hWnd,
                                           kIdFirstLegend + i, m_hInstance);
            if (!hWord)
                return false;
            m_legend[i].Attach(hWord);
        }
        Layout();
        return true;
    }

    RECT LegendStrip() const
    {
        RECT rc{};
        ::GetClientRect(m_hWnd, &rc);
        rc.top = std::max(0L, rc.bottom - kLegendHeight);
        return rc;
    }

    // Where legend entry a_n's swatch sits, in the client area.
    RECT Swatch(int a_n) const
    {
        const RECT strip = LegendStrip();
        const int x = kGap + a_n * (kSwatch + 6 + kLegendWordWidth);
        const int y = strip.top + (kLegendHeight - kSwatch) / 2 + 1;
        return RECT{x, y, x + kSwatch, y + kSwatch};
    }

    void Layout()
    {
        RECT rc{};
        ::GetClientRect(m_hWnd, &rc);
        const int nBottom = std::max(0, static_cast<int>(rc.bottom) - kLegendHeight);
        m_title.MoveWindow(kGap, kGap, kSubmapsWidth, kTitleHeight);
        m_submaps.MoveWindow(kGap, kGap + kTitleHeight, kSubmapsWidth, std::max(0, nBottom - kGap - kTitleHeight));
        const int xCanvas = kGap + kSubmapsWidth + kGap;
        m_canvas.MoveWindow(xCanvas, kGap, std::max(0, static_cast<int>(rc.right) - xCanvas - kGap),
                            std::max(0, nBottom - kGap));
        for (int i = 0; i < 4; ++i) {
            const RECT swatch = Swatch(i);
            m_legend[i].MoveWindow(swatch.right + 6, swatch.top - 1, kLegendWordWidth, kSwatch + 2);
        }
        const RECT strip = LegendStrip();
        ::InvalidateRect(m_hWnd, &strip, TRUE);
    }

    void OnPaint()
    {
        winui::PaintDC dc(m_hWnd);
        if (!dc)
            return;
        RECT strip = LegendStrip();
        strip.top += kGap / 2;
        ::DrawEdge(dc.get(), &strip, EDGE_ETCHED, BF_TOP);
        CPainter p(dc.get());
        for (int i = 0; i < 4; ++i) {
            const RECT swatch = Swatch(i);
            p.Rect(swatch.left, swatch.top, swatch.right, swatch.bottom, StatusColorRef(i + 1));
        }
    }

    void FillSubmapList()
    {
        std::vector<std::pair<std::uint32_t, std::string>> listed;
        for (const auto& [nId, submap] : m_map.Submaps())
            listed.emplace_back(nId, submap.strName);
        if (listed == m_listed)
            return;
        m_listed = std::move(listed);
        m_submaps.SendMessage(WM_SETREDRAW, FALSE);
        m_submaps.SendMessage(LB_RESETCONTENT);
        int nSelect = -1;
        for (const auto& [nId, strName] : m_listed) {
            const LRESULT n = m_submaps.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(strName).c_str()));
            if (n < 0)
                continue;
            m_submaps.SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(n), static_cast<LPARAM>(nId));
            if (nId == m_nSubmap)
                nSelect = static_cast<int>(n);
        }
        // The shown submap stays shown while it exists; else the first.
        if (nSelect < 0 && !m_listed.empty())
            nSelect = 0;
        m_submaps.SendMessage(LB_SETCURSEL, static_cast<WPARAM>(nSelect));
        m_submaps.SendMessage(WM_SETREDRAW, TRUE);
        ::InvalidateRect(m_submaps.GetSafeHwnd(), nullptr, TRUE);
    }

    // Shows the submap chosen in the list; a_bRefresh: the same one, again.
    void ShowSubmap(bool a_bRefresh)
    {
        const LRESULT nSel = m_submaps.SendMessage(LB_GETCURSEL);
        const std::uint32_t nSubmap =
            nSel >= 0 ? static_cast<std::uint32_t>(m_submaps.SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(nSel)))
                      : 0;
        std::vector<CSymbol> symbols;
        if (nSubmap)
            for (std::uint32_t nSymbol : m_map.SymbolsOfSubmap(nSubmap))
                symbols.push_back(*m_map.Symbol(nSymbol));
        const bool bSame = a_bRefresh && nSubmap == m_nSubmap;
        m_nSubmap = nSubmap;
        m_canvas.SetSymbols(std::move(symbols), m_bHasMap, bSame);
    }

    UINT ActionId(const CActionEntry& a_action)
    {
        auto it = std::find(m_actionIds.begin(), m_actionIds.end(), a_action);
        if (it == m_actionIds.end()) {
            if (m_actionIds.size() >= kMaxActionIds)
                return 0;
            it = m_actionIds.insert(m_actionIds.end(), a_action);
        }
        return kIdFirstAction + static_cast<UINT>(it - m_actionIds.begin());
    }

    // The actions, one submenu per application; a disabled line when there
    // are none.
    bool AppendActions(HMENU a_hMenu)
    {
        if (m_actions.empty())
            return ::AppendMenuW(a_hMenu, MF_STRING | MF_GRAYED, kIdNoActions, L"(no actions)") != FALSE;
        for (const CActionGroup& group : GroupActions(m_actions)) {
            winui::Menu sub(::CreatePopupMenu());
            if (!sub)
                return false;
            for (std::size_t nAction : group.actions) {
                const UINT nId = ActionId(m_actions[nAction]);
                if (nId && !::AppendMenuW(sub.get(), MF_STRING, nId, MenuText(m_actions[nAction].strAction).c_str()))
                    return false;
            }
            if (!::AppendMenuW(a_hMenu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub.get()),
                               MenuText(group.strApp).c_str()))
                return false;
            sub.Release();
        }
        return true;
    }

    // The menu bar's menu: the actions, then the event browser and Exit.
    bool FillMapMenu()
    {
        while (::GetMenuItemCount(m_hMapMenu) > 0)
            if (!::DeleteMenu(m_hMapMenu, 0, MF_BYPOSITION))
                return false;
        const bool bFilled = AppendActions(m_hMapMenu) && ::AppendMenuW(m_hMapMenu, MF_SEPARATOR, 0, nullptr) &&
                             ::AppendMenuW(m_hMapMenu, MF_STRING, kIdEventBrowser, L"&Event Browser") &&
                             ::AppendMenuW(m_hMapMenu, MF_SEPARATOR, 0, nullptr) &&
                             ::AppendMenuW(m_hMapMenu, MF_STRING, kIdExit, L"E&xit");
        if (m_hWnd)
            ::DrawMenuBar(m_hWnd);
        return bFilled;
    }

    // The action behind a command, while its application still offers it.
    const CActionEntry* ActionOf(UINT a_nId) const
    {
        if (a_nId < kIdFirstAction || a_nId - kIdFirstAction >= m_actionIds.size())
            return nullptr;
        const CActionEntry& action = m_actionIds[a_nId - kIdFirstAction];
        return std::find(m_actions.begin(), m_actions.end(), action) != m_actions.end() ? &action : nullptr;
    }

    bool OnCommand(UINT a_nId, UINT a_nCode)
    {
        if (a_nId == kIdSubmaps) {
            if (a_nCode == LBN_SELCHANGE)
                ShowSubmap(false);
            return true;
        }
        if (a_nCode > 1)
            return false;
        if (a_nId == kIdEventBrowser) {
            m_browser.Raise();
            return true;
        }
        if (a_nId == kIdExit) {
            ::SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
            return true;
        }
        if (const CActionEntry* pAction = ActionOf(a_nId)) {
            const CActionEntry action = *pAction;  // the host may notify while it runs
            m_host.InvokeAction(action, m_canvas.SelectedObjects());
            return true;
        }
        return false;
    }

    void OnContextMenu(LPARAM a_lParam)
    {
        POINT pt{GET_X_LPARAM(a_lParam), GET_Y_LPARAM(a_lParam)};
        // (-1, -1): asked for by key (Shift+F10, the menu key).
        if (pt.x == -1 && pt.y == -1)
            pt = m_canvas.MenuAnchor();
        winui::Menu popup(::CreatePopupMenu());
        if (!popup || !AppendActions(popup.get()))
            return;
        // What the menu acts on is what was selected when it opened.
        const std::vector<std::uint32_t> objects = m_canvas.SelectedObjects();
        const UINT nId = static_cast<UINT>(::TrackPopupMenu(popup.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x,
                                                            pt.y, 0, m_hWnd, nullptr));
        if (const CActionEntry* pAction = ActionOf(nId)) {
            const CActionEntry action = *pAction;
            m_host.InvokeAction(action, objects);
        }
    }

    IMapWindowHost& m_host;
    CEventBrowser& m_browser;
    HINSTANCE m_hInstance = nullptr;
    bool m_bChildrenMade = false;
    bool m_bQuitOnDestroy = false;
    bool m_bHostClosed = false;

    winui::Window m_title;
    winui::Window m_submaps;
    CMapCanvas m_canvas;
    winui::Window m_legend[4];
    HMENU m_hMapMenu = nullptr;  // the menu bar's, destroyed with the window

    CMapStore m_map;
    bool m_bHasMap = false;
    std::uint32_t m_nSubmap = 0;
    std::vector<std::pair<std::uint32_t, std::string>> m_listed;
    std::vector<CActionEntry> m_actions;
    std::vector<CActionEntry> m_actionIds;  // index + kIdFirstAction: the command
};

bool RegisterClasses(HINSTANCE a_hInstance)
{
    const HBRUSH hFace = ::GetSysColorBrush(COLOR_BTNFACE);
    return CWindowBase::Register(a_hInstance, kMapClass, hFace, 0) &&
           CWindowBase::Register(a_hInstance, kEventsClass, hFace, 0) &&
           CWindowBase::Register(a_hInstance, kCanvasClass, nullptr, 0);
}

// The event browser's place: under the map window, inside the work area of
// the map window's monitor.
RECT EventsRect(HWND a_hMap)
{
    RECT map{};
    ::GetWindowRect(a_hMap, &map);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    RECT work{0, 0, kEventsWidth, map.bottom + kEventsHeight};
    if (::GetMonitorInfoW(::MonitorFromWindow(a_hMap, MONITOR_DEFAULTTONEAREST), &mi))
        work = mi.rcWork;
    const int x = std::clamp(static_cast<int>(map.left), static_cast<int>(work.left),
                             std::max(static_cast<int>(work.left), static_cast<int>(work.right) - kEventsWidth));
    const int y = std::clamp(static_cast<int>(map.bottom), static_cast<int>(work.top),
                             std::max(static_cast<int>(work.top), static_cast<int>(work.bottom) - kEventsHeight));
    return RECT{x, y, x + kEventsWidth, y + kEventsHeight};
}

} // namespace

int RunMapWindows(IMapWindowHost& a_host, HINSTANCE a_hInstance, int a_nShow)
{
    bool bIdle = false;
    if (!g_bRunning.compare_exchange_strong(bIdle, true))
        return -1;
    struct CRunning {
        ~CRunning()
        {
            g_hMapWindow = nullptr;
            g_bRunning = false;
        }
    } running;
    if (!winui::InitCommonControls() || !RegisterClasses(a_hInstance))
        return -1;

    CEventBrowser browser;
    CMapFrame frame(a_host, browser);
    if (!frame.Create(a_hInstance) ||
        !browser.Create(frame.GetSafeHwnd(), a_hInstance, EventsRect(frame.GetSafeHwnd())))
        return -1;
    // Notices from here on reach the window; the first copy is taken after,
    // so none is missed.
    g_bRefreshPosted = false;
    g_hMapWindow = frame.GetSafeHwnd();
    frame.Refresh();
    frame.QuitOnDestroy();
    frame.ShowWindow(a_nShow);
    ::UpdateWindow(frame.GetSafeHwnd());
    if (a_nShow != SW_HIDE)
        ::ShowWindow(browser.GetSafeHwnd(), SW_SHOWNOACTIVATE);

    return winui::RunMessageLoop();
}

void NotifyMapWindows()
{
    const HWND hWnd = g_hMapWindow;
    if (!hWnd || g_bRefreshPosted.exchange(true))
        return;
    if (!::PostMessageW(hWnd, kMsgRefresh, 0, 0))
        g_bRefreshPosted = false;
}

void CloseMapWindows()
{
    if (const HWND hWnd = g_hMapWindow)
        ::PostMessageW(hWnd, kMsgClose, 0, 0);
}

} // namespace ovw
