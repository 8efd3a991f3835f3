// The status window's details as a person sees them, against the simulated
// printers (tools/printer-sim.sh) and, where the printer has to change
// during the test, against the same printer's records served from this
// process: the details rows and what removes them, the picture and the
// lamps, the alerts as they come and go, the panel commands and a failing
// one, a printer that does not answer, and Refresh while requests run. The
// window is driven with clicks and keys and read through the inspector.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ScriptedPrinter.h"
#include "UiDriver.h"
#include "VigiloWindow.h"
#include "WinTestSupport.h"

using namespace uidriver;
using namespace vigilotest;
using testagent::AddAlert;
using testagent::CScriptedPrinter;
using testagent::kAlertTable;

namespace {

// Bitmaps of the status window.
constexpr unsigned kSignalGreen = 152, kSignalYellow = 153, kSignalRed = 154, kSignalCable = 178;
constexpr unsigned kLampGreen = 155, kLampDark = 156;
constexpr unsigned kPictureLaser = 135, kPictureInkjet = 133;

// The panel-command table of device 1: codes 3, 4, 5, 6 in rows 1 to 4.
constexpr char kCommandRun[] = "1.3.6.1.4.1.32473.1.2.2.21.1.1.3.1.";
constexpr char kCommandCodes[] = "1.3.6.1.4.1.32473.1.2.2.21.1.1.2.1";
constexpr char kDeviceId[] = "1.3.6.1.2.1.25.3.2.1.4.1";


class VigiloDetails : public CVigiloTest {
protected:
    // Points the windows started from now on at a_printer.
    static void UsePrinter(const CScriptedPrinter& a_printer) { UsePort(a_printer.Port()); }
};

TEST_F(VigiloDetails, TheLaserPrintersDetailsLampAndPicture)
{
    CStatusWindow window(L"/C vestry /H 1 127.0.0.11");
    ASSERT_TRUE(window.Dlg());
    ASSERT_TRUE(window.WaitIdle());
    const std::map<long long, std::wstring> expected = {
        {0, L"ORVAN LP-9800C"},
        {1, L"Print room administrator"},
        {2, L"02.4C.56.10.20.0B"},
        {3, L"127.0.0.11"},
        {4, L"ORVAN_LP9800C_102011"},
        {5, L"134.22 M byte"},
        {6, L"1048.58 M byte"},
        {7, L"MP Tray, Tray 1, Tray 2"},
        {8, L"Face-down Tray, Face-up Tray"},
    };
    EXPECT_EQ(window.Details(), expected);
    const auto rows = windump::ReadListView(window.Item(kIdDetails)).rows;
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[5].texts[0], L"Memory");
    EXPECT_EQ(rows[8].texts[0], L"Eject");

    // Warnings only: a yellow light, the printer ready, its commands offered.
    EXPECT_TRUE(window.WaitShows(window.Item(kIdSignal), kSignalYellow));
    EXPECT_TRUE(window.WaitShows(window.Item(kIdPicture), kPictureLaser));
    EXPECT_TRUE(window.WaitShows(window.OnOffLamp(), kLampGreen));
    for (int nId : {kIdOnOffLine, kIdEject, kIdClearError}) {
        EXPECT_TRUE(window.IsVisible(nId)) << nId;
        EXPECT_TRUE(window.IsEnabled(nId)) << nId;
    }
    // The maker's private MIB answers: both device buttons are there.
    EXPECT_TRUE(window.IsVisible(kIdNetwork));
    EXPECT_TRUE(window.IsVisible(kIdPrinterSettings));
    EXPECT_TRUE(uidriver::WaitFor([&] { return window.AlertKeys() == std::vector<long long>{2, 5, 7}; }, kWait));
    EXPECT_EQ(window.Close(), 0u);
}

TEST_F(VigiloDetails, APrinterWithoutHardDiskHasNoHddRow)
{
    CStatusWindow window(L"/H 1 127.0.0.12");
    ASSERT_TRUE(window.Dlg());
    ASSERT_TRUE(window.WaitIdle());
    const auto details = window.Details();
    EXPECT_EQ(details.count(6), 0u);
    EXPECT_EQ(details.count(5), 1u);
    EXPECT_EQ(details.size(), 8u);
    EXPECT_TRUE(window.WaitShows(window.Item(kIdPicture), kPictureInkjet));
    EXPECT_EQ(window.Close(), 0u);
}

TEST_F(VigiloDetails, ThroughTheGatewayTheNetworkDetailsAndPanelAreNotOffered)
{
    CStatusWindow window(L"/G /H 1 127.0.0.11");
    ASSERT_TRUE(window.Dlg());
    ASSERT_TRUE(window.WaitIdle());
    const auto details = window.Details();
    for (long long nKey : {2, 3, 4})
        EXPECT_EQ(details.count(nKey), 0u) << nKey;
    EXPECT_EQ(details.at(0), L"ORVAN LP-9800C");
    EXPECT_FALSE(window.IsVisible(kIdNetwork));
    EXPECT_FALSE(window.IsVisible(kIdPrinterSettings));
    // The alerts come through the gateway as well; the panel never shows.
    EXPECT_TRUE(window.WaitShows(window.Item(kIdSignal), kSignalYellow));
    for (int nId : {kIdOnOffLine, kIdEject, kIdClearError})
        EXPECT_FALSE(window.IsVisible(nId)) << nId;
    EXPECT_EQ(window.Close(), 0u);
}

TEST_F(VigiloDetails, AnEmulatingPrinterLosesItsSettingsAndPanelAfterTheFirstRefresh)
{
    CScriptedPrinter printer(PrinterFile("emulate"));
    UsePrinter(printer);
    CStatusWindow window(L"/H 1 127.0.0.1");
    ASSERT_TRUE(window.Dlg());
    ASSERT_TRUE(window.WaitIdle());
    EXPECT_FALSE(window.IsVisible(kIdPrinterSettings));
    // The first refresh asked for the commands before it knew.
    const int nWalks = printer.CountRequests(kCommandCodes);
    EXPECT_GE(nWalks, 1);
    const int nRefreshes = printer.CountRequests(kDeviceId);
    ClickButton(window.Dlg(), kIdRefresh);
    ASSERT_TRUE(WaitFor([&] { return printer.CountRequests(kDeviceId) > nRefreshes; }, kWait));
    ASSERT_TRUE(window.WaitIdle());
    EXPECT_EQ(printer.CountRequests(kCommandCodes), nWalks);
    EXPECT_FALSE(window.IsVisible(kIdPrinterSettings));
    // Only the settings go; the network button stays.
    EXPECT_TRUE(window.IsVisible(kIdNetwork));
    EXPECT_EQ(window.Close(), 0u);
}

TEST_F(VigiloDetails, TheAlertsAndLampsFollowThePrinter)
{
    CScriptedPrinter printer(PrinterFile("laser"));
    UsePrinter(printer);
    CStatusWindow window(L"/H 1 127.0.0.1");
    ASSERT_TRUE(window.Dlg());
    ASSERT_TRUE(WaitFor([&] { return window.AlertKeys() == std::vector<long long>{2, 5, 7}; }, kWait));
    EXPECT_TRUE(window.WaitShows(window.Item(kIdSignal), kSignalYellow));

    // A cover opens (critical) and the paper tray is filled.
    AddAlert(printer, 9, 3, 6, 1, 3, "Front cover open");
    for (int nColumn = 2; nColumn <= 9; ++nColumn)
        printer.RemoveSubtree((std::string(kAlertTable) + "." + std::to_string(nColumn) + ".1.2").c_str());
    ASSERT_TRUE(window.WaitIdle());
    ClickButton(window.Dlg(), kIdRefresh);
    // Critical first, then warning, then other; the cover's own icon.
    ASSERT_TRUE(WaitFor([&] { return window.AlertKeys() == std::vector<long long>{9, 5, 7}; }, kWait));
    const auto rows = window.Alerts();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].nImage, 1);
    EXPECT_EQ(rows[0].texts[0], L"Cover is open.");
    EXPECT_TRUE(window.WaitShows(window.Item(kIdSignal), kSignalRed));
    EXPECT_TRUE(window.WaitShows(window.OnOffLamp(), kLampDark));

    // A row goes in at the position of its alert index, as far as the list
    // reaches: 9 (critical) first at 0, then 1 (warning) at 1, then 0
    // (other) at 0 before both.
    printer.RemoveSubtree(kAlertTable);
    AddAlert(printer, 9, 3, 6, 1, 3, "Front cover open");
    AddAlert(printer, 1, 4, 8, 2, 808, "Tray 1 empty");
    AddAlert(printer, 0, 1, 5, 1, 1, "Energy saver mode");
    ASSERT_TRUE(window.WaitIdle());
    ClickButton(window.Dlg(), kIdRefresh);
    EXPECT_TRUE(WaitFor([&] { return window.AlertKeys() == std::vector<long long>{0, 9, 1}; }, kWait));

    // Every alert cleared: the list empties and the light turns green.
    printer.RemoveSubtree(kAlertTable);
    ASSERT_TRUE(window.WaitIdle());
    PressKey(window.Dlg(), VK_F5);
    EXPECT_TRUE(WaitFor([&] { return window.Alerts().empty(); }, kWait));
    EXPECT_TRUE(window.WaitShows(window.Item(kIdSignal), kSignalGreen));
    EXPECT_TRUE(window.WaitShows(window.OnOffLamp(), kLampGreen));
    EXPECT_EQ(window.Close(), 0u);
}

TEST_F(VigiloDetails, PanelCommandsAreSentAndAFailedOneIsTold)
{
    CScriptedPrinter printer(PrinterFile("laser"));
    UsePrinter(printer);
    CStatusWindow window(L"/H 1 127.0.0.1");
    ASSERT_TRUE(window.Dlg());
    ASSERT_TRUE(window.WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return window.IsEnabled(kIdEject); }, kWait));
    auto run = [&](int a_nRow) {
        const auto var = printer.Find((kCommandRun + std::to_string(a_nRow)).c_str());
        return var ? var->number : -1;
    };
    // Eject is code 5, in row 3; the alerts are read again at once, not
    // after the polling interval.
    const int nAlertWalks = printer.CountRequests(kAlertTable);
    ClickButton(window.Dlg(), kIdEject);
    EXPECT_TRUE(WaitFor([&] { return run(3) == 1; }, kWait));
    EXPECT_TRUE(WaitFor([&] { return printer.CountRequests(kAlertTable) > nAlertWalks; }, kWait));
    EXPECT_TRUE(WaitFor([&] { return window.IsEnabled(kIdEject); }, kWait));
    // A ready printer is taken off line: code 4, row 2.
    ASSERT_TRUE(window.WaitShows(window.OnOffLamp(), kLampGreen));
    ClickButton(window.Dlg(), kIdOnOffLine);
    EXPECT_TRUE(WaitFor([&] { return run(2) == 1; }, kWait));
    EXPECT_EQ(run(1), 0);

    // The printer stops answering sets: the user is told, and the buttons
    // come back.
    printer.IgnoreSets(true);
    ASSERT_TRUE(WaitFor([&] { return window.IsEnabled(kIdClearError); }, kWait));
    ClickButton(window.Dlg(), kIdClearError);
    HWND hBox = WaitForMessageBox(window.Dlg(), kWait);
    ASSERT_TRUE(hBox);
    EXPECT_EQ(WindowText(hBox), L"Lumet for OpenView Information");
    EXPECT_EQ(MessageBoxText(hBox),
              L"Unable to implement ORVAN printer settings. There is probably a problem with the printer. Check "
              L"that printer's network cable is correctly connected and that printer power is on, and then try "
              L"again.");
    EXPECT_EQ(run(4), 0);
    ClickButton(hBox, IDOK);
    EXPECT_TRUE(WaitFor([&] { return window.IsEnabled(kIdClearError) && window.IsEnabled(kIdEject); }, kWait));
    EXPECT_EQ(window.Close(), 0u);
}

TEST_F(VigiloDetails, ASilentPrinterShowsTheCableAndTheWindowStaysResponsive)
{
    // Long enough for the window to be read before the first request ends.
    SetChildEnv(L"LUMET_SNMP_TIMEOUT_MS", L"1000");
    CStatusWindow window(L"/H 1 127.0.0.99");
    ASSERT_TRUE(window.Dlg());
    // While its requests wait for the printer the window answers at once:
    // it is read, and Refresh stays disabled.
    ASSERT_FALSE(window.IsEnabled(kIdRefresh));
    DWORD_PTR result = 0;
    EXPECT_TRUE(::SendMessageTimeoutW(window.Dlg(), WM_NULL, 0, 0, SMTO_BLOCK, 1000, &result));
    EXPECT_EQ(window.Details().size(), 9u);
    EXPECT_TRUE(window.WaitShows(window.Item(kIdSignal), kSignalCable));
    ASSERT_TRUE(window.WaitIdle());
    const auto details = window.Details();
    EXPECT_EQ(details.at(0), L"error");
    EXPECT_EQ(details.count(5) + details.count(6) + details.count(7) + details.count(8), 0u);
    for (int nId : {kIdOnOffLine, kIdEject, kIdClearError})
        EXPECT_FALSE(window.IsVisible(nId)) << nId;
    EXPECT_FALSE(window.IsVisible(kIdPrinterSettings));
    EXPECT_EQ(window.Close(), 0u);
}

TEST_F(VigiloDetails, RefreshWhileRequestsRunDoesNothing)
{
    CScriptedPrinter printer(PrinterFile("laser"));
    // The identity request takes its time (and is not sent again meanwhile).
    printer.SetDelay(kDeviceId, 1500);
    SetChildEnv(L"LUMET_SNMP_TIMEOUT_MS", L"5000");
    UsePrinter(printer);
    CStatusWindow window(L"/H 1 127.0.0.1");
    ASSERT_TRUE(window.Dlg());
    ASSERT_FALSE(window.IsEnabled(kIdRefresh));
    PressKey(window.Dlg(), VK_F5);
    ClickButton(window.Dlg(), kIdRefresh);
    ASSERT_TRUE(window.WaitIdle());
    EXPECT_EQ(printer.CountRequests(kDeviceId), 1);
    // Once idle, Refresh asks again.
    PressKey(window.Dlg(), VK_F5);
    EXPECT_TRUE(WaitFor([&] { return printer.CountRequests(kDeviceId) >= 2; }, kWait));
    ASSERT_TRUE(window.WaitIdle());
    EXPECT_EQ(window.Close(), 0u);
}

} // namespace
