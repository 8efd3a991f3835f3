/*
 * Turns store records into what a map window shows and acts on: action entries grouped by
 * application, a shape per symbol type, a colour and word per status, severity texts, a grid that
 * places symbol cells and finds which one a point hits, and a selection of symbol ids kept in
 * click order. Every grid box derives from the one column count fixed at construction, so drawing,
 * Height and HitTest agree only when they use the same grid. Selection calls that take the shown
 * symbols look ids up in that list, so ids not in it are dropped or skipped.
 */
#include "MapView.h"

#include <algorithm>

namespace ovw {

// Groups appear in the order their application first appears, and each holds indexes into
// a_actions, so the indexes only mean something against that same list.
std::vector<CActionGroup> GroupActions(const std::vector<CActionEntry>& a_actions)
{
    std::vector<CActionGroup> groups;
    for (std::size_t i = 0; i < a_actions.size(); ++i) {
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const CActionGroup& a_group) { return a_group.strApp == a_actions[i].strApp; });
        if (it == groups.end())
            it = groups.insert(groups.end(), CActionGroup{a_actions[i].strApp, {}});
        it->actions.push_back(i);
    }
    return groups;
}

// Only these exact type texts match; any other type falls back to a plain box.
SymbolShape ShapeOfType(const std::string& a_strType)
{
    if (a_strType == "Computer:Generic")
        return SymbolShape::Computer;
    if (a_strType == "Device:OrvanPage")
        return SymbolShape::PagePrinter;
    if (a_strType == "Device:OrvanInk")
        return SymbolShape::InkPrinter;
    if (a_strType == "Device:OrvanSidm")
        return SymbolShape::ImpactPrinter;
    return SymbolShape::Box;
}

// Any code outside 1 to 4 is drawn grey.
CRgb StatusColour(std::int32_t a_nStatus)
{
    switch (a_nStatus) {
    case 1: return {64, 128, 255};
    case 2: return {0, 200, 64};
    case 3: return {255, 224, 0};
    case 4: return {232, 32, 32};
    default: return {168, 168, 168};
    }
}

// An unknown code gives an empty word.
std::string StatusWord(std::int32_t a_nStatus)
{
    switch (a_nStatus) {
    case 1: return "Undetermined";
    case 2: return "Normal";
    case 3: return "Warning";
    case 4: return "Critical";
    default: return {};
    }
}

// For example, 8 gives "8 WARNING", while an unnamed severity such as 5 gives just "5".
std::string SeverityText(std::int32_t a_nSeverity)
{
    const char* pszWord = a_nSeverity == 4    ? "INFO"
                          : a_nSeverity == 8  ? "WARNING"
                          : a_nSeverity == 16 ? "ERROR"
                          : a_nSeverity == 32 ? "DISASTER"
                                              : nullptr;
    return std::to_string(a_nSeverity) + (pszWord ? std::string(" ") + pszWord : std::string());
}

// Gives the status codes that StatusColour and StatusWord take: 4 gives Normal, 8 Warning, and 16
// and 32 Critical; any other severity gives 0, which has no word and is drawn grey.
std::int32_t SeverityStatus(std::int32_t a_nSeverity)
{
    switch (a_nSeverity) {
    case 4: return 2;
    case 8: return 3;
    case 16:
    case 32: return 4;
    default: return 0;
    }
}

// At least one column, even when the width minus the margins holds no whole cell, so the divisions
// in Cell, Height and HitTest never divide by zero.
CSymbolGrid::CSymbolGrid(int a_nWidth) : m_nColumns(std::max(1, (a_nWidth - 2 * kMargin) / kCellWidth)) {}

// Cells run row by row: with 3 columns, index 4 is column 1 of row 1.
CBox CSymbolGrid::Cell(std::size_t a_nIndex) const
{
    const int nColumn = static_cast<int>(a_nIndex % static_cast<std::size_t>(m_nColumns));
    const int nRow = static_cast<int>(a_nIndex / static_cast<std::size_t>(m_nColumns));
    const int x = kMargin + nColumn * kCellWidth, y = kMargin + nRow * kCellHeight;
    return {x, y, x + kCellWidth, y + kCellHeight};
}

CBox CSymbolGrid::Tile(std::size_t a_nIndex) const
{
    const CBox cell = Cell(a_nIndex);
    // The tile is centred across the cell and sits 8 below its top.
    const int x = cell.nLeft + (kCellWidth - kTileWidth) / 2, y = cell.nTop + 8;
    return {x, y, x + kTileWidth, y + kTileHeight};
}

CBox CSymbolGrid::Label(std::size_t a_nIndex) const
{
    const CBox cell = Cell(a_nIndex);
    const CBox tile = Tile(a_nIndex);
    // The label fills the cell below the tile, starting 6 under it and inset 4 at the sides and
    // bottom.
    return {cell.nLeft + 4, tile.nBottom + 6, cell.nRight - 4, cell.nBottom - 4};
}

int CSymbolGrid::Height(std::size_t a_nCount) const
{
    const auto nColumns = static_cast<std::size_t>(m_nColumns);
    // Rounds up: 7 symbols in 3 columns take 3 rows, and 0 symbols leave only the two margins.
    const std::size_t nRows = (a_nCount + nColumns - 1) / nColumns;
    return 2 * kMargin + static_cast<int>(nRows) * kCellHeight;
}

std::optional<std::size_t> CSymbolGrid::HitTest(int a_x, int a_y, std::size_t a_nCount) const
{
    // Rejected before dividing, because integer division would truncate a negative offset to 0 and
    // land the point in the first row or column.
    if (a_x < kMargin || a_y < kMargin)
        return std::nullopt;
    const int nColumn = (a_x - kMargin) / kCellWidth;
    if (nColumn >= m_nColumns)
        return std::nullopt;
    // A point in a cell but outside both the framed tile and the label hits nothing.
    const std::size_t nIndex = static_cast<std::size_t>((a_y - kMargin) / kCellHeight * m_nColumns + nColumn);
    if (nIndex >= a_nCount)
        return std::nullopt;
    const CBox tile = Tile(nIndex);
    const CBox label = Label(nIndex);
    // The frame drawn around a selected tile counts as the tile.
    const CBox around{tile.nLeft - 4, tile.nTop - 4, tile.nRight + 4, tile.nBottom + 4};
    if (around.Contains(a_x, a_y) || label.Contains(a_x, a_y))
        return nIndex;
    return std::nullopt;
}

bool CSelection::Contains(std::uint32_t a_nSymbol) const
{
    return std::find(m_symbols.begin(), m_symbols.end(), a_nSymbol) != m_symbols.end();
}

void CSelection::Click(std::uint32_t a_nSymbol, bool a_bControl)
{
    // A plain click makes the symbol the only one selected; a control click toggles it, adding it
    // at the end.
    if (!a_bControl) {
        m_symbols.assign(1, a_nSymbol);
        return;
    }
    const auto it = std::find(m_symbols.begin(), m_symbols.end(), a_nSymbol);
    if (it != m_symbols.end())
        m_symbols.erase(it);
    else
        m_symbols.push_back(a_nSymbol);
}

void CSelection::ClickForMenu(std::uint32_t a_nSymbol)
{
    // A menu click on a symbol already selected keeps the whole selection, so the menu acts on all
    // of it.
    if (!Contains(a_nSymbol))
        m_symbols.assign(1, a_nSymbol);
}

void CSelection::Keep(const std::vector<CSymbol>& a_shown)
{
    std::erase_if(m_symbols, [&](std::uint32_t a_nSymbol) {
        return std::none_of(a_shown.begin(), a_shown.end(),
                            [&](const CSymbol& a_symbol) { return a_symbol.nId == a_nSymbol; });
    });
}

// Each object is listed once, in the order its first selected symbol was selected; selected
// symbols not in a_shown add nothing.
std::vector<std::uint32_t> CSelection::Objects(const std::vector<CSymbol>& a_shown) const
{
    std::vector<std::uint32_t> objects;
    for (std::uint32_t nSymbol : m_symbols) {
        const auto it = std::find_if(a_shown.begin(), a_shown.end(),
                                     [&](const CSymbol& a_symbol) { return a_symbol.nId == nSymbol; });
        if (it != a_shown.end() && std::find(objects.begin(), objects.end(), it->nObject) == objects.end())
            objects.push_back(it->nObject);
    }
    return objects;
}

} // namespace ovw
