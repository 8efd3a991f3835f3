// The registered-printer tables and their saved form: device masks with the
// platform flag, marking technologies keyed by device and the low 16 bits of
// the object, submap states, and the counted pair lists they are saved in
// (short and long counts, damaged input read as empty tables).
#include <gtest/gtest.h>

#include "Archive.h"
#include "RegisteredTables.h"

namespace {

TEST(RegisteredTables, DevicesFlagAndMarkerTechnologies)
{
    CSymbolSearch search;
    std::vector<std::int32_t> devices;
    search.AddDevice(7, 1);
    search.AddDevice(7, 3);
    search.AddDevice(7, 33);  // the same bit as 1
    search.AddDevice(7, 31);
    search.GetDevices(7, devices);
    EXPECT_EQ(devices, (std::vector<std::int32_t>{1, 3, 31}));
    EXPECT_FALSE(search.IsPlatformSnmp(7));
    search.SetPlatformSnmp(7, true);
    EXPECT_TRUE(search.IsPlatformSnmp(7));
    // Indexes that would land on the flag's bit leave it and the devices alone.
    search.SetPlatformSnmp(8, false);
    search.AddDevice(8, 32);
    search.AddDevice(8, 0);
    EXPECT_FALSE(search.IsPlatformSnmp(8));
    search.GetDevices(8, devices);
    EXPECT_TRUE(devices.empty());
    search.SetPlatformSnmp(7, false);
    search.GetDevices(7, devices);
    EXPECT_EQ(devices.size(), 3u);

    // Objects that differ above the low 16 bits share their technologies.
    search.SetMarkerTech(0x00010005, 1, 4);
    EXPECT_EQ(search.GetMarkerTech(0x00020005, 1), 4);
    EXPECT_EQ(search.GetMarkerTech(0x00010005, 2), 0);
    search.SetMarkerTech(7, 1, 12);
    search.RemoveObject(7);
    EXPECT_FALSE(search.IsPlatformSnmp(7));
    search.GetDevices(7, devices);
    EXPECT_TRUE(devices.empty());
    EXPECT_EQ(search.GetMarkerTech(7, 1), 12);
    search.RemoveAll();
    EXPECT_EQ(search.GetMarkerTech(7, 1), 0);

    CSubmapSearch submaps;
    EXPECT_EQ(submaps.GetState(5), 1);
    EXPECT_FALSE(submaps.IsSearched(5));
    submaps.SetState(5, 0);
    submaps.SetState(6, 2);
    EXPECT_TRUE(submaps.IsSearched(5));
    EXPECT_EQ(submaps.GetState(6), 2);
}

TEST(RegisteredTables, SavedAsCountedPairsAndReadBack)
{
    CSymbolSearch search;
    search.AddDevice(0x12345678, 2);
    search.SetPlatformSnmp(0x12345678, true);
    search.SetMarkerTech(0x12345678, 2, 4);
    CSubmapSearch submaps;
    submaps.SetState(3, 0);

    CArchive out = CArchive::ForStoring();
    ASSERT_TRUE(submaps.Serialize(out));
    ASSERT_TRUE(search.Serialize(out));
    const std::vector<std::uint8_t> expected = {
        0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                          // submap 3: 0
        0x01, 0x00, 0x78, 0x56, 0x34, 0x12, 0x02, 0x00, 0x00, 0x80,                          // device 2, flag
        0x01, 0x00, 0x78, 0x56, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00,                          // (2 << 16) | 0x5678: 4
    };
    EXPECT_EQ(out.Bytes(), expected);

    CArchive in = CArchive::ForLoading(out.Bytes());
    CSubmapSearch submaps2;
    CSymbolSearch search2;
    search2.AddDevice(99, 1);  // replaced by what is read
    ASSERT_TRUE(submaps2.Serialize(in));
    ASSERT_TRUE(search2.Serialize(in));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(submaps2.IsSearched(3));
    EXPECT_TRUE(search2.IsPlatformSnmp(0x12345678));
    EXPECT_EQ(search2.GetMarkerTech(0x5678, 2), 4);
    EXPECT_EQ(search2.Devices().count(99), 0u);
}

TEST(RegisteredTables, LongCountsAndDamagedInput)
{
    // From 0xFFFF entries on the count takes 0xFF 0xFF and four bytes.
    CSubmapSearch big;
    for (std::uint32_t i = 0; i < 0xFFFF; ++i)
        big.SetState(i, 2);
    CArchive out = CArchive::ForStoring();
    big.Serialize(out);
    ASSERT_EQ(out.Bytes().size(), 6u + 0xFFFFu * 8u);
    EXPECT_EQ(out.Bytes()[0], 0xFF);
    EXPECT_EQ(out.Bytes()[1], 0xFF);
    EXPECT_EQ(out.Bytes()[2], 0xFF);
    EXPECT_EQ(out.Bytes()[3], 0xFF);
    CArchive in = CArchive::ForLoading(out.Bytes());
    CSubmapSearch back;
    ASSERT_TRUE(back.Serialize(in));
    EXPECT_EQ(back.GetState(0xFFFE), 2);

    // A count larger than the bytes that follow, a cut pair, a later
    // duplicate key: the table is empty after a failure; the last pair wins.
    const struct {
        std::vector<std::uint8_t> bytes;
        bool bOk;
        std::int32_t nStateOf1;
    } cases[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, false, 1},
        {{0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02}, false, 1},
        {{0x02, 0x00, 0x01, 0, 0, 0, 0x02, 0, 0, 0, 0x01, 0, 0, 0, 0x03, 0, 0, 0}, true, 3},
        {{}, false, 1},
    };
    for (const auto& c : cases) {
        CArchive ar = CArchive::ForLoading(c.bytes);
        CSubmapSearch table;
        table.SetState(1, 0);
        EXPECT_EQ(table.Serialize(ar), c.bOk);
        EXPECT_EQ(table.GetState(1), c.nStateOf1);
    }

    // Devices read, technologies damaged: neither table is kept.
    CSymbolSearch symbols;
    CArchive half = CArchive::ForLoading({0x01, 0x00, 0x07, 0, 0, 0, 0x01, 0, 0, 0, 0x05, 0x00});
    EXPECT_FALSE(symbols.Serialize(half));
    EXPECT_TRUE(symbols.Devices().empty());
}

} // namespace
