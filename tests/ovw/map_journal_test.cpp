// The map's journal: every kind of change the platform makes replays onto
// the snapshot to the map it made, and a change that changes nothing is not
// written; a last line cut anywhere is left out with a notice and the rest
// kept, a damaged one stops the replay; the journal is folded into
// map.store when it grows and when the map is dumped, closed or the session
// ends, and starts again; a change's records are taken whole or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MapJournal.h"
#include "Platform.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& a_path)
{
    std::ifstream in(a_path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& a_path, const std::string& a_strText)
{
    std::ofstream(a_path, std::ios::binary | std::ios::trunc) << a_strText;
}

std::vector<std::string> Lines(const std::string& a_strText)
{
    std::vector<std::string> lines;
    std::istringstream in(a_strText);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::int32_t IntAt(const ovw::CMessage& a_message, std::size_t a_n)
{
    std::int32_t n = -1;
    a_message.Int(a_n, n);
    return n;
}

class Journal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder per test: ctest runs the tests of this file side by side.
        m_dir = fs::path(testing::TempDir()) /
                (std::string("map_journal_test-") + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // A platform on the test's folder whose notices are kept.
    std::unique_ptr<ovw::CPlatform> Platform()
    {
        auto platform = std::make_unique<ovw::CPlatform>(m_dir.string());
        platform->SetNotice([this](const std::string& a_strText) { m_notices.push_back(a_strText); });
        return platform;
    }
    // The call's answer, which must succeed.
    ovw::CMessage Call(ovw::CPlatform& a_platform, std::uint16_t a_nOp, std::vector<ovw::CItem> a_items = {})
    {
        ovw::CMessage request{a_nOp, ++m_nSequence, std::move(a_items)};
        ovw::CMessage answer = a_platform.Handle(request);
        std::string strText;
        answer.Text(1, strText);
        EXPECT_EQ(IntAt(answer, 0), ovw::errNone) << "operation " << a_nOp << ": " << strText;
        return answer;
    }
    // A node on the root submap: its object and symbol.
    std::pair<std::int32_t, std::int32_t> AddNode(ovw::CPlatform& a_platform, const std::string& a_strName)
    {
        const ovw::CMessage node =
            Call(a_platform, ovw::opAddNode,
                 {std::int32_t{1}, a_strName, a_strName + ".example", std::int32_t{2}, std::string("lan0 up 10.0.0.1"),
                  std::int32_t{1}, std::int32_t{0}, std::int32_t{1}});
        return {IntAt(node, 2), IntAt(node, 3)};
    }
    fs::path File(const char* a_pszName) const { return m_dir / "M" / a_pszName; }
    // The map as map.store alone holds it.
    ovw::CMapStore Snapshot() const
    {
        ovw::CMapStore map;
        std::string strError;
        EXPECT_TRUE(ovw::CMapStore::Load(File("map.store").string(), map, strError)) << strError;
        return map;
    }

    fs::path m_dir;
    std::vector<std::string> m_notices;
    std::uint32_t m_nSequence = 0;
};

TEST_F(Journal, EveryKindOfChangeReplaysToTheMapMade)
{
    auto platform = Platform();
    Call(*platform, ovw::opCreateMap, {std::string("M"), std::int32_t{2}});
    Call(*platform, ovw::opOpenMap, {std::string("M"), std::int32_t{2}});
    const std::int32_t nSubmap = IntAt(Call(*platform, ovw::opAddSubmap, {std::string("Floor \"2\""), std::int32_t{0x100}}), 2);
    const ovw::CMessage node = Call(*platform, ovw::opAddNode,
                                    {nSubmap, std::string("laser\tjet"), std::string("laser.example"), std::int32_t{2},
                                     std::string("lan0 up 127.0.0.11\nipx0 up 0 0 1A:00A0C9123456"), std::int32_t{1},
                                     std::int32_t{1}, std::int32_t{1}});
    const std::int32_t nObject = IntAt(node, 2), nSymbol = IntAt(node, 3);
    const std::int32_t nOther = IntAt(Call(*platform, ovw::opAddSymbol, {std::int32_t{1}, nObject, std::string("again")}), 2);
    Call(*platform, ovw::opSetField, {nObject, std::string("isSNMPSupported"), std::int32_t{ovw::fieldBoolean}, std::int32_t{0}});
    Call(*platform, ovw::opSetField, {nObject, std::string("IP Status"), std::int32_t{ovw::fieldEnumeration}, std::int32_t{5}});
    Call(*platform, ovw::opSetField, {nObject, std::string("IP Hostname"), std::int32_t{ovw::fieldText}, std::string("l2.example")});
    Call(*platform, ovw::opSetField, {nObject, std::string("TopM Interface List"), std::int32_t{ovw::kFieldTextList},
                                      std::string("a \"b\"\nc\\d")});
    Call(*platform, ovw::opSetStatusOnObject, {nObject, std::int32_t{3}});
    Call(*platform, ovw::opSetStatusSource, {nOther, std::int32_t{3}});
    Call(*platform, ovw::opSetStatusOnSymbol, {nOther, std::int32_t{6}});
    Call(*platform, ovw::opSetSymbolType, {nSymbol, std::string("Device:OrvanPage")});
    Call(*platform, ovw::opSetSymbolApp, {nSymbol, std::string("Mapwick")});
    Call(*platform, ovw::opSetSymbolApp, {nSymbol, std::string("IP Map")});
    Call(*platform, ovw::opClearSymbolApp, {nSymbol, std::string("IP Map")});
    Call(*platform, ovw::opSetSymbolBehavior, {nSymbol, std::int32_t{2}, std::string("Mapwick"), std::string("Detail")});
    Call(*platform, ovw::opSetSubmap, {nSubmap, std::int32_t{0x80}});
    constexpr std::size_t kChanges = 16;

    // Changes that change nothing are not written.
    const std::string journal = ReadFile(File("map.journal"));
    Call(*platform, ovw::opSetSymbolType, {nSymbol, std::string("Device:OrvanPage")});
    Call(*platform, ovw::opSetStatusOnObject, {nObject, std::int32_t{3}});
    Call(*platform, ovw::opClearSymbolApp, {nSymbol, std::string("IP Map")});
    EXPECT_EQ(ReadFile(File("map.journal")), journal);

    const ovw::CMapStore& made = *platform->OpenMap();
    ovw::CMapStore map = Snapshot();
    EXPECT_FALSE(map == made) << "the snapshot was written at a change";
    const ovw::CReplay replay = ovw::ReplayJournal(journal, map);
    EXPECT_EQ(replay.nChanges, kChanges);
    EXPECT_EQ(replay.strNotice, "");
    EXPECT_EQ(map, made);
    EXPECT_EQ(map.Format(), made.Format());
    const std::vector<std::string> lines = Lines(journal);
    ASSERT_EQ(lines.size(), kChanges);
    EXPECT_EQ(lines[0].rfind("change 1 submap " + std::to_string(nSubmap) + " flags 0x100 \"Floor \\\"2\\\"\" check ", 0), 0u)
        << lines[0];

    // A platform started again (the first one never closed the map) finds
    // it, and folds the journal into the snapshot as it opens it.
    auto again = Platform();
    Call(*again, ovw::opOpenMap, {std::string("M"), std::int32_t{2}});
    EXPECT_EQ(again->OpenMap()->Format(), made.Format());
    EXPECT_EQ(Snapshot().Format(), made.Format());
    EXPECT_EQ(ReadFile(File("map.journal")), "");
    EXPECT_TRUE(m_notices.empty());
}

// A platform killed while appending leaves its last line cut anywhere: that
// change is left out with a notice, the ones before it are kept. A line
// damaged before the last stops the replay there; the journal is kept.
TEST_F(Journal, ACutLastLineIsLeftOutAndADamagedOneStopsTheReplay)
{
    std::string strSnapshot, strJournal;
    std::vector<std::string> dumps;  // after each change
    {
        auto platform = Platform();
        Call(*platform, ovw::opCreateMap, {std::string("M"), std::int32_t{2}});
        Call(*platform, ovw::opOpenMap, {std::string("M"), std::int32_t{2}});
        const std::int32_t nSymbol = AddNode(*platform, "laser").second;
        dumps.push_back(platform->OpenMap()->Dump());
        Call(*platform, ovw::opSetSymbolType, {nSymbol, std::string("Device:OrvanPage")});
        dumps.push_back(platform->OpenMap()->Dump());
        Call(*platform, ovw::opSetSymbolApp, {nSymbol, std::string("Mapwick \"2\"")});
        dumps.push_back(platform->OpenMap()->Dump());
        strSnapshot = ReadFile(File("map.store"));
        strJournal = ReadFile(File("map.journal"));
    }
    const std::vector<std::string> lines = Lines(strJournal);
    ASSERT_EQ(lines.size(), 3u);
    const std::string strKept = lines[0] + "\n" + lines[1] + "\n";
    // Opens the map from these files; its dump.
    auto open = [&](const std::string& a_strJournal) {
        WriteFile(File("map.store"), strSnapshot);
        WriteFile(File("map.journal"), a_strJournal);
        m_notices.clear();
        auto platform = Platform();
        Call(*platform, ovw::opOpenMap, {std::string("M"), std::int32_t{2}});
        EXPECT_EQ(ReadFile(File("map.journal")), "") << "folded as it opens";
        return platform->OpenMap()->Dump();
    };

    for (std::size_t n = 1; n < lines[2].size(); ++n) {
        EXPECT_EQ(open(strKept + lines[2].substr(0, n)), dumps[1]) << n;
        EXPECT_EQ(m_notices, (std::vector<std::string>{"map \"M\": the last change in map.journal (line 3) is "
                                                       "incomplete and is left out: the platform stopped while "
                                                       "writing it"}))
            << n;
    }
    EXPECT_FALSE(fs::exists(File("map.journal.damaged")));
    // All of it but its line end: the change is whole.
    EXPECT_EQ(open(strKept + lines[2]), dumps[2]);
    EXPECT_TRUE(m_notices.empty());

    std::string damaged = strJournal;
    damaged[lines[0].size() + 10] ^= 0x01;
    EXPECT_EQ(open(damaged), dumps[0]);
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0], "map \"M\": map.journal line 2 is damaged (its check fails); it and the line after it "
                            "are left out (the journal is kept as map.journal.damaged)");
    EXPECT_EQ(ReadFile(File("map.journal.damaged")), damaged);
}

TEST_F(Journal, FoldedWhenItGrowsAndWhenTheMapIsLeft)
{
    auto platform = Platform();
    Call(*platform, ovw::opCreateMap, {std::string("M"), std::int32_t{2}});
    Call(*platform, ovw::opOpenMap, {std::string("M"), std::int32_t{2}});
    // Grows with each change, until it is folded into the snapshot.
    std::uintmax_t nSize = 0;
    int nNodes = 0;
    for (bool bFolded = false; !bFolded && nNodes < 1000;) {
        AddNode(*platform, "n" + std::to_string(++nNodes));
        const std::uintmax_t nNow = fs::file_size(File("map.journal"));
        bFolded = nNow < nSize;
        nSize = nNow;
    }
    EXPECT_GT(nNodes, 10) << "folded at every change";
    ASSERT_LT(nNodes, 1000) << "never folded";
    EXPECT_EQ(nSize, 0u);
    EXPECT_EQ(Snapshot().Format(), platform->OpenMap()->Format());
    EXPECT_EQ(Snapshot().Symbols().size(), static_cast<std::size_t>(nNodes));
    // It starts again from the first change.
    const std::int32_t nSymbol = AddNode(*platform, "next").second;
    EXPECT_EQ(ReadFile(File("map.journal")).rfind("change 1 object ", 0), 0u);

    // A dump, the session's end and closing the map each fold it.
    for (std::uint16_t nOp : {ovw::opDump, ovw::opEndSession, ovw::opCloseMap}) {
        Call(*platform, ovw::opSetStatusOnSymbol, {nSymbol, std::int32_t{nOp}});
        const ovw::CMapStore map = *platform->OpenMap();
        ASSERT_NE(fs::file_size(File("map.journal")), 0u);
        Call(*platform, nOp);
        EXPECT_EQ(fs::file_size(File("map.journal")), 0u) << nOp;
        EXPECT_EQ(Snapshot().Format(), map.Format()) << nOp;
    }
    EXPECT_TRUE(m_notices.empty());

    // Deleting the map takes both files; a map made again under its name
    // does not take up an old journal.
    Call(*platform, ovw::opOpenMap, {std::string("M"), std::int32_t{2}});
    Call(*platform, ovw::opSetStatusOnSymbol, {nSymbol, std::int32_t{1}});
    Call(*platform, ovw::opDeleteMap, {std::string("M")});
    EXPECT_FALSE(fs::exists(m_dir / "M"));
    fs::create_directories(m_dir / "M");
    WriteFile(File("map.journal"), ovw::JournalLine(1, "submap 9 flags 0 \"Old\""));
    Call(*platform, ovw::opCreateMap, {std::string("M"), std::int32_t{2}});
    Call(*platform, ovw::opOpenMap, {std::string("M"), std::int32_t{2}});
    EXPECT_EQ(platform->OpenMap()->Submaps().size(), 1u);
}

// A change's records are taken whole or not at all.
TEST(JournalRecords, TakenWholeOrNotAtAll)
{
    ovw::CMapStore map;
    map.PutSubmap({1, 0, "Root"});
    map.PutObject({2, {}});
    const ovw::CMapStore before = map;
    for (const char* pszRecords : {
             "submap 5 flags 0 \"S\" field 99 \"isNode\" bool true",
             "submap 5 flags 0 \"S\" symbol 6 submap 1",
             "object 7 field 7 \"x\" bool maybe",
             "map \"M\" stamp 1 access 2",
             "delete thing 2",
             "delete object",
             "submap 5 flags 0 \"S",
         }) {
        std::string strError;
        EXPECT_FALSE(map.ApplyRecords(pszRecords, strError)) << pszRecords;
        EXPECT_FALSE(strError.empty());
        EXPECT_EQ(map, before) << pszRecords;
    }
    std::string strError;
    EXPECT_TRUE(map.ApplyRecords("object 7 field 7 \"x\" bool true delete object 2 delete symbol 9", strError))
        << strError;
    EXPECT_TRUE(map.Object(7) && !map.Object(2));
}

} // namespace
