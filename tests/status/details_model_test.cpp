// What the details dialog makes of a printer's answers: row texts of each
// type (and "error" for the wrong one or none), the emulation check on
// hrDeviceID, storages by exact description, names joined in walk order, and
// the panel-command table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DetailsModel.h"
#include "VigiloStrings.h"

namespace {

// Builds an octet-string value under the given OID, stored with a terminating zero while its
// declared length is the text's size alone, so "MP Tray" has length 7.
CMibValue Text(const char* a_pszOid, const std::string& a_text)
{
    CMibValue v{CObjectId(a_pszOid)};
    v.StoreBytesZ(reinterpret_cast<const std::uint8_t*>(a_text.data()), a_text.size());
    v.SetTypeAndLength(typeOctetString, static_cast<std::int32_t>(a_text.size()));
    return v;
}

// Raw bytes of any type under OID 1.3.6; only octet strings get the zero-terminated store, and the
// declared length is always the byte count.
CMibValue Bytes(std::int32_t a_nType, std::vector<std::uint8_t> a_ab)
{
    CMibValue v{CObjectId("1.3.6")};
    // As the transports store them: octet strings with a terminating zero.
    if (a_nType == typeOctetString)
        v.StoreBytesZ(a_ab.data(), a_ab.size());
    else
        v.StoreBytes(a_ab.data(), a_ab.size());
    v.SetTypeAndLength(a_nType, static_cast<std::int32_t>(a_ab.size()));
    return v;
}

// No type or length is set here; that is left to SetInteger.
CMibValue Integer(const char* a_pszOid, std::int32_t a_n)
{
    CMibValue v{CObjectId(a_pszOid)};
    v.SetInteger(a_n);
    return v;
}

// The value sits under the hrDeviceID instance OID, and its declared length is the count
// StoreObjectId reports, not the vector's size.
CMibValue ObjectId(const std::vector<std::uint32_t>& a_oid)
{
    CMibValue v{CObjectId("1.3.6.1.2.1.25.3.2.1.4.1")};
    const std::size_t n = v.StoreObjectId(a_oid.data(), a_oid.size());
    v.SetTypeAndLength(typeObjectIdentifier, static_cast<std::int32_t>(n));
    return v;
}

// The maker's device prefix, the text's length, then its characters.
std::vector<std::uint32_t> DeviceId(const std::string& a_text)
{
    // For "Emulate" this gives ten prefix components, then 7, then seven character codes: 18
    // components in all.
    std::vector<std::uint32_t> oid = {1, 3, 6, 1, 4, 1, 32473, 1, 2, 1, static_cast<std::uint32_t>(a_text.size())};
    for (unsigned char ch : a_text)
        oid.push_back(ch);
    return oid;
}

TEST(DetailsModel, FirstStepTextsByTagAndType)
{
    const auto& strings = VigiloStringTable();
    // A value with no answer, which the test expects to read "error".
    CMibValue unavailable{CObjectId("1.3.6")};
    unavailable.SetUnavailable();
    const struct {
        std::int32_t nTag;
        CMibValue value;
        const char* pszText;
    } cases[] = {
        {details::rowProductName, Text("1.3.6", "ORVAN LP-9800C"), "ORVAN LP-9800C"},
        {details::rowAdministrator, Integer("1.3.6", 7), "error"},
        {details::rowIpxName, unavailable, "error"},
        {details::rowMacAddress, Bytes(typeOctetString, {0x00, 0x80, 0x92, 0x0A, 0x1B, 0x2C}), "00.80.92.0A.1B.2C"},
        {details::rowMacAddress, Bytes(typeIpAddress, {10, 1, 2, 3}), "error"},
        {details::rowIpAddress, Bytes(typeIpAddress, {192, 168, 1, 20}), "192.168.1.20"},
        {details::rowIpAddress, Text("1.3.6", "192.168.1.20"), "error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(details::FirstStepText(c.nTag, c.value, strings), c.pszText) << c.nTag << " " << c.pszText;
}

TEST(DetailsModel, EmulationIsReadFromTheCharactersOfHrDeviceId)
{
    // The word "Emulate", capitalised, anywhere in the text is enough; "LP-9800C" lacks it.
    EXPECT_TRUE(details::IsEmulating(ObjectId(DeviceId("LP-1900 Emulate PCL5e"))));
    EXPECT_FALSE(details::IsEmulating(ObjectId(DeviceId("LP-9800C"))));
    // Case matters; the prefix itself is not compared.
    EXPECT_FALSE(details::IsEmulating(ObjectId(DeviceId("emulate"))));
    std::vector<std::uint32_t> other = DeviceId("Emulate");
    // Index 6 lies inside the prefix, and changing it leaves the answer true.
    other[6] = 9999;
    EXPECT_TRUE(details::IsEmulating(ObjectId(other)));
    // Only the low 8 bits of a component are its character.
    std::vector<std::uint32_t> wide = DeviceId("Emulate");
    // The last component becomes 'e' plus 0x100, whose low byte is still 'e'.
    wide.back() += 0x100;
    EXPECT_TRUE(details::IsEmulating(ObjectId(wide)));
    // Shorter than the prefix, or no identifier at all.
    EXPECT_FALSE(details::IsEmulating(ObjectId({1, 3, 6, 1, 4, 1, 32473, 1, 2})));
    // An octet string is not an object identifier, even though it holds the word.
    EXPECT_FALSE(details::IsEmulating(Text("1.3.6", "Emulate")));
}

TEST(DetailsModel, StoragesNamesAndCommandsFromWalks)
{
    // A storage is matched by its exact description and named by its last OID component: "printer
    // ram" differs in case, and the integer row is skipped.
    const CMibValueList storages = {
        Text("1.3.6.1.2.1.25.2.3.1.3.1", "Printer RAM"),
        Text("1.3.6.1.2.1.25.2.3.1.3.2", "printer ram"),
        Text("1.3.6.1.2.1.25.2.3.1.3.3", "Printer HDD"),
        Text("1.3.6.1.2.1.25.2.3.1.3.17", "Printer RAM"),
        Integer("1.3.6.1.2.1.25.2.3.1.3.4", 0),
    };
    // Both exact matches, 1 and 17, come back in walk order.
    EXPECT_EQ(details::StorageIndexes(storages, "Printer RAM"), (std::vector<std::uint32_t>{1, 17}));
    EXPECT_EQ(details::StorageIndexes(storages, "Printer HDD"), (std::vector<std::uint32_t>{3}));
    EXPECT_TRUE(details::StorageIndexes({}, "Printer RAM").empty());

    // Only octet-string entries are joined, with ", " between them; the integer in the middle is
    // left out.
    const CMibValueList names = {Text("1.3.6.1.2.1.43.8.2.1.13.1.1", "MP Tray"),
                                 Integer("1.3.6.1.2.1.43.8.2.1.13.1.2", 5),
                                 Text("1.3.6.1.2.1.43.8.2.1.13.1.3", "Tray 2")};
    EXPECT_EQ(details::JoinTexts(names), "MP Tray, Tray 2");
    EXPECT_EQ(details::JoinTexts({}), "");

    // Each integer entry maps its value, the command code, to its last OID component, the row; the
    // text "5" in row 3 is not an integer and gives no entry.
    const CMibValueList commands = {Integer("1.3.6.1.4.1.32473.1.2.2.21.1.1.2.1.1", 3),
                                    Integer("1.3.6.1.4.1.32473.1.2.2.21.1.1.2.1.2", 4),
                                    Text("1.3.6.1.4.1.32473.1.2.2.21.1.1.2.1.3", "5"),
                                    Integer("1.3.6.1.4.1.32473.1.2.2.21.1.1.2.1.9", 6)};
    const std::map<std::int32_t, std::int32_t> expected = {{3, 1}, {4, 2}, {6, 9}};
    EXPECT_EQ(details::CommandMap(commands), expected);
}

// Expected picture bitmaps by code: 3, 5, 15 and -1 share 136, 6 and 11 give 130, 12 and 14 give
// 133.
TEST(DetailsModel, PicturesAndAlertImagesByTheirCodes)
{
    const struct {
        std::int32_t nMarkTech;
        unsigned nPicture;
    } pictures[] = {{4, 135}, {3, 136}, {5, 136}, {6, 130}, {11, 130}, {12, 133}, {14, 133}, {15, 136}, {-1, 136}};
    for (const auto& c : pictures)
        EXPECT_EQ(details::PictureForMarkTech(c.nMarkTech), c.nPicture) << c.nMarkTech;
    // Bitmaps 137 to 142 map to images 1 to 6 in the order listed; 0, 180 and 136 map to 0.
    const struct {
        std::int32_t nBitmap;
        int nImage;
    } images[] = {{137, 1}, {139, 2}, {138, 3}, {141, 4}, {140, 5}, {142, 6}, {0, 0}, {180, 0}, {136, 0}};
    for (const auto& c : images)
        EXPECT_EQ(details::AlertImageIndex(c.nBitmap), c.nImage) << c.nBitmap;
}

} // namespace
