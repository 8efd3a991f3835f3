// What the map window shows, without the window: where each symbol of a
// submap sits in the grid and which one a point hits, the pictogram of a
// symbol type, the colours and words of the statuses, the selection, and the
// applications' actions grouped for the menus. Portable, so that the rules a
// user feels (what a click selects, which objects an action gets) are tested
// natively; MapWindow.cpp only draws and routes messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "MapStore.h"

namespace ovw {

// One action an application registered: shown under the application's name.
struct CActionEntry {
    std::string strApp;
    std::string strAction;
    bool operator==(const CActionEntry&) const = default;
};

// The actions of one application, in registration order: indexes into the
// list they were grouped from.
struct CActionGroup {
    std::string strApp;
    std::vector<std::size_t> actions;
};
// Applications in the order of their first action.
std::vector<CActionGroup> GroupActions(const std::vector<CActionEntry>& a_actions);

enum class SymbolShape { Computer, PagePrinter, InkPrinter, ImpactPrinter, Box };
SymbolShape ShapeOfType(const std::string& a_strType);

struct CRgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const CRgb&) const = default;
};
// The platform's status codes: 1 undetermined, 2 normal, 3 warning,
// 4 critical; anything else is shown grey.
CRgb StatusColour(std::int32_t a_nStatus);
// "Undetermined", "Normal", "Warning", "Critical"; empty for other codes.
std::string StatusWord(std::int32_t a_nStatus);
// An event line's severity as the event browser shows it: the number and,
// for the platform's alert severities, their word ("8 WARNING": 4 INFO,
// 8 WARNING, 16 ERROR, 32 DISASTER); else the number.
std::string SeverityText(std::int32_t a_nSeverity);
// The status colour an alert severity is shown in: INFO normal, WARNING
// warning, ERROR and DISASTER critical; 0 (grey) for other numbers.
std::int32_t SeverityStatus(std::int32_t a_nSeverity);

struct CBox {
    int nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;
    int Width() const { return nRight - nLeft; }
    int Height() const { return nBottom - nTop; }
    bool Contains(int a_x, int a_y) const { return a_x >= nLeft && a_x < nRight && a_y >= nTop && a_y < nBottom; }
    bool operator==(const CBox&) const = default;
};

// The symbols of a submap in rows of equal cells, left to right, as many
// columns as the width holds (at least one). Coordinates are the canvas's
// content, before scrolling.
class CSymbolGrid {
public:
    static constexpr int kMargin = 10;
    static constexpr int kCellWidth = 104;
    static constexpr int kCellHeight = 96;
    static constexpr int kTileWidth = 56;
    static constexpr int kTileHeight = 44;

    explicit CSymbolGrid(int a_nWidth);

    int Columns() const { return m_nColumns; }
    CBox Cell(std::size_t a_nIndex) const;
    // The status-coloured tile that carries the pictogram.
    CBox Tile(std::size_t a_nIndex) const;
    // The label (and, for an unknown type, the type name) under the tile.
    CBox Label(std::size_t a_nIndex) const;
    // The height the content of a_nCount symbols needs.
    int Height(std::size_t a_nCount) const;
    // The symbol at a point: its tile or label, not the gap around them.
    std::optional<std::size_t> HitTest(int a_x, int a_y, std::size_t a_nCount) const;

private:
    int m_nColumns;
};

// The selected symbols of the shown submap, in the order they were chosen.
class CSelection {
public:
    const std::vector<std::uint32_t>& Symbols() const { return m_symbols; }
    bool Contains(std::uint32_t a_nSymbol) const;

    // A click: only this symbol; with Ctrl, this one added or removed.
    void Click(std::uint32_t a_nSymbol, bool a_bControl);
    // A right click: a symbol that is not selected becomes the selection, so
    // that the menu acts on what was clicked; a selected one keeps the rest.
    void ClickForMenu(std::uint32_t a_nSymbol);
    void Clear() { m_symbols.clear(); }
    // After a new copy of the map: only the symbols still shown stay.
    void Keep(const std::vector<CSymbol>& a_shown);
    // The selected symbols' objects, each once, in selection order.
    std::vector<std::uint32_t> Objects(const std::vector<CSymbol>& a_shown) const;

private:
    std::vector<std::uint32_t> m_symbols;
};

} // namespace ovw
