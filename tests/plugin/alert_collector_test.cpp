// The alert collector: an alert written once while it stays, written again
// after it went; a torn reading held back; a device's texts joined into one message; removal by
// device or for every device; keys shared by objects with the same low 16
// bits; severity codes and their texts.
#include <gtest/gtest.h>

#include "AlertCollector.h"

namespace {

TEST(AlertCollector, AnAlertIsWrittenOnceWhileItStays)
{
    CAlertCollector collector;
    collector.AddText(7, 1, 2, "Out of paper.(Tray 2)");
    collector.AddText(7, 1, 5, "Cover is open.");
    collector.AddText(7, 2, 1, "Paper is jammed.");
    // Two alerts of one device: one message, joined by a space.
    EXPECT_EQ(collector.Compose(7, 1), "Out of paper.(Tray 2) Cover is open.");
    // The next poll sees the same alerts: nothing new.
    collector.AddText(7, 1, 2, "Out of paper.(Tray 2)");
    EXPECT_EQ(collector.Compose(7, 1), "");
    // Gone and back: written again.
    collector.Remove(7, 1);
    collector.AddText(7, 1, 2, "Out of paper.(Tray 2)");
    EXPECT_EQ(collector.Compose(7, 1), "Out of paper.(Tray 2)");
    // Device 2 was left alone by the removal of device 1.
    EXPECT_EQ(collector.Compose(7, 2), "Paper is jammed.");
    // Device 0 removes every device of the object.
    collector.AddText(8, 1, 1, "x");
    collector.Remove(7, 0);
    EXPECT_EQ(collector.GetCount(), 1u);
    collector.RemoveAll();
    EXPECT_EQ(collector.GetCount(), 0u);
}

// A row caught half there while the table changed (a new jam whose group
// was not yet in the table when its column was walked) gives a wrong text:
// it must neither be written nor use up the alert, whose whole text the
// next poll brings. A text torn the same way twice is the printer's own.
TEST(AlertCollector, ATornTextWaitsForTheAlertsWholeText)
{
    CAlertCollector collector;
    collector.AddText(7, 1, 101, "Alert Group error, group: 0, code: 8", true);
    EXPECT_EQ(collector.Compose(7, 1), "");
    collector.AddText(7, 1, 101, "Paper jammed at input.(Tray 1)");
    EXPECT_EQ(collector.Compose(7, 1), "Paper jammed at input.(Tray 1)");
    collector.AddText(7, 1, 101, "Paper jammed at input.(Tray 1)");
    collector.AddText(7, 1, 101, "Alert Group error, group: 0, code: 8", true);
    EXPECT_EQ(collector.Compose(7, 1), "");

    collector.AddText(7, 1, 102, "Alert Group error, group: 0, code: 9", true);
    collector.AddText(7, 1, 102, "Alert Group error, group: 0, code: 8", true);
    EXPECT_EQ(collector.Compose(7, 1), "");
    collector.AddText(7, 1, 102, "Alert Group error, group: 0, code: 8", true);
    EXPECT_EQ(collector.Compose(7, 1), "Alert Group error, group: 0, code: 8");
}

TEST(AlertCollector, KeysAndSeverities)
{
    EXPECT_EQ(CAlertCollector::Key(0x12345, 0x102, 0x1FF), 0xFF020000u | 0x2345u);
    CAlertCollector collector;
    // Objects with the same low 16 bits share keys.
    collector.AddText(0x10001, 1, 3, "first");
    collector.AddText(0x00001, 1, 3, "second");
    EXPECT_EQ(collector.Compose(1, 1), "first");

    const struct {
        std::int32_t nWorst, nCode;
        const char* pszText;
    } cases[] = {{1, 4, "INFO"}, {2, 4, "INFO"}, {3, 16, "ERROR"}, {4, 8, "WARNING"}, {255, 16, "ERROR"}, {5, 4, "INFO"}};
    for (const auto& c : cases) {
        EXPECT_EQ(AlertSeverityCode(c.nWorst), c.nCode) << c.nWorst;
        EXPECT_STREQ(AlertSeverityText(AlertSeverityCode(c.nWorst)), c.pszText) << c.nWorst;
    }
    EXPECT_STREQ(AlertSeverityText(32), "DISASTER");
}

} // namespace
