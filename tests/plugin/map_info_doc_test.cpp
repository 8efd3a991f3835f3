// The map info file as a whole: a database written and read back is the
// same database; a file of another version, of another map (a map made
// again under the same name has another stamp) or cut short leaves the
// database empty; which files belong to no map any more.
#include <gtest/gtest.h>

#include "MapInfoDoc.h"

namespace {

CMapInfoDoc Filled(std::uint32_t a_nStamp)
{
    CMapInfoDoc doc;
    doc.m_nStamp = a_nStamp;
    doc.m_submaps.SetState(1, 0);
    doc.m_submaps.SetState(7, 2);
    doc.m_symbols.AddDevice(40, 1);
    doc.m_symbols.AddDevice(40, 3);
    doc.m_symbols.SetPlatformSnmp(40, true);
    doc.m_symbols.SetMarkerTech(40, 1, 12);
    return doc;
}

bool IsEmpty(const CMapInfoDoc& a_doc)
{
    return a_doc.m_nStamp == 0 && a_doc.m_symbols.Devices().empty() && a_doc.m_submaps.GetState(1) == 1 &&
           a_doc.m_submaps.GetState(7) == 1 && a_doc.m_symbols.GetMarkerTech(40, 1) == 0;
}

TEST(MapInfoDoc, WrittenAndReadBack)
{
    CMapInfoDoc doc = Filled(0x12345678);
    const std::vector<std::uint8_t> bytes = doc.FileBytes();
    // Version 1 and the stamp, little-endian, lead the file.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<std::uint8_t>{1, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}));
    CMapInfoDoc read;
    ASSERT_TRUE(read.ReadFile(bytes, 0x12345678));
    EXPECT_EQ(read.m_nStamp, 0x12345678u);
    EXPECT_EQ(read.m_submaps.GetState(7), 2);
    EXPECT_TRUE(read.m_symbols.IsPlatformSnmp(40));
    std::vector<std::int32_t> devices;
    read.m_symbols.GetDevices(40, devices);
    EXPECT_EQ(devices, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(read.m_symbols.GetMarkerTech(40, 1), 12);
    EXPECT_EQ(read.FileBytes(), bytes);

    // A table of 70000 entries keeps its long count through the file.
    CMapInfoDoc big;
    big.m_nStamp = 9;
    for (std::uint32_t i = 1; i <= 70000; ++i)
        big.m_submaps.SetState(i, 2);
    CMapInfoDoc bigRead;
    ASSERT_TRUE(bigRead.ReadFile(big.FileBytes(), 9));
    EXPECT_EQ(bigRead.m_submaps.GetState(70000), 2);
}

TEST(MapInfoDoc, FilesThatDoNotBelongLeaveTheDatabaseEmpty)
{
    CMapInfoDoc doc = Filled(77);
    std::vector<std::uint8_t> bytes = doc.FileBytes();
    std::vector<std::uint8_t> version2 = bytes;
    version2[0] = 2;
    const struct {
        const char* pszCase;
        std::vector<std::uint8_t> bytes;
        std::uint32_t nMapStamp;
        std::string strWhy;
    } cases[] = {
        {"version 2", version2, 77, "version 2, not 1"},
        {"another map's stamp", bytes, 78, "of another map of that name (stamp 77, the map's 78)"},
        {"cut short", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 3), 77,
         "damaged: its tables do not read (" + std::to_string(bytes.size() - 3) + " bytes)"},
        {"only a version", {1, 0, 0, 0}, 77, "damaged: its tables do not read (4 bytes)"},
        {"empty", {}, 77, "damaged: 0 bytes, too short for a version"},
    };
    for (const auto& c : cases) {
        CMapInfoDoc read = Filled(77);
        std::string strWhy;
        EXPECT_FALSE(read.ReadFile(c.bytes, c.nMapStamp, &strWhy)) << c.pszCase;
        EXPECT_TRUE(IsEmpty(read)) << c.pszCase;
        EXPECT_EQ(strWhy, c.strWhy) << c.pszCase;
    }
}

TEST(MapInfoDoc, OrphanFiles)
{
    const std::vector<std::string> maps = {"Default", "site.north", "Lab"};
    const std::vector<std::string> files = {"Default.map", "site.north.map", "Old.map", ".map", "lab.map"};
    // Only the names of maps gone go; the comparison is exact.
    EXPECT_EQ(OrphanMapInfoFiles(maps, files), (std::vector<std::string>{"Old.map", "lab.map"}));
    EXPECT_TRUE(OrphanMapInfoFiles(maps, {}).empty());
}

} // namespace
