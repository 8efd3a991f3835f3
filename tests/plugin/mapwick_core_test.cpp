// Mapwick's core against a fake map: results of a map opened before the
// current one dropped (and what the 16 bits of the messages keep), the
// symbol status for a printer's highest severity, alert texts written once
// while they stay, one line per name, to the station or the event browser,
// what a found or reset printer does to its symbols, and the targets of a
// polling cycle.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "MapwickCore.h"
#include "MapwickParams.h"
#include "PrinterAlert.h"

namespace {

// A symbol as the fake map keeps it: what was done to it.
struct CSymbolState {
    std::uint32_t nObject = 0;
    bool bOwn = false;
    std::int32_t nMarkTech = 0;  // the printer look's technology; 0 none
    int nResets = 0;
    std::int32_t nStatus = 0;
};

struct CLine {
    std::string strStation;  // empty: the event browser
    std::int32_t nCode = 0;
    std::string strName;
    std::string strText;
    bool operator==(const CLine&) const = default;
};

class CFakeSymbol : public IMapSymbol {
public:
    explicit CFakeSymbol(CSymbolState& a_state) : m_state(a_state) {}
    std::uint32_t GetObjectId() const override { return m_state.nObject; }
    bool IsOwn() const override { return m_state.bOwn; }
    void MarkPrinter(std::int32_t a_nMarkTech) override
    {
        m_state.nMarkTech = a_nMarkTech;
        m_state.bOwn = true;
    }
    void ResetPrinter() override
    {
        ++m_state.nResets;
        m_state.nMarkTech = 0;
        m_state.bOwn = false;
    }
    void SetStatus(std::int32_t a_nStatus) override { m_state.nStatus = a_nStatus; }

private:
    CSymbolState& m_state;
};

class CFakeMap : public IMapwickMap {
public:
    void ForSymbolsOfObject(std::uint32_t a_nObject, const std::function<void(IMapSymbol&)>& a_each) override
    {
        for (CSymbolState& state : symbols)
            if (state.nObject == a_nObject) {
                CFakeSymbol symbol(state);
                a_each(symbol);
            }
    }
    std::vector<CPrinter> AppSymbols() override
    {
        std::vector<CPrinter> printers;
        for (const CSymbolState& state : symbols)
            if (state.bOwn)
                printers.push_back({"127.0.0." + std::to_string(state.nObject), state.nObject});
        return printers;
    }
    std::vector<std::string> AlertNames(std::uint32_t a_nObject) override { return names[a_nObject]; }
    std::string StationAddress() override { return strStation; }
    void WriteAlertLine(std::int32_t a_nCode, const std::string& a_strName, const std::string& a_strText) override
    {
        lines.push_back({"", a_nCode, a_strName, a_strText});
    }
    void SendEvent(const std::string& a_strStation, std::int32_t a_nCode, const std::string& a_strName,
                   const std::string& a_strText) override
    {
        lines.push_back({a_strStation, a_nCode, a_strName, a_strText});
    }

    std::vector<CSymbolState> symbols;
    std::map<std::uint32_t, std::vector<std::string>> names;
    std::string strStation;
    std::vector<CLine> lines;
};

CAlertTable Alerts(const std::vector<std::pair<std::uint32_t, std::int32_t>>& a_severities)
{
    CAlertTable table;
    for (const auto& [nIndex, nSeverity] : a_severities) {
        CPrinterAlert& alert = table.Take(nIndex);
        alert.m_nSeverity = nSeverity;
        alert.m_strMessage = "alert " + std::to_string(nIndex) + ".";
    }
    return table;
}

class MapwickCoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        CMapwickSettings settings;
        settings.bWriteEvent = true;
        m_core.Settings().Set(settings);
        m_map.names[7] = {"laser.example", "1A:00A0C9123456"};
        m_map.symbols = {{7, true}, {7, false}, {8, true}};
        m_nMapId = m_core.OpenedMap();
    }
    CSymbolState& Symbol(std::size_t a_n) { return m_map.symbols[a_n]; }
    // As the poller reports a printer: its status, then its texts.
    void Poll(std::uint32_t a_nObject, const CAlertTable& a_alerts, std::int32_t a_nMapId)
    {
        const std::uintptr_t wParam = ObjectParam(a_nMapId, a_nObject);
        m_core.OnStatus(ParamMapId(wParam), ParamObject(wParam), CMapwickCore::StatusForAlerts(a_alerts));
        if (m_core.CollectPolledAlerts(a_nObject, 1, a_alerts)) {
            const std::intptr_t lParam = ValueParam(a_alerts.GetHighestSeverity(), 1);
            m_core.OnWriteAlerts(ParamMapId(wParam), ParamObject(wParam), ParamDevice(lParam), ParamValue(lParam));
        }
    }

    CFakeMap m_map;
    CMapwickCore m_core{m_map};
    std::int32_t m_nMapId = 0;
};

// A printer's symbol status is that of its highest severity; critical is
// above warning whatever their numbers, and no answer above both.
TEST_F(MapwickCoreTest, StatusForTheHighestSeverity)
{
    const struct {
        std::vector<std::pair<std::uint32_t, std::int32_t>> severities;
        std::int32_t nStatus;
    } cases[] = {
        {{}, 2},
        {{{1, severityOther}}, 2},
        {{{1, severityWarning}}, 3},
        {{{1, severityWarning}, {2, severityCritical}}, 4},
        {{{1, severityCritical}, {2, severityWarning}}, 4},
        {{{1, severityCritical}, {2, severityNoAnswer}, {3, severityWarning}}, 4},
        {{{1, 7}}, 1},
    };
    for (const auto& c : cases) {
        Poll(7, Alerts(c.severities), m_nMapId);
        EXPECT_EQ(Symbol(0).nStatus, c.nStatus) << c.severities.size();
    }
    // The object's own symbol has the printer look; another symbol of it
    // is made a plain computer and gets no status.
    EXPECT_EQ(Symbol(0).nMarkTech, 1);
    EXPECT_EQ(Symbol(1).nStatus, 0);
    EXPECT_GT(Symbol(1).nResets, 0);
}

// Results of a map opened before the current one are dropped, whatever
// they are; the 16 bits a map id travels in keep only its low half.
TEST_F(MapwickCoreTest, ResultsOfAnEarlierMapAreDropped)
{
    const std::int32_t nOld = m_nMapId;
    const std::int32_t nNew = m_core.OpenedMap();
    Poll(7, Alerts({{1, severityCritical}}), nOld);
    m_core.OnPrinterFound(nOld, 8);
    m_core.OnPrinterGone(nOld, 7);
    EXPECT_FALSE(m_core.OnSearchFinished(nOld));
    EXPECT_EQ(Symbol(0).nStatus, 0);
    EXPECT_EQ(Symbol(0).nResets, 0);
    EXPECT_EQ(Symbol(2).nMarkTech, 0);
    EXPECT_TRUE(m_map.lines.empty());
    // The current map's are taken, and the texts the old one left wait.
    EXPECT_TRUE(m_core.OnSearchFinished(nNew));
    Poll(7, Alerts({{1, severityCritical}}), nNew);
    EXPECT_EQ(Symbol(0).nStatus, 4);
    ASSERT_EQ(m_map.lines.size(), 2u);
    EXPECT_EQ(m_map.lines[0].strText, "alert 1.");

    // Ids that differ only above 16 bits are one id on the way.
    while ((m_core.OpenedMap() & 0xFFFF) != (nNew & 0xFFFF)) {
    }
    EXPECT_TRUE(m_core.IsCurrent16(ParamMapId(ObjectParam(nNew, 7))));
    EXPECT_FALSE(m_core.IsCurrent16(ParamMapId(ObjectParam(nNew + 1, 7))));
}

// An object id travels in 16 bits: a report of object 0x10008 reaches the
// symbols of object 8, the way the registered messages carry it.
TEST_F(MapwickCoreTest, AnObjectIdAbove16BitsArrivesAsItsLowHalf)
{
    m_map.symbols.push_back({0x10008, true});
    Poll(0x10008, Alerts({{1, severityWarning}}), m_nMapId);
    EXPECT_EQ(Symbol(2).nStatus, 3);
    EXPECT_EQ(m_map.symbols.back().nStatus, 0);
}

// One line per name for a device's new texts; a text stays written while
// its alert stays, and is written again once it went and came back.
TEST_F(MapwickCoreTest, EachAlertIsWrittenOncePerNameWhileItStays)
{
    Poll(7, Alerts({{1, severityWarning}, {2, severityCritical}}), m_nMapId);
    const std::vector<CLine> first = {{"", 16, "laser.example", "alert 1. alert 2."},
                                      {"", 16, "1A:00A0C9123456", "alert 1. alert 2."}};
    EXPECT_EQ(m_map.lines, first);
    m_map.lines.clear();
    Poll(7, Alerts({{1, severityWarning}, {2, severityCritical}}), m_nMapId);
    EXPECT_TRUE(m_map.lines.empty());
    Poll(7, Alerts({{1, severityWarning}, {3, severityWarning}}), m_nMapId);
    ASSERT_EQ(m_map.lines.size(), 2u);
    EXPECT_EQ(m_map.lines[0].strText, "alert 3.");
    EXPECT_EQ(m_map.lines[0].nCode, 8);
    m_map.lines.clear();
    // No alerts: the device's texts go, and come back new.
    Poll(7, Alerts({}), m_nMapId);
    Poll(7, Alerts({{1, severityWarning}}), m_nMapId);
    ASSERT_EQ(m_map.lines.size(), 2u);
    EXPECT_EQ(m_map.lines[0].strText, "alert 1.");
}

// With a station the lines go to it as events; with writing off nothing is
// written, and the texts count as written all the same.
TEST_F(MapwickCoreTest, StationOrEventBrowserOrNothing)
{
    m_map.strStation = "127.0.0.31";
    Poll(7, Alerts({{1, severityCritical}}), m_nMapId);
    ASSERT_EQ(m_map.lines.size(), 2u);
    EXPECT_EQ(m_map.lines[1], (CLine{"127.0.0.31", 16, "1A:00A0C9123456", "alert 1."}));

    m_map.lines.clear();
    CMapwickSettings settings = m_core.Settings().Get();
    settings.bWriteEvent = false;
    m_core.Settings().Set(settings);
    Poll(7, Alerts({{1, severityCritical}, {2, severityWarning}}), m_nMapId);
    EXPECT_TRUE(m_map.lines.empty());
    settings.bWriteEvent = true;
    m_core.Settings().Set(settings);
    Poll(7, Alerts({{1, severityCritical}, {2, severityWarning}}), m_nMapId);
    EXPECT_TRUE(m_map.lines.empty());
}

// A printer the search finds gets the printer look of its first device's
// technology; one that is no printer (any more) loses it on its own
// symbols, and the database forgets it.
TEST_F(MapwickCoreTest, FoundAndResetPrinters)
{
    m_map.symbols = {{7, false}, {8, true}, {8, false}};
    m_core.RecordFound(7, true, 2, 12);
    m_core.RecordFound(7, true, 3, 6);
    m_core.OnPrinterFound(m_nMapId, 7);
    EXPECT_EQ(Symbol(0).nMarkTech, 12);
    m_core.OnPrinterFound(m_nMapId, 8);  // nothing stored: technology 1, on every symbol of it
    EXPECT_EQ(Symbol(1).nMarkTech, 1);
    EXPECT_EQ(Symbol(2).nMarkTech, 1);

    m_core.RecordGone(7);
    m_core.OnPrinterGone(m_nMapId, 7);
    EXPECT_EQ(Symbol(0).nResets, 1);
    {
        std::lock_guard<std::mutex> hold(m_core.Database().lock);
        EXPECT_FALSE(m_core.Database().doc.m_symbols.IsPlatformSnmp(7));
    }
    m_map.symbols[2] = {8, false};  // the plug-in's application taken off it meanwhile
    m_core.OnPrinterGone(m_nMapId, 8);
    EXPECT_EQ(Symbol(1).nResets, 1);
    EXPECT_EQ(Symbol(2).nResets, 0);  // not the plug-in's
}

// A polling cycle reads the plug-in's symbols, each the way the search
// reached it.
TEST_F(MapwickCoreTest, PollTargets)
{
    m_core.RecordFound(8, true, 1, 1);
    const auto targets = m_core.PollTargets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].first, 7u);
    EXPECT_FALSE(targets[0].second.bPlatform);
    EXPECT_EQ(targets[1].first, 8u);
    EXPECT_TRUE(targets[1].second.bPlatform);
    EXPECT_EQ(targets[1].second.strAddress, "127.0.0.8");
}

TEST(MapwickSettings, StoredValuesAndTheirDefaults)
{
    EXPECT_TRUE(CMapwickSettings::FlagFromStored(1));
    EXPECT_FALSE(CMapwickSettings::FlagFromStored(2));
    for (const auto& [nStored, nMinutes] :
         std::vector<std::pair<std::uint32_t, int>>{{0, 1}, {1, 1}, {5, 5}, {60, 60}, {61, 60}, {0xFFFFFFFFu, 60}})
        EXPECT_EQ(CMapwickSettings::PollingTimeFromStored(nStored), nMinutes) << nStored;
}

} // namespace
