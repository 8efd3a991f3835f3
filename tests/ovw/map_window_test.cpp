// The map window and the event browser, run on a thread of the test with a
// host that holds a small map: the status colours painted where the
// symbols are and in the legend, the printer types told apart, the other
// submap shown when chosen, selections made by clicks and actions chosen
// from the context menu and the menu bar, notices that bring changes in,
// the event browser's rows, and every way the windows close.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MapWindow.h"
#include "UiDriver.h"
#include "WinDump.h"
#include "WinTestSupport.h"

namespace {

using ovw::CActionEntry;
using ovw::CAlertLine;

// Milliseconds for each wait on the windows' thread.
constexpr DWORD kWait = 10000;

// Controls of the map window.
constexpr int kIdSubmaps = 11;
// These ids must match the ones the map window and event browser give their controls; the four
// legend words use kIdFirstLegend to kIdFirstLegend + 3.
constexpr int kIdCanvas = 12;
constexpr int kIdFirstLegend = 20;
constexpr int kIdEventList = 30;

// The symbols of the first submap, in the order they are drawn.
enum : std::uint32_t { symHub = 101, symLaser, symInk, symDots, symRouter, symOtherLaser = 201 };

// The object id is the symbol id minus 90 (symbol 101 has object 11); ObjectOf undoes this.
ovw::CSymbol Symbol(std::uint32_t a_nId, std::uint32_t a_nSubmap, std::string a_strLabel, std::string a_strType,
                    std::int32_t a_nStatus)
{
    ovw::CSymbol symbol;
    symbol.nId = a_nId;
    symbol.nSubmap = a_nSubmap;
    symbol.nObject = a_nId - 90;  // objects 11...
    symbol.strLabel = std::move(a_strLabel);
    symbol.strType = std::move(a_strType);
    symbol.nStatus = a_nStatus;
    return symbol;
}

// Five symbols on the first submap, drawn in this order with statuses 2, 4, 3, 1 and 0. The paint
// test expects these as green, red, yellow, blue and grey. The sixth symbol sits alone on the
// second submap, and each symbol gets an object record.
ovw::CMapStore FixtureMap()
{
    ovw::CMapStore map;
    map.strName = "Campus";
    map.PutSubmap({1, 0, "Building A"});
    map.PutSubmap({2, 0, "Building B"});
    for (const ovw::CSymbol& symbol : {Symbol(symHub, 1, "hub-01", "Computer:Generic", 2),
                                       Symbol(symLaser, 1, "laser-2f", "Device:OrvanPage", 4),
                                       Symbol(symInk, 1, "ink-lab", "Device:OrvanInk", 3),
                                       Symbol(symDots, 1, "dots-shop", "Device:OrvanSidm", 1),
                                       Symbol(symRouter, 1, "router-1", "Network:Router", 0),
                                       Symbol(symOtherLaser, 2, "laser-b", "Device:OrvanPage", 2)}) {
        map.PutSymbol(symbol);
        map.PutObject({symbol.nObject, {}});
    }
    return map;
}

std::uint32_t ObjectOf(std::uint32_t a_nSymbol)
{
    // The inverse of the id rule in Symbol.
    return a_nSymbol - 90;
}

// The platform as the windows see it; the test changes it under its lock.
class CFakeHost : public ovw::IMapWindowHost {
public:
    struct CInvoked {
        CActionEntry action;
        std::vector<std::uint32_t> objects;
    };

    // Copies the map only when one is open and reports whether it did; the window thread calls
    // this under the same lock the test changes it under.
    bool SnapshotMap(ovw::CMapStore& a_map) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_bHasMap)
            a_map = m_map;
        return m_bHasMap;
    }
    std::vector<CAlertLine> SnapshotEvents() override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_events;
    }
    std::vector<CActionEntry> Actions() override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_actions;
    }
    // Records each call so the test can read which action ran with which objects.
    void InvokeAction(const CActionEntry& a_action, const std::vector<std::uint32_t>& a_objects) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_invoked.push_back({a_action, a_objects});
    }
    // Counted atomically because the windows' thread calls it while the test reads the count.
    void WindowClosed() override { ++m_nClosed; }

    // Runs the change under the lock, so a snapshot never sees half of it; the windows learn of it
    // only when the test calls NotifyMapWindows.
    template <class F>
    void Change(F a_change)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        a_change(*this);
    }
    std::vector<CInvoked> Invoked()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_invoked;
    }

    // Tests that set these before the windows start write them directly; once the windows run,
    // every change goes through Change.
    ovw::CMapStore m_map = FixtureMap();
    bool m_bHasMap = true;
    // Severity 9 is not one of the named ones, so its row shows the number alone; the second
    // message's expected wide form appears in the event browser test.
    std::vector<CAlertLine> m_events = {
        {"2024-05-02 10:00:01", 4, "laser-2f found"},
        {"2024-05-02 10:04:17", 16, "laser-2f: Papierstau in Fach 2 \xE2\x80\x93 bitte pr\xC3\xBC" "fen"},
        {"2024-05-02 10:05:00", 9, "an odd severity"},
    };
    // The first application registers twice with another in between, so its menu must gather both
    // actions and come first.
    std::vector<CActionEntry> m_actions = {
        {"Mapwick", "Status Window"}, {"Inventory", "Show Objects"}, {"Mapwick", "Poll Now"}};
    std::atomic<int> m_nClosed{0};

private:
    // Guards every member the windows' thread reads or the test changes, except the atomic count.
    std::mutex m_lock;
    std::vector<CInvoked> m_invoked;
};

enum class Hue { Blue, Green, Yellow, Red, Grey, Other };

const char* HueName(Hue a_hue)
{
    // Indexed by Hue, so the order here must stay the order of the enum.
    const char* const names[] = {"blue", "green", "yellow", "red", "grey", "other"};
    return names[static_cast<int>(a_hue)];
}

// What a person would call the colour of a pixel (0x00RRGGBB).
Hue HueOf(DWORD a_px)
{
    const int r = (a_px >> 16) & 0xFF, g = (a_px >> 8) & 0xFF, b = a_px & 0xFF;
    // Grey means the three channels lie within 24 of each other at medium brightness; white
    // backgrounds (220 and up) and dark text are excluded.
    if (std::max({r, g, b}) - std::min({r, g, b}) < 24 && r > 100 && r < 220)
        return Hue::Grey;
    if (b > 180 && b > r + 60 && b > g + 40)
        return Hue::Blue;
    if (g > 150 && r < 100 && b < 140)
        return Hue::Green;
    if (r > 200 && g > 180 && b < 90)
        return Hue::Yellow;
    if (r > 180 && g < 90 && b < 90)
        return Hue::Red;
    // Anything else, including the out-of-range value from CShot::At, is Other.
    return Hue::Other;
}

// 0x00RRGGBB of a system colour, as the screen shows it.
DWORD SysPixel(int a_nIndex)
{
    // GetSysColor gives red in the low byte; this reorders the channels to the 0x00RRGGBB layout
    // HueOf and CShot's pixels are compared in.
    const COLORREF cr = ::GetSysColor(a_nIndex);
    return (static_cast<DWORD>(GetRValue(cr)) << 16) | (static_cast<DWORD>(GetGValue(cr)) << 8) | GetBValue(cr);
}

// The client area of a window as the screen shows it.
class CShot {
public:
    // Copies the client area from the screen at its screen position, so anything covering the
    // window would be captured instead.
    explicit CShot(HWND a_hWnd)
    {
        RECT rc{};
        ::GetClientRect(a_hWnd, &rc);
        POINT origin{0, 0};
        ::ClientToScreen(a_hWnd, &origin);
        m_cx = rc.right;
        m_cy = rc.bottom;
        m_pixels = wintest::DrawnPixels(m_cx, m_cy, [&](HDC a_hMemory, HDC a_hScreen) {
            return ::BitBlt(a_hMemory, 0, 0, m_cx, m_cy, a_hScreen, origin.x, origin.y, SRCCOPY) != FALSE;
        });
    }
    DWORD At(int a_x, int a_y) const
    {
        // Out-of-range or failed captures give 0xFFFFFFFF; its top byte is set, so it equals no
        // 0x00RRGGBB colour and HueOf calls it Other.
        if (m_pixels.empty() || a_x < 0 || a_y < 0 || a_x >= m_cx || a_y >= m_cy)
            return 0xFFFFFFFF;
        return m_pixels[static_cast<std::size_t>(a_y) * static_cast<std::size_t>(m_cx) + static_cast<std::size_t>(a_x)];
    }
    bool HasDarkPixel() const
    {
        return std::any_of(m_pixels.begin(), m_pixels.end(), [](DWORD a_px) {
            // Dark means every channel is below 64, as menu text is and a menu background is not.
            return ((a_px >> 16) & 0xFF) < 64 && ((a_px >> 8) & 0xFF) < 64 && (a_px & 0xFF) < 64;
        });
    }
    // The pixels of a box, row by row.
    std::vector<DWORD> Block(const ovw::CBox& a_box) const
    {
        std::vector<DWORD> block;
        for (int y = a_box.nTop; y < a_box.nBottom; ++y)
            for (int x = a_box.nLeft; x < a_box.nRight; ++x)
                block.push_back(At(x, y));
        return block;
    }

private:
    int m_cx = 0, m_cy = 0;
    std::vector<DWORD> m_pixels;
};

// The windows of one RunMapWindows on a thread of their own.
class CMapWindows {
public:
    explicit CMapWindows(CFakeHost& a_host)
        : m_thread([this, &a_host] {
              // The thread id is stored first, because Find and the enumeration helpers search
              // only this thread's windows.
              m_dwThreadId = ::GetCurrentThreadId();
              m_nResult = ovw::RunMapWindows(a_host, ::GetModuleHandleW(nullptr), SW_SHOWNORMAL);
              m_bDone = true;
          })
    {
        // Waits until both windows are visible with their captions; on timeout the handles stay
        // null, and each test's first assertion catches that.
        uidriver::WaitFor([&] { return (m_hMap = Find(L"Map - ")) && (m_hEvents = Find(L"Event Browser")); }, kWait);
    }
    ~CMapWindows()
    {
        // Asks a still-running loop to end before the join, so a failed test does not hang in the
        // destructor.
        if (!m_bDone)
            ovw::CloseMapWindows();
        m_thread.join();
    }
    CMapWindows(const CMapWindows&) = delete;
    CMapWindows& operator=(const CMapWindows&) = delete;

    HWND Map() const { return m_hMap; }
    HWND Events() const { return m_hEvents; }
    HWND Canvas() const { return ::GetDlgItem(m_hMap, kIdCanvas); }
    HWND Submaps() const { return ::GetDlgItem(m_hMap, kIdSubmaps); }
    HWND EventList() const { return ::GetDlgItem(m_hEvents, kIdEventList); }

    // RunMapWindows' result once it returned, else nothing.
    std::optional<int> WaitEnded()
    {
        // Returns nothing if the loop has not ended within kWait.
        if (!uidriver::WaitFor([&] { return m_bDone.load(); }, kWait))
            return std::nullopt;
        return m_nResult.load();
    }

    // Positions below come from a grid of the canvas's current client width.
    ovw::CSymbolGrid Grid() const
    {
        RECT rc{};
        ::GetClientRect(Canvas(), &rc);
        return ovw::CSymbolGrid(rc.right);
    }
    // Where the status colour shows: inside the tile's left edge, beside
    // the pictogram; and where a selected tile's frame runs.
    POINT StatusPoint(std::size_t a_nIndex) const
    {
        const ovw::CBox tile = Grid().Tile(a_nIndex);
        // Four pixels inside the tile's left edge at its vertical middle, beside the pictogram.
        return POINT{tile.nLeft + 4, (tile.nTop + tile.nBottom) / 2};
    }
    POINT FramePoint(std::size_t a_nIndex) const
    {
        const ovw::CBox tile = Grid().Tile(a_nIndex);
        // Three pixels left of the tile, in the gap where a selected tile's frame is drawn;
        // IsFramed expects exactly the highlight colour there.
        return POINT{tile.nLeft - 3, (tile.nTop + tile.nBottom) / 2};
    }
    Hue StatusHue(std::size_t a_nIndex) const
    {
        const POINT pt = StatusPoint(a_nIndex);
        // Takes a fresh capture each call, so waiting on it sees repaints.
        return HueOf(CShot(Canvas()).At(pt.x, pt.y));
    }
    bool WaitHue(std::size_t a_nIndex, Hue a_hue) const
    {
        return uidriver::WaitFor([&] { return StatusHue(a_nIndex) == a_hue; }, kWait);
    }
    bool IsFramed(std::size_t a_nIndex) const
    {
        const POINT pt = FramePoint(a_nIndex);
        return CShot(Canvas()).At(pt.x, pt.y) == SysPixel(COLOR_HIGHLIGHT);
    }

    // A click on a symbol, as the mouse makes it (Ctrl held or not).
    // Posted: the test waits for what it shows.
    void Click(std::size_t a_nIndex, bool a_bControl = false, bool a_bRight = false) const
    {
        const ovw::CBox tile = Grid().Tile(a_nIndex);
        // Aims at the tile's centre; the button-down carries the button flag and the button-up
        // does not, while Ctrl rides on both.
        const LPARAM at = MAKELPARAM((tile.nLeft + tile.nRight) / 2, (tile.nTop + tile.nBottom) / 2);
        const WPARAM keys = a_bControl ? MK_CONTROL : 0;
        ::PostMessageW(Canvas(), a_bRight ? WM_RBUTTONDOWN : WM_LBUTTONDOWN,
                       keys | (a_bRight ? MK_RBUTTON : MK_LBUTTON), at);
        ::PostMessageW(Canvas(), a_bRight ? WM_RBUTTONUP : WM_LBUTTONUP, keys, at);
    }
    // The symbols framed as selected are exactly a_framed (of the first a_nCount).
    bool WaitFramed(const std::vector<std::size_t>& a_framed, std::size_t a_nCount) const
    {
        return uidriver::WaitFor(
            [&] {
                // Each of the first a_nCount symbols must be framed exactly when its index is
                // listed.
                for (std::size_t i = 0; i < a_nCount; ++i)
                    if (IsFramed(i) != (std::find(a_framed.begin(), a_framed.end(), i) != a_framed.end()))
                        return false;
                return true;
            },
            kWait);
    }

    // The texts of the canvas's tooltips.
    std::vector<std::wstring> TipTexts() const
    {
        std::vector<std::wstring> texts;
        // A popup made for a child window is owned by its top-level window.
        struct CFind {
            // Found by class and owner among the windows' thread's windows.
            HWND hOwner;
            HWND hTips;
        } find{m_hMap, nullptr};
        ::EnumThreadWindows(
            m_dwThreadId,
            [](HWND a_hWnd, LPARAM a_lParam) -> BOOL {
                auto& f = *reinterpret_cast<CFind*>(a_lParam);
                wchar_t cls[32] = {};
                if (::GetClassNameW(a_hWnd, cls, 32) && ::lstrcmpiW(cls, TOOLTIPS_CLASSW) == 0 &&
                    ::GetWindow(a_hWnd, GW_OWNER) == f.hOwner)
                    f.hTips = a_hWnd;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&find));
        // With no tooltip window found, the loop does not run and the list is empty.
        const HWND hTips = find.hTips;
        for (int i = 0; hTips; ++i) {
            wchar_t text[256] = {};
            TTTOOLINFOW ti{};
            ti.cbSize = TTTOOLINFOW_V2_SIZE;
            ti.lpszText = text;
            // TTM_ENUMTOOLSW fails past the last tool, which ends the list.
            if (!::SendMessageW(hTips, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&ti)))
                break;
            texts.push_back(text);
        }
        return texts;
    }

    // The context menu while it is open.
    HWND WaitForPopupMenu() const
    {
        // Returns null if no menu opens within kWait.
        HWND hFound = nullptr;
        uidriver::WaitFor(
            [&] {
                ::EnumThreadWindows(
                    m_dwThreadId,
                    [](HWND a_hWnd, LPARAM a_lParam) -> BOOL {
                        wchar_t cls[16] = {};
                        // "#32768" is the system class name of menu windows.
                        if (::IsWindowVisible(a_hWnd) && ::GetClassNameW(a_hWnd, cls, 16) &&
                            ::lstrcmpW(cls, L"#32768") == 0) {
                            *reinterpret_cast<HWND*>(a_lParam) = a_hWnd;
                            return FALSE;
                        }
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(&hFound));
                return hFound != nullptr;
            },
            kWait);
        return hFound;
    }

private:
    // Returns the first visible window on the windows' thread whose caption starts with the given
    // text.
    HWND Find(const std::wstring& a_strCaptionStart) const
    {
        struct CFind {
            const std::wstring* pStart;
            HWND hFound;
        } find{&a_strCaptionStart, nullptr};
        // Until the thread has stored its id there is nothing to search.
        if (!m_dwThreadId)
            return nullptr;
        ::EnumThreadWindows(
            m_dwThreadId,
            [](HWND a_hWnd, LPARAM a_lParam) -> BOOL {
                auto& f = *reinterpret_cast<CFind*>(a_lParam);
                if (::IsWindowVisible(a_hWnd) && uidriver::WindowText(a_hWnd).rfind(*f.pStart, 0) == 0) {
                    f.hFound = a_hWnd;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&find));
        return find.hFound;
    }

    std::atomic<DWORD> m_dwThreadId{0};
    std::atomic<int> m_nResult{0};
    std::atomic<bool> m_bDone{false};
    HWND m_hMap = nullptr;
    HWND m_hEvents = nullptr;
    // Declared last, so every other member is initialized before the thread's lambda writes to
    // them.
    std::thread m_thread;
};

// The texts of a menu's items, "-" for a separator.
std::vector<std::wstring> MenuTexts(HMENU a_hMenu)
{
    std::vector<std::wstring> texts;
    for (int i = 0; i < ::GetMenuItemCount(a_hMenu); ++i) {
        wchar_t text[128] = {};
        MENUITEMINFOW mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_STRING;
        mii.dwTypeData = text;
        mii.cch = 128;
        ::GetMenuItemInfoW(a_hMenu, static_cast<UINT>(i), TRUE, &mii);
        texts.push_back((mii.fType & MFT_SEPARATOR) ? L"-" : text);
    }
    return texts;
}

// -1 when no item has that text.
int IndexOf(HMENU a_hMenu, const std::wstring& a_strText)
{
    const std::vector<std::wstring> texts = MenuTexts(a_hMenu);
    const auto it = std::find(texts.begin(), texts.end(), a_strText);
    return it == texts.end() ? -1 : static_cast<int>(it - texts.begin());
}

// The command of the item a_strItem in the submenu a_strApp.
UINT CommandOf(HMENU a_hMenu, const std::wstring& a_strApp, const std::wstring& a_strItem)
{
    // Gives 0 when the application has no submenu.
    const HMENU hSub = ::GetSubMenu(a_hMenu, IndexOf(a_hMenu, a_strApp));
    return hSub ? ::GetMenuItemID(hSub, IndexOf(hSub, a_strItem)) : 0;
}

HMENU MapMenu(HWND a_hMap)
{
    // The map window's first menu-bar menu holds the application submenus, Event Browser and Exit.
    return ::GetSubMenu(::GetMenu(a_hMap), 0);
}

class MapWindow : public ::testing::Test {
protected:
    // A fresh host for each test, so changes made by one test do not carry over.
    CFakeHost m_host;
};

TEST_F(MapWindow, PaintsEachSymbolInItsStatusColourAndTheLegend)
{
    CMapWindows windows(m_host);
    ASSERT_TRUE(windows.Map() && windows.Events());
    EXPECT_EQ(uidriver::WindowText(windows.Map()), L"Map - Campus");
    const struct {
        std::size_t nIndex;
        Hue hue;
    } symbols[] = {{0, Hue::Green}, {1, Hue::Red}, {2, Hue::Yellow}, {3, Hue::Blue}, {4, Hue::Grey}};
    for (const auto& symbol : symbols)
        EXPECT_TRUE(windows.WaitHue(symbol.nIndex, symbol.hue))
            << "symbol " << symbol.nIndex << " shows " << HueName(windows.StatusHue(symbol.nIndex)) << ", not "
            << HueName(symbol.hue);

    // The legend: each word with a swatch of its colour just left of it.
    const struct {
        const wchar_t* pszWord;
        Hue hue;
    } legend[] = {{L"Undetermined", Hue::Blue}, {L"Normal", Hue::Green}, {L"Warning", Hue::Yellow},
                  {L"Critical", Hue::Red}};
    // One capture of the whole map window serves every legend word; the swatch is looked for in
    // the 24 pixels left of each word, at its middle height.
    const CShot map(windows.Map());
    for (int i = 0; i < 4; ++i) {
        const HWND hWord = ::GetDlgItem(windows.Map(), kIdFirstLegend + i);
        EXPECT_EQ(uidriver::WindowText(hWord), legend[i].pszWord);
        EXPECT_TRUE(::IsWindowVisible(hWord));
        RECT rc{};
        ::GetWindowRect(hWord, &rc);
        ::MapWindowPoints(nullptr, windows.Map(), reinterpret_cast<POINT*>(&rc), 2);
        bool bSwatch = false;
        for (int x = rc.left - 24; x < rc.left; ++x)
            bSwatch = bSwatch || HueOf(map.At(x, (rc.top + rc.bottom) / 2)) == legend[i].hue;
        EXPECT_TRUE(bSwatch) << "no " << HueName(legend[i].hue) << " swatch beside "
                             << wintest::Narrow(legend[i].pszWord);
    }
}

TEST_F(MapWindow, PrinterTypesAndTheOthersLookDifferent)
{
    CMapWindows windows(m_host);
    ASSERT_TRUE(windows.Map());
    // All of one status, so that only the pictograms can differ.
    m_host.Change([](CFakeHost& a_host) {
        // The loop variable is a copy, changed and then put back.
        for (auto [nId, symbol] : a_host.m_map.Symbols()) {
            symbol.nStatus = 2;
            a_host.m_map.PutSymbol(symbol);
        }
    });
    ovw::NotifyMapWindows();
    // Green everywhere shows that the notice was taken in before the tiles are compared.
    for (std::size_t i = 0; i < 5; ++i)
        ASSERT_TRUE(windows.WaitHue(i, Hue::Green)) << "symbol " << i;
    const CShot canvas(windows.Canvas());
    const ovw::CSymbolGrid grid = windows.Grid();
    std::vector<std::vector<DWORD>> tiles;
    for (std::size_t i = 0; i < 5; ++i) {
        const ovw::CBox tile = grid.Tile(i);
        tiles.push_back(canvas.Block({tile.nLeft, tile.nTop, tile.nRight, tile.nBottom}));
    }
    // Every pair of tiles must differ: the three printer types, the computer and the plain router.
    for (std::size_t i = 0; i < tiles.size(); ++i)
        for (std::size_t j = i + 1; j < tiles.size(); ++j)
            EXPECT_NE(tiles[i], tiles[j]) << "symbols " << i << " and " << j << " are drawn alike";
}

TEST_F(MapWindow, ChoosingASubmapShowsItsSymbols)
{
    CMapWindows windows(m_host);
    ASSERT_TRUE(windows.Map());
    const HWND hList = windows.Submaps();
    ASSERT_EQ(::SendMessageW(hList, LB_GETCOUNT, 0, 0), 2);
    wchar_t text[64] = {};
    ::SendMessageW(hList, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"Building B");
    // The first submap is selected at start.
    EXPECT_EQ(::SendMessageW(hList, LB_GETCURSEL, 0, 0), 0);
    // The red laser at index 1 shows the canvas has been drawn before the tooltips are read.
    ASSERT_TRUE(windows.WaitHue(1, Hue::Red));
    // The symbol drawn as a plain box tells its type in its tooltip.
    const std::vector<std::wstring> tips = windows.TipTexts();
    // One tooltip per symbol, in drawing order, so the fifth belongs to the router.
    ASSERT_EQ(tips.size(), 5u);
    EXPECT_NE(tips[4].find(L"router-1"), std::wstring::npos);
    EXPECT_NE(tips[4].find(L"Network:Router"), std::wstring::npos);

    // A click on the second entry, as the mouse makes it.
    const int nHeight = static_cast<int>(::SendMessageW(hList, LB_GETITEMHEIGHT, 0, 0));
    // One and a half item heights down is the middle of the second row.
    uidriver::ClickAt(hList, 5, nHeight + nHeight / 2);
    EXPECT_TRUE(windows.WaitHue(0, Hue::Green));
    // laser-b alone: where the red laser was, the canvas's background.
    EXPECT_TRUE(uidriver::WaitFor([&] {
        const POINT pt = windows.StatusPoint(1);
        // After the switch only one symbol is shown, so the second tile's place shows the window
        // background.
        return CShot(windows.Canvas()).At(pt.x, pt.y) == SysPixel(COLOR_WINDOW);
    }));
    EXPECT_EQ(windows.TipTexts().size(), 1u);
}

TEST_F(MapWindow, TheContextMenuInvokesAnActionWithTheSelectedObjects)
{
    CMapWindows windows(m_host);
    ASSERT_TRUE(windows.Map());
    // laser, then ink and hub added with Ctrl, ink taken out again.
    windows.Click(1);
    windows.Click(2, true);
    windows.Click(0, true);
    windows.Click(2, true);
    EXPECT_TRUE(windows.WaitFramed({0, 1}, 5));
    // Bitmaps kept for a person to look at; the check is only that they could be saved.
    EXPECT_TRUE(uidriver::SaveWindowBitmap(windows.Map(), L"map_window.bmp"));
    EXPECT_TRUE(uidriver::SaveWindowBitmap(windows.Events(), L"event_browser.bmp"));

    // A right click on a selected symbol keeps the selection.
    windows.Click(0, false, true);
    HWND hPopup = windows.WaitForPopupMenu();
    ASSERT_TRUE(hPopup);
    // MN_GETHMENU gets the menu handle from the open popup window.
    const HMENU hMenu = reinterpret_cast<HMENU>(::SendMessageW(hPopup, MN_GETHMENU, 0, 0));
    ASSERT_TRUE(hMenu);
    EXPECT_EQ(MenuTexts(hMenu), (std::vector<std::wstring>{L"Mapwick", L"Inventory"}));
    EXPECT_EQ(MenuTexts(::GetSubMenu(hMenu, 0)), (std::vector<std::wstring>{L"Status Window", L"Poll Now"}));
    // Its items drawn (dark text on the menu colour), for the picture.
    EXPECT_TRUE(uidriver::WaitFor([&] { return CShot(hPopup).HasDarkPixel(); }));
    EXPECT_TRUE(uidriver::SaveWindowBitmap(windows.Map(), L"map_window_menu.bmp"));
    // Mapwick, its submenu, its second action, chosen: as the keys do it.
    for (UINT vk : {VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN})
        uidriver::PressKey(windows.Map(), vk);
    ASSERT_TRUE(uidriver::WaitFor([&] { return m_host.Invoked().size() == 1; }));
    EXPECT_EQ(m_host.Invoked()[0].action, (CActionEntry{"Mapwick", "Poll Now"}));
    // The objects come in selection order: laser first, then hub.
    EXPECT_EQ(m_host.Invoked()[0].objects, (std::vector<std::uint32_t>{ObjectOf(symLaser), ObjectOf(symHub)}));

    // On a symbol that is not selected: that one alone.
    windows.Click(4, false, true);
    hPopup = windows.WaitForPopupMenu();
    ASSERT_TRUE(hPopup);
    // Down twice reaches the second application, whose submenu opens with its only action
    // highlighted.
    for (UINT vk : {VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN})
        uidriver::PressKey(windows.Map(), vk);
    ASSERT_TRUE(uidriver::WaitFor([&] { return m_host.Invoked().size() == 2; }));
    EXPECT_EQ(m_host.Invoked()[1].action, (CActionEntry{"Inventory", "Show Objects"}));
    EXPECT_EQ(m_host.Invoked()[1].objects, (std::vector<std::uint32_t>{ObjectOf(symRouter)}));
    EXPECT_TRUE(windows.WaitFramed({4}, 5));

    // A click on empty space clears the selection.
    const ovw::CBox after = windows.Grid().Tile(5);
    uidriver::ClickAt(windows.Canvas(), after.nLeft + 4, after.nTop + 4);
    EXPECT_TRUE(windows.WaitFramed({}, 5));
}

TEST_F(MapWindow, TheMenuBarOffersTheActionsForTheSelection)
{
    CMapWindows windows(m_host);
    ASSERT_TRUE(windows.Map());
    const HMENU hMenu = MapMenu(windows.Map());
    EXPECT_EQ(MenuTexts(hMenu),
              (std::vector<std::wstring>{L"Mapwick", L"Inventory", L"-", L"&Event Browser", L"-", L"E&xit"}));
    // Menu items are chosen by their command: popup menus of the menu bar
    // are not driven here.
    const UINT nShow = CommandOf(hMenu, L"Inventory", L"Show Objects");
    ASSERT_NE(nShow, 0u);
    ::PostMessageW(windows.Map(), WM_COMMAND, nShow, 0);
    // Posted messages are handled in order on the windows' thread, so the second command sees the
    // click's selection.
    windows.Click(3);
    ::PostMessageW(windows.Map(), WM_COMMAND, nShow, 0);
    ASSERT_TRUE(uidriver::WaitFor([&] { return m_host.Invoked().size() == 2; }));
    EXPECT_TRUE(m_host.Invoked()[0].objects.empty());
    EXPECT_EQ(m_host.Invoked()[1].objects, (std::vector<std::uint32_t>{ObjectOf(symDots)}));

    // An application that goes takes its menu with it; a command of its
    // menu that was still open then does nothing.
    const UINT nPoll = CommandOf(hMenu, L"Mapwick", L"Poll Now");
    m_host.Change([](CFakeHost& a_host) { a_host.m_actions = {{"Inventory", "Show Objects"}}; });
    ovw::NotifyMapWindows();
    EXPECT_TRUE(uidriver::WaitFor([&] { return IndexOf(MapMenu(windows.Map()), L"Mapwick") < 0; }));
    ::PostMessageW(windows.Map(), WM_COMMAND, nPoll, 0);
    ::PostMessageW(windows.Map(), WM_COMMAND, nShow, 0);
    // Handled in order: had the first done anything, it would be third.
    ASSERT_TRUE(uidriver::WaitFor([&] { return m_host.Invoked().size() >= 3; }));
    EXPECT_EQ(m_host.Invoked()[2].action, (CActionEntry{"Inventory", "Show Objects"}));
}

TEST_F(MapWindow, ANoticeBringsInTheHostsChanges)
{
    CMapWindows windows(m_host);
    ASSERT_TRUE(windows.Map());
    windows.Click(2);
    ASSERT_TRUE(windows.WaitFramed({2}, 5));
    // Renames the map, turns the laser green, removes the hub and adds 30 events, all in one
    // locked change.
    m_host.Change([](CFakeHost& a_host) {
        a_host.m_map.strName = "Campus West";
        ovw::CSymbol laser = *a_host.m_map.Symbol(symLaser);
        laser.nStatus = 2;
        a_host.m_map.PutSymbol(laser);
        a_host.m_map.EraseSymbol(symHub);
        for (int i = 0; i < 30; ++i)
            a_host.m_events.push_back({"2024-05-02 11:00:00", 3, "line " + std::to_string(i)});
    });
    // From another thread than the windows', more than once.
    std::thread([] {
        ovw::NotifyMapWindows();
        ovw::NotifyMapWindows();
    }).join();
    EXPECT_TRUE(uidriver::WaitFor([&] { return uidriver::WindowText(windows.Map()) == L"Map - Campus West"; }));
    // The hub is gone: the laser moved to the first place, green now.
    EXPECT_TRUE(windows.WaitHue(0, Hue::Green));
    EXPECT_TRUE(windows.WaitHue(1, Hue::Yellow));
    EXPECT_TRUE(windows.WaitFramed({1}, 4)) << "the ink printer is still selected";

    // The event browser scrolled to the newest line.
    const HWND hList = windows.EventList();
    // Three fixture events plus thirty added.
    ASSERT_EQ(::SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0), 33);
    const int nTop = static_cast<int>(::SendMessageW(hList, LVM_GETTOPINDEX, 0, 0));
    const int nPage = static_cast<int>(::SendMessageW(hList, LVM_GETCOUNTPERPAGE, 0, 0));
    // Scrolled off the top, with the last row within the visible page.
    EXPECT_GT(nTop, 0);
    EXPECT_GE(nTop + nPage, 33);
}

TEST_F(MapWindow, ATallSubmapScrollsAndClicksHitWhatIsShown)
{
    constexpr std::uint32_t kCount = 30, kFirst = 301;
    // Made before the windows start. The second submap gets 30 computers, the last red and the
    // rest green, and laser-b is removed so they are its only symbols.
    m_host.Change([](CFakeHost& a_host) {
        for (std::uint32_t i = 0; i < kCount; ++i)
            a_host.m_map.PutSymbol(
                Symbol(kFirst + i, 2, "pc-" + std::to_string(i), "Computer:Generic", i + 1 == kCount ? 4 : 2));
        a_host.m_map.EraseSymbol(symOtherLaser);
    });
    CMapWindows windows(m_host);
    ASSERT_TRUE(windows.Map());
    const HWND hList = windows.Submaps();
    const int nHeight = static_cast<int>(::SendMessageW(hList, LB_GETITEMHEIGHT, 0, 0));
    // Chooses the second submap, as in the submap test.
    uidriver::ClickAt(hList, 5, nHeight + nHeight / 2);
    ASSERT_TRUE(windows.WaitHue(0, Hue::Green));

    ::PostMessageW(windows.Canvas(), WM_VSCROLL, SB_BOTTOM, 0);
    int nScroll = 0;
    // Keeps the scroll position once it is past 0; the test takes it as pixels.
    ASSERT_TRUE(uidriver::WaitFor([&] { return (nScroll = ::GetScrollPos(windows.Canvas(), SB_VERT)) > 0; }));
    const ovw::CBox last = windows.Grid().Tile(kCount - 1);
    // Converts the last tile's grid position to the canvas's scrolled client position.
    const int y = (last.nTop + last.nBottom) / 2 - nScroll;
    RECT rc{};
    ::GetClientRect(windows.Canvas(), &rc);
    ASSERT_LT(y, rc.bottom);
    // Red at the converted point shows that the last symbol is drawn there.
    EXPECT_TRUE(uidriver::WaitFor([&] { return HueOf(CShot(windows.Canvas()).At(last.nLeft + 4, y)) == Hue::Red; }));

    // A click there selects the last symbol, not the one under it unscrolled.
    uidriver::ClickAt(windows.Canvas(), (last.nLeft + last.nRight) / 2, y);
    const HMENU hMenu = MapMenu(windows.Map());
    ::PostMessageW(windows.Map(), WM_COMMAND, CommandOf(hMenu, L"Mapwick", L"Status Window"), 0);
    ASSERT_TRUE(uidriver::WaitFor([&] { return m_host.Invoked().size() == 1; }));
    EXPECT_EQ(m_host.Invoked()[0].objects, (std::vector<std::uint32_t>{ObjectOf(kFirst + kCount - 1)}));
}

TEST_F(MapWindow, TheEventBrowserListsTimeSeverityAndText)
{
    CMapWindows windows(m_host);
    ASSERT_TRUE(windows.Events());
    const windump::CListViewContent content = windump::ReadListView(windows.EventList());
    ASSERT_TRUE(content.bReadable);
    EXPECT_EQ(content.columns, (std::vector<std::wstring>{L"Time", L"Severity", L"Message"}));
    // Severity 9 is shown as its number alone.
    const std::vector<std::vector<std::wstring>> expected = {
        {L"2024-05-02 10:00:01", L"4 INFO", L"laser-2f found"},
        {L"2024-05-02 10:04:17", L"16 ERROR", L"laser-2f: Papierstau in Fach 2 \u2013 bitte pr\u00FCfen"},
        {L"2024-05-02 10:05:00", L"9", L"an odd severity"},
    };
    ASSERT_EQ(content.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(content.rows[i].texts, expected[i]) << "row " << i;

    // Lines that are not the old ones continued replace them.
    m_host.Change([](CFakeHost& a_host) { a_host.m_events = {{"2024-05-03 08:00:00", 8, "restarted"}}; });
    ovw::NotifyMapWindows();
    const std::vector<std::wstring> restarted = {L"2024-05-03 08:00:00", L"8 WARNING", L"restarted"};
    EXPECT_TRUE(uidriver::WaitFor([&] {
        const windump::CListViewContent now = windump::ReadListView(windows.EventList());
        return now.rows.size() == 1 && now.rows[0].texts == restarted;
    }));

    // Its close box hides it; the map window's menu brings it back.
    ::PostMessageW(windows.Events(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(uidriver::WaitFor([&] { return !::IsWindowVisible(windows.Events()); }));
    EXPECT_TRUE(::IsWindow(windows.Map()));
    const HMENU hMenu = MapMenu(windows.Map());
    ::PostMessageW(windows.Map(), WM_COMMAND, ::GetMenuItemID(hMenu, IndexOf(hMenu, L"&Event Browser")), 0);
    EXPECT_TRUE(uidriver::WaitFor([&] { return ::IsWindowVisible(windows.Events()) != FALSE; }));
    EXPECT_EQ(m_host.m_nClosed, 0);
}

TEST_F(MapWindow, WithoutAMapTheWindowSaysSo)
{
    // Set before the windows start, so the first snapshot finds no map.
    m_host.m_bHasMap = false;
    CMapWindows windows(m_host);
    ASSERT_TRUE(windows.Map());
    EXPECT_EQ(uidriver::WindowText(windows.Map()), L"Map - (no map open)");
    EXPECT_EQ(::SendMessageW(windows.Submaps(), LB_GETCOUNT, 0, 0), 0);
    const POINT pt = windows.StatusPoint(0);
    // No symbols are drawn, so the first tile's place shows the window background.
    EXPECT_TRUE(uidriver::WaitFor([&] { return CShot(windows.Canvas()).At(pt.x, pt.y) == SysPixel(COLOR_WINDOW); }));
}

TEST_F(MapWindow, EveryWayOfClosingEndsTheLoop)
{
    enum How { closeBox, exitCommand, hostCloses };
    const struct {
        How how;
        const char* pszName;
        int nClosedCalls;
    } cases[] = {{closeBox, "close box", 1}, {exitCommand, "Exit", 1}, {hostCloses, "CloseMapWindows", 0}};
    for (const auto& c : cases) {
        // A fresh host and windows for each case, because each case ends the loop.
        CFakeHost host;
        CMapWindows windows(host);
        ASSERT_TRUE(windows.Map()) << c.pszName;
        const HWND hMap = windows.Map(), hEvents = windows.Events();
        switch (c.how) {
        case closeBox: ::PostMessageW(hMap, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        case exitCommand: {
            const HMENU hMenu = MapMenu(hMap);
            ::PostMessageW(hMap, WM_COMMAND, ::GetMenuItemID(hMenu, IndexOf(hMenu, L"E&xit")), 0);
            break;
        }
        case hostCloses: ovw::CloseMapWindows(); break;
        }
        // Every way of closing ends RunMapWindows with 0.
        EXPECT_EQ(windows.WaitEnded(), 0) << c.pszName;
        EXPECT_EQ(host.m_nClosed, c.nClosedCalls) << c.pszName;
        // Both windows must be destroyed, not just hidden.
        EXPECT_FALSE(::IsWindow(hMap)) << c.pszName;
        EXPECT_FALSE(::IsWindow(hEvents)) << c.pszName;
        // With no windows, a notice goes nowhere.
        ovw::NotifyMapWindows();
    }
}

TEST_F(MapWindow, OneSetOfWindowsAtATime)
{
    CMapWindows windows(m_host);
    ASSERT_TRUE(windows.Map());
    CFakeHost other;
    // A second RunMapWindows while one runs returns -1 at once on the calling thread.
    EXPECT_EQ(ovw::RunMapWindows(other, ::GetModuleHandleW(nullptr), SW_SHOWNORMAL), -1);
}

} // namespace
