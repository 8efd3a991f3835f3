// Under Windows, a program's texts come from its STRINGTABLE resource; the
// native build compiles the same list into the code. This test runs inside
// an executable linked with one program's resource script and shows that
// the two agree entry by entry, that the resources hold nothing more, and
// that the alert texts read through either are the same.
#include <windows.h>

#include <gtest/gtest.h>

#include "PrinterAlert.h"
#include "ResourceStringTable.h"
#include "StringsFixture.h"
#include "ValueFormat.h"

#if defined(LUMET_TEST_VIGILO)
#include "VigiloStrings.h"
// Each build defines exactly one program macro; PROGRAM_TABLE then names that program's compiled
// table and PROGRAM_RULES the alert rules read with it, so the same tests below check whichever
// program the executable was linked for.
#define PROGRAM_TABLE VigiloStringTable
#define PROGRAM_RULES rulesVigilo
#elif defined(LUMET_TEST_MAPWICK)
#include "MapwickStrings.h"
#define PROGRAM_TABLE MapwickStringTable
#define PROGRAM_RULES rulesMapwick
#else
#error "say which program's table this test checks"
#endif

namespace {

// The resource table is built once, on first use, and every test below shares that one instance.
const CResourceStringTable& Resources()
{
    static const CResourceStringTable table;
    return table;
}

// The emptiness check comes first so that an empty compiled table cannot pass the loop with
// nothing compared; the fixture's own strings live in the same resources and are checked too.
TEST(StringResources, EveryEntryLoadsAsCompiled)
{
    ASSERT_FALSE(PROGRAM_TABLE().Entries().empty());
    for (const CStringTableStatic* pTable : {&PROGRAM_TABLE(), &FixtureStringTable()})
        for (const SStringEntry& e : pTable->Entries())
            EXPECT_EQ(Resources().Load(e.nId), e.pszText) << "string " << e.nId;
}

// Together with the test above, this shows the resources and the compiled lists hold the same set
// of ids.
TEST(StringResources, NoOtherIdHasAText)
{
    // Walks every 16-bit string id; ids in either compiled table are skipped here, and any other
    // id must load as an empty text.
    for (unsigned nId = 0; nId <= 65535; ++nId) {
        if (PROGRAM_TABLE().Has(nId) || FixtureStringTable().Has(nId))
            continue;
        EXPECT_EQ(Resources().Load(nId), "") << "string " << nId << " is only in the resources";
    }
}

TEST(StringResources, AlertTextsAreTheSameFromBothTables)
{
    const std::int32_t kCodes[] = {0,   1,   2,   3,   4,   5,   6,    7,    8,    9,    501,  502,  503,
                                   504, 801, 803, 806, 808, 901, 903,  1001, 1002, 1101, 1102, 1103, 1104,
                                   1105, 1106, 1111, 1112, 1301, 1303, 1501, 1504, 1505, 1507, 99999};
    int nCompared = 0;
    // The trap rules read the same strings, so they are compared too, but only in the Mapwick
    // build.
    for (AlertRules rules : {PROGRAM_RULES, rulesMapwickTrap}) {
        if (rules == rulesMapwickTrap && PROGRAM_RULES != rulesMapwick)
            continue;
        // Groups -1 to 18 and codes such as 0 and 99999 reach beyond the known alerts as well, so
        // the fallback texts are compared too.
        for (std::int32_t nGroup = -1; nGroup <= 18; ++nGroup)
            for (std::int32_t nCode : kCodes)
                for (std::int32_t nSeverity : {1, 3, 4, 255})
                    for (const char* pszName : {"", "Tray 1"}) {
                        CPrinterAlert alert;
                        alert.m_nGroup = nGroup;
                        alert.m_nCode = nCode;
                        alert.m_nSeverity = nSeverity;
                        alert.m_nTrainingLevel = nSeverity == 3 ? 5 : 1;
                        alert.m_strComponentName = pszName;
                        // Both calls go through the same AlertText, so any difference can only
                        // come from the two string sources.
                        std::string fromResources = AlertText(alert, rules, Resources());
                        ASSERT_EQ(fromResources, AlertText(alert, rules, PROGRAM_TABLE()))
                            << "group " << nGroup << " code " << nCode << " severity " << nSeverity;
                        ++nCompared;
                    }
    }
    EXPECT_GT(nCompared, 0);

    // A few texts spelled out, so that agreement is not agreement on nothing.
    CPrinterAlert paperOut;
    paperOut.m_nGroup = 8;
    paperOut.m_nCode = 808;
    paperOut.m_nSeverity = severityCritical;
    paperOut.m_strComponentName = "Tray 1";
    // Group 8, code 808 gives the paper-out text, followed by the component name in parentheses.
    EXPECT_EQ(AlertText(paperOut, PROGRAM_RULES, Resources()), "Out of paper.(Tray 1)");
    CPrinterAlert light;
    light.m_nGroup = 17;
    light.m_nCode = 1;
    light.m_nSeverity = severityWarning;
#if defined(LUMET_TEST_VIGILO)
    // The two programs keep different texts for this alert, so each branch expects its own
    // program's spelling.
    EXPECT_EQ(AlertText(light, rulesVigilo, Resources()), "Anerror occurred with the console light.");
    EXPECT_EQ(AlertText(CPrinterAlert::NoAnswer(), rulesVigilo, Resources()),
              "A communication error has occurred.");
#else
    EXPECT_EQ(AlertText(light, rulesMapwick, Resources()), "An error occurred with the console light.");
    CPrinterAlert lost;
    lost.m_nGroup = 7;
    lost.m_nCode = 3;
    // A group and code with no text of their own give a generic message that names both numbers.
    EXPECT_EQ(AlertText(lost, rulesMapwick, Resources()), "Alert Group error, group: 7, code: 3");
#endif
}

#if defined(LUMET_TEST_VIGILO)
TEST(StringResources, FormattedValuesAreTheSameFromBothTables)
{
    // The range -4 to 20 takes every formatter past its known values on both sides, so fallbacks
    // are compared as well.
    for (std::int32_t n = -4; n <= 20; ++n) {
        EXPECT_EQ(FormatUnit(n, Resources()), FormatUnit(n, VigiloStringTable())) << n;
        EXPECT_EQ(FormatInputType(n, Resources()), FormatInputType(n, VigiloStringTable())) << n;
        EXPECT_EQ(FormatOutputType(n, Resources()), FormatOutputType(n, VigiloStringTable())) << n;
        EXPECT_EQ(FormatSupplyType(n, Resources()), FormatSupplyType(n, VigiloStringTable())) << n;
        EXPECT_EQ(FormatMarkTechClass(n, Resources()), FormatMarkTechClass(n, VigiloStringTable())) << n;
        EXPECT_EQ(FormatInputLevel(n, 8, Resources()), FormatInputLevel(n, 8, VigiloStringTable())) << n;
        EXPECT_EQ(FormatOutputRemaining(n, 8, Resources()), FormatOutputRemaining(n, 8, VigiloStringTable()))
            << n;
    }
    // 1234567 hundredths of a second is 12345.67 seconds, which is 3 hours, 25 minutes and 45
    // seconds; the seconds are not shown.
    EXPECT_EQ(FormatUpTime(1234567, Resources()), "3 hours 25 minutes");
    // 1500000 bytes divided by 1000000 gives 1.50, shown with two decimals.
    EXPECT_EQ(FormatMemorySize(1500000, Resources()), "1.50 M byte");
}
#endif

} // namespace
