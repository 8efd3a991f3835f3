// The platform's calls answered from the map store in a folder of the test:
// maps made, opened and refused; nodes and symbols added and changed, each
// change on disk at once (a new platform on the same folder sees it); a
// read-only map left alone; field values, look-ups and the event browser;
// a call made to fail through the test seam; requests without their items.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Platform.h"

namespace {

namespace fs = std::filesystem;

ovw::CMessage Call(ovw::CPlatform& a_platform, std::uint16_t a_nOp, std::vector<ovw::CItem> a_items = {})
{
    static std::uint32_t s_nSequence = 0;
    ovw::CMessage request;
    request.nKind = a_nOp;
    request.nSequence = ++s_nSequence;
    request.items = std::move(a_items);
    ovw::CMessage answer = a_platform.Handle(request);
    EXPECT_EQ(answer.nKind, a_nOp | ovw::kAnswer);
    EXPECT_EQ(answer.nSequence, request.nSequence);
    return answer;
}

std::int32_t Result(const ovw::CMessage& a_answer)
{
    std::int32_t n = -1;
    a_answer.Int(0, n);
    return n;
}

std::string TextAt(const ovw::CMessage& a_answer, std::size_t a_n)
{
    std::string text;
    a_answer.Text(a_n, text);
    return text;
}

class Platform : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::path(testing::TempDir()) / "platform_test";
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

TEST_F(Platform, AMapMadeChangedAndFoundAgainOnDisk)
{
    ovw::CPlatform platform(m_dir.string());
    EXPECT_EQ(Result(Call(platform, ovw::opCreateMap, {std::string("Default"), std::int32_t{2}})), 0);
    EXPECT_EQ(Result(Call(platform, ovw::opCreateMap, {std::string("Default"), std::int32_t{2}})), ovw::errExists);
    for (const char* pszBad : {"../up", "", "a/b", "c:\\d"})
        EXPECT_EQ(Result(Call(platform, ovw::opCreateMap, {std::string(pszBad), std::int32_t{2}})), ovw::errBadRequest);
    EXPECT_EQ(TextAt(Call(platform, ovw::opListMaps), 2), "Default");
    EXPECT_EQ(Result(Call(platform, ovw::opDump)), ovw::errNoMap);
    ASSERT_EQ(Result(Call(platform, ovw::opOpenMap, {std::string("Default"), std::int32_t{2}})), 0);

    const ovw::CMessage submap = Call(platform, ovw::opAddSubmap, {std::string("Floor 2"), std::int32_t{0x100}});
    std::int32_t nSubmap = 0;
    ASSERT_TRUE(submap.Int(2, nSubmap));
    const ovw::CMessage node = Call(platform, ovw::opAddNode,
                                    {nSubmap, std::string("laser"), std::string("laser.example"), std::int32_t{2},
                                     std::string("lan0 up 127.0.0.11\nipx0 up 0 0 1A:00A0C9123456"), std::int32_t{1},
                                     std::int32_t{1}, std::int32_t{1}});
    std::int32_t nObject = 0, nSymbol = 0;
    ASSERT_TRUE(node.Int(2, nObject) && node.Int(3, nSymbol));

    EXPECT_EQ(Result(Call(platform, ovw::opSetSymbolApp, {nSymbol, std::string("Mapwick")})), 0);
    EXPECT_EQ(Result(Call(platform, ovw::opSetSymbolType, {nSymbol, std::string("Printer:ORVAN Laser")})), 0);
    EXPECT_EQ(Result(Call(platform, ovw::opSetSymbolBehavior,
                          {nSymbol, std::int32_t{2}, std::string("Mapwick"), std::string("Detail")})), 0);
    EXPECT_EQ(Result(Call(platform, ovw::opSetStatusOnSymbol, {nSymbol, std::int32_t{4}})), 0);
    const std::string dump = "symbol " + std::to_string(nSymbol) + " submap " + std::to_string(nSubmap) + " object " +
                             std::to_string(nObject) +
                             " label \"laser\" type \"Printer:ORVAN Laser\" status 4 apps Mapwick behavior 2 "
                             "\"Mapwick\" \"Detail\"\n";
    EXPECT_EQ(TextAt(Call(platform, ovw::opDump), 2), dump);

    // What a platform started again (after a crash) finds in the folder.
    ovw::CPlatform again(m_dir.string());
    ASSERT_EQ(Result(Call(again, ovw::opOpenMap, {std::string("Default"), std::int32_t{2}})), 0);
    EXPECT_EQ(TextAt(Call(again, ovw::opDump), 2), dump);
    const ovw::CMessage info = Call(again, ovw::opGetMapInfo);
    EXPECT_EQ(TextAt(info, 2), "Default");

    // Read-only: changes are refused and the file stays as it was.
    ASSERT_EQ(Result(Call(again, ovw::opOpenMap, {std::string("Default"), std::int32_t{1}})), 0);
    EXPECT_EQ(Result(Call(again, ovw::opSetSymbolType, {nSymbol, std::string("Computer:Generic")})), ovw::errReadOnly);
    EXPECT_EQ(TextAt(Call(again, ovw::opDump), 2), dump);

    EXPECT_EQ(Result(Call(platform, ovw::opDeleteMap, {std::string("Default")})), 0);
    EXPECT_EQ(Result(Call(platform, ovw::opOpenMap, {std::string("Default"), std::int32_t{2}})), ovw::errNoMap);
}

TEST_F(Platform, FieldsLookupsEventsAndFailures)
{
    ovw::CPlatform platform(m_dir.string());
    ASSERT_EQ(Result(Call(platform, ovw::opCreateMap, {std::string("M"), std::int32_t{2}})), 0);
    ASSERT_EQ(Result(Call(platform, ovw::opOpenMap, {std::string("M"), std::int32_t{2}})), 0);
    const ovw::CMessage node = Call(platform, ovw::opAddNode,
                                    {std::int32_t{1}, std::string("host"), std::string("host.example"), std::int32_t{6},
                                     std::string("lan0 up 10.0.0.5\nlan1 up 10.0.1.5"), std::int32_t{1},
                                     std::int32_t{0}, std::int32_t{0}});
    std::int32_t nObject = 0, nSymbol = 0;
    ASSERT_TRUE(node.Int(2, nObject) && node.Int(3, nSymbol));

    const ovw::CMessage list = Call(platform, ovw::opFieldValue, {nObject, std::string("TopM Interface List")});
    std::int32_t nType = 0, nList = 0;
    ASSERT_TRUE(list.Int(2, nType) && list.Int(3, nList));
    EXPECT_EQ(nType, ovw::fieldText);
    EXPECT_EQ(nList, 1);
    EXPECT_EQ(TextAt(list, 5), "lan0 up 10.0.0.5\nlan1 up 10.0.1.5");
    const ovw::CMessage status = Call(platform, ovw::opFieldValue, {nObject, std::string("IP Status")});
    std::int32_t nValue = 0;
    ASSERT_TRUE(status.Int(4, nValue));
    EXPECT_EQ(nValue, 6);
    EXPECT_EQ(Result(Call(platform, ovw::opFieldValue, {nObject, std::string("nonesuch")})), ovw::errNoRecord);
    EXPECT_EQ(Result(Call(platform, ovw::opSetField, {nObject, std::string("isSNMPSupported"),
                                                      std::int32_t{ovw::fieldBoolean}, std::int32_t{1}})), 0);
    ASSERT_TRUE(Call(platform, ovw::opFieldValue, {nObject, std::string("isSNMPSupported")}).Int(4, nValue));
    EXPECT_EQ(nValue, 1);

    std::int32_t nFound = 0;
    ASSERT_TRUE(Call(platform, ovw::opHostnameToObject, {std::string("host.example")}).Int(2, nFound));
    EXPECT_EQ(nFound, nObject);
    std::vector<std::uint32_t> ids;
    ASSERT_TRUE(Call(platform, ovw::opListSymbols, {std::int32_t{1}, std::string("Mapwick")}).List(2, ids));
    EXPECT_TRUE(ids.empty());
    ASSERT_TRUE(Call(platform, ovw::opListSymbols, {std::int32_t{1}, std::string()}).List(2, ids));
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(nSymbol)}));
    // The object's status shows on a symbol whose status is the object's.
    EXPECT_EQ(Result(Call(platform, ovw::opSetStatusOnObject, {nObject, std::int32_t{3}})), 0);
    std::int32_t nShown = 0;
    ASSERT_TRUE(Call(platform, ovw::opSymbolInfo, {nSymbol}).Int(6, nShown));
    EXPECT_EQ(nShown, 3);

    EXPECT_EQ(Result(Call(platform, ovw::opAlertMsg, {std::int32_t{4}, std::string("Cover open")})), 0);
    const std::string events = TextAt(Call(platform, ovw::opEvents), 2);
    EXPECT_NE(events.find(" severity 4 Cover open\n"), std::string::npos) << events;

    // The seam: one failure with its text, then the call works again.
    platform.FailNext(ovw::opSetSymbolType, "OVw: the map is locked");
    const ovw::CMessage failed = Call(platform, ovw::opSetSymbolType, {nSymbol, std::string("Printer:X")});
    EXPECT_EQ(Result(failed), ovw::errInjected);
    EXPECT_EQ(TextAt(failed, 1), "OVw: the map is locked");
    EXPECT_EQ(Result(Call(platform, ovw::opSetSymbolType, {nSymbol, std::string("Printer:X")})), 0);

    // Requests without their items, or with items of another kind.
    const struct {
        std::uint16_t nOp;
        std::vector<ovw::CItem> items;
    } bad[] = {
        {ovw::opAddNode, {std::int32_t{1}}},
        {ovw::opSetSymbolType, {std::string("1"), std::string("x")}},
        {ovw::opFieldValue, {nObject}},
        {ovw::opAlertMsg, {std::string("4")}},
        {999, {}},
    };
    for (const auto& c : bad)
        EXPECT_EQ(Result(Call(platform, c.nOp, c.items)), ovw::errBadRequest) << c.nOp;
    EXPECT_EQ(Result(Call(platform, ovw::opSymbolInfo, {std::int32_t{424242}})), ovw::errNoRecord);
}

} // namespace
