// The map window's rules without a window: what clicks select and which
// objects an action then gets, which symbol a point hits, the order of the
// applications in the menus and the event browser's severity texts.
#include <gtest/gtest.h>

#include "MapView.h"

namespace {

using ovw::CSelection;
using ovw::CSymbol;
using ovw::CSymbolGrid;

CSymbol Symbol(std::uint32_t a_nId, std::uint32_t a_nObject)
{
    CSymbol symbol;
    symbol.nId = a_nId;
    symbol.nObject = a_nObject;
    return symbol;
}

TEST(MapSelection, ClicksSelectAsInAFileWindow)
{
    enum Kind { click, ctrl, menu };
    struct Step {
        Kind kind;
        std::uint32_t nSymbol;
        std::vector<std::uint32_t> expected;
    };
    const Step steps[] = {
        {click, 5, {5}},
        {ctrl, 7, {5, 7}},
        {ctrl, 3, {5, 7, 3}},
        {ctrl, 7, {5, 3}},      // Ctrl on a selected one takes it out
        {menu, 3, {5, 3}},      // a right click on a selected one keeps the rest
        {menu, 9, {9}},         // on another one selects only that
        {click, 9, {9}},
        {ctrl, 9, {}},
    };
    CSelection selection;
    for (const Step& step : steps) {
        if (step.kind == menu)
            selection.ClickForMenu(step.nSymbol);
        else
            selection.Click(step.nSymbol, step.kind == ctrl);
        EXPECT_EQ(selection.Symbols(), step.expected) << "after symbol " << step.nSymbol;
    }
}

TEST(MapSelection, ActionsGetEachObjectOnceInSelectionOrder)
{
    // Symbols 1 and 3 stand for the same object.
    std::vector<CSymbol> shown = {Symbol(1, 10), Symbol(2, 20), Symbol(3, 10), Symbol(4, 40)};
    CSelection selection;
    for (std::uint32_t nSymbol : {3u, 4u, 2u, 1u})
        selection.Click(nSymbol, true);
    EXPECT_EQ(selection.Objects(shown), (std::vector<std::uint32_t>{10, 40, 20}));

    // A new copy of the map without symbols 3 and 4: the rest stays selected.
    shown = {Symbol(1, 10), Symbol(2, 20), Symbol(5, 50)};
    selection.Keep(shown);
    EXPECT_EQ(selection.Symbols(), (std::vector<std::uint32_t>{2, 1}));
    EXPECT_EQ(selection.Objects(shown), (std::vector<std::uint32_t>{20, 10}));
}

TEST(MapGrid, APointHitsATileOrItsLabelOnly)
{
    const CSymbolGrid grid(2 * CSymbolGrid::kMargin + 3 * CSymbolGrid::kCellWidth + 20);
    ASSERT_EQ(grid.Columns(), 3);
    const std::size_t nCount = 5;
    const ovw::CBox tile = grid.Tile(4);  // second row, middle
    EXPECT_EQ(grid.Cell(4).nTop, grid.Cell(1).nBottom);
    EXPECT_EQ(grid.HitTest(tile.nLeft + 1, tile.nTop + 1, nCount), 4u);
    const ovw::CBox label = grid.Label(4);
    EXPECT_EQ(grid.HitTest(label.nRight - 1, label.nBottom - 1, nCount), 4u);
    // The space between the cells' tiles, and the cell after the last symbol.
    EXPECT_EQ(grid.HitTest(grid.Cell(4).nLeft + 1, tile.nTop + 1, nCount), std::nullopt);
    const ovw::CBox after = grid.Tile(5);
    EXPECT_EQ(grid.HitTest(after.nLeft + 1, after.nTop + 1, nCount), std::nullopt);
    // Right of the last column and above the first row.
    EXPECT_EQ(grid.HitTest(grid.Cell(2).nRight + 5, tile.nTop + 1, nCount), std::nullopt);
    EXPECT_EQ(grid.HitTest(tile.nLeft + 1, 2, nCount), std::nullopt);
    EXPECT_EQ(grid.Height(nCount), 2 * CSymbolGrid::kMargin + 2 * CSymbolGrid::kCellHeight);

    // Too narrow for one cell: still one column.
    EXPECT_EQ(CSymbolGrid(40).Columns(), 1);
}

TEST(MapActions, GroupedByApplicationInOrderOfFirstRegistration)
{
    const std::vector<ovw::CActionEntry> actions = {
        {"Mapwick", "Status"}, {"Inventory", "Show"}, {"Mapwick", "Poll"}, {"Other", "Go"}};
    const std::vector<ovw::CActionGroup> groups = ovw::GroupActions(actions);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].strApp, "Mapwick");
    EXPECT_EQ(groups[0].actions, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(groups[1].strApp, "Inventory");
    EXPECT_EQ(groups[1].actions, (std::vector<std::size_t>{1}));
    EXPECT_EQ(groups[2].actions, (std::vector<std::size_t>{3}));
}

TEST(MapTexts, SeverityShowsNumberAndWord)
{
    const std::pair<std::int32_t, const char*> cases[] = {
        {4, "4 INFO"}, {8, "8 WARNING"}, {16, "16 ERROR"}, {32, "32 DISASTER"}, {0, "0"}, {2, "2"}, {-1, "-1"}};
    for (const auto& [nSeverity, pszText] : cases)
        EXPECT_EQ(ovw::SeverityText(nSeverity), pszText);
    EXPECT_EQ(ovw::SeverityStatus(4), 2);
    EXPECT_EQ(ovw::SeverityStatus(8), 3);
    EXPECT_EQ(ovw::SeverityStatus(16), 4);
    EXPECT_EQ(ovw::SeverityStatus(3), 0);
}

} // namespace
