// The consumables and network dialogs as a person sees them, opened from the
// details window of a real Vigilo process with its device buttons: the
// laser printer's supplies with every way a level is shown, the marker
// index kept when it cannot be read, the network categories of the
// two-interface printer picked with the mouse, a silent printer, closing
// while a request waits, and a second press raising the open dialog.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ScriptedPrinter.h"
#include "UiDriver.h"
#include "VigiloWindow.h"

using namespace uidriver;
using namespace vigilotest;
using testagent::CScriptedPrinter;

namespace {

constexpr int kIdConsumables = 1005;
constexpr int kIdSupplies = 1015;
constexpr int kIdPrintingDevice = 1019;
constexpr int kIdPagesPrinted = 1021;
constexpr int kIdProductName = 1014;
constexpr int kIdCategories = 1021;
constexpr int kIdInformation = 1023;
const std::wstring kConsumables = L"Consumables";
const std::wstring kNetwork = L"Network Settings";

// A device dialog disables its Refresh button while its requests run, so an enabled Refresh is
// taken as the sign that the dialog has finished reading; this returns false if that does not
// happen within kWait.
bool WaitIdle(HWND a_hDlg)
{
    return WaitFor([&] { return ::IsWindowEnabled(::GetDlgItem(a_hDlg, kIdRefresh)) != FALSE; }, kWait);
}

// The text of the control with this ID inside the given dialog.
std::wstring Text(HWND a_hDlg, int a_nId)
{
    return WindowText(::GetDlgItem(a_hDlg, a_nId));
}

using VigiloDevices = CVigiloTest;

TEST_F(VigiloDevices, TheLaserPrintersConsumables)
{
    CStatusWindow window(L"/H 1 127.0.0.11");
    ASSERT_TRUE(window.Dlg());
    ASSERT_TRUE(window.WaitIdle());
    ASSERT_TRUE(window.IsEnabled(kIdConsumables));
    HWND hDlg = window.OpenDevice(kIdConsumables, kConsumables);
    ASSERT_TRUE(hDlg);
    ASSERT_TRUE(WaitIdle(hDlg));
    EXPECT_EQ(Text(hDlg, kIdProductName), L"ORVAN LP-9800C");
    EXPECT_EQ(Text(hDlg, kIdPrintingDevice), L"Laser");
    EXPECT_EQ(Text(hDlg, kIdPagesPrinted), L"312 impressions");
    const auto content = windump::ReadListView(::GetDlgItem(hDlg, kIdSupplies));
    ASSERT_EQ(content.columns, (std::vector<std::wstring>{L"Type", L"Description", L"Remaining"}));
    // Rows are keyed by the lParam each list item carries, so the map comparison below checks
    // every supply's texts regardless of position, while order records the positions on its own.
    std::map<long long, std::vector<std::wstring>> rows;
    std::vector<long long> order;
    for (const auto& row : content.rows) {
        rows[static_cast<long long>(row.lParam)] = row.texts;
        order.push_back(static_cast<long long>(row.lParam));
    }
    // In walk order.
    EXPECT_EQ(order, (std::vector<long long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    const std::map<long long, std::vector<std::wstring>> expected = {
        {1, {L"Toner", L"Black Toner Cartridge", L"64.0 %"}},
        {2, {L"Toner", L"Cyan Toner Cartridge", L"8.0 %"}},
        {3, {L"Toner", L"Magenta Toner Cartridge", L"45.0 %"}},
        {4, {L"Toner", L"Yellow Toner Cartridge", L"52.0 %"}},
        {5, {L"Waste toner", L"Waste Toner Collector", L"error"}},  // level -3
        {6, {L"OPC", L"Photoconductor Unit", L"71.0 %"}},
        {7, {L"Unknown", L"Fuser Unit", L"88.0 %"}},
        {8, {L"Fuser oil", L"Fuser Oil Bottle", L"0.0 %"}},         // 0 of 0
        {9, {L"Developer", L"Developer Unit", L"error"}},           // level -2
        {10, {L"Other", L"Maintenance Kit", L"error"}},             // capacity -1
    };
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(SaveWindowBitmap(hDlg, L"vigilo_consumables.bmp"));
    ::PostMessageW(hDlg, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !::IsWindow(hDlg); }, kWait));
    // Close ends the Vigilo process, and 0 is its expected exit code.
    EXPECT_EQ(window.Close(), 0u);
}

// Without prtMarkerDefaultIndex the marker of the last refresh is read
// (the first time: marker 0, which the printer does not have).
TEST_F(VigiloDevices, AMarkerIndexThatCannotBeReadKeepsThePreviousOne)
{
    CScriptedPrinter printer(PrinterFile("laser"));
    UsePort(printer.Port());
    CStatusWindow window(L"/H 1 127.0.0.1");
    ASSERT_TRUE(window.Dlg());
    ASSERT_TRUE(window.WaitIdle());
    HWND hDlg = window.OpenDevice(kIdConsumables, kConsumables);
    ASSERT_TRUE(hDlg);
    ASSERT_TRUE(WaitIdle(hDlg));
    EXPECT_EQ(Text(hDlg, kIdPrintingDevice), L"Laser");

    printer.RemoveSubtree("1.3.6.1.2.1.43.5.1.1.8.1");
    // The request count taken before F5 lets the wait below prove that the refresh really asked
    // again, rather than seeing the text left from the first read.
    const int nBefore = printer.CountRequests("1.3.6.1.2.1.43.5.1.1.8.1");
    PressKey(hDlg, VK_F5);
    ASSERT_TRUE(WaitFor([&] { return printer.CountRequests("1.3.6.1.2.1.43.5.1.1.8.1") > nBefore; }, kWait));
    ASSERT_TRUE(WaitIdle(hDlg));
    // Still "Laser" after the failed read: the marker index from the first refresh was reused.
    EXPECT_TRUE(WaitFor([&] { return Text(hDlg, kIdPrintingDevice) == L"Laser"; }, kWait));
    EXPECT_EQ(window.Close(), 0u);

    // A new window has no previous marker.
    CStatusWindow again(L"/H 1 127.0.0.1");
    ASSERT_TRUE(again.Dlg());
    ASSERT_TRUE(again.WaitIdle());
    hDlg = again.OpenDevice(kIdConsumables, kConsumables);
    ASSERT_TRUE(hDlg);
    ASSERT_TRUE(WaitIdle(hDlg));
    // This process has read nothing before, so the fallback marker 0, which the printer lacks,
    // yields "error".
    EXPECT_EQ(Text(hDlg, kIdPrintingDevice), L"error");
    EXPECT_EQ(again.Close(), 0u);
}

TEST_F(VigiloDevices, TheNetworkCategoriesOfTheTwoInterfacePrinter)
{
    CStatusWindow window(L"/H 1 127.0.0.19");
    ASSERT_TRUE(window.Dlg());
    ASSERT_TRUE(window.WaitIdle());
    HWND hDlg = window.OpenDevice(kIdNetwork, kNetwork);
    ASSERT_TRUE(hDlg);
    ASSERT_TRUE(WaitIdle(hDlg));
    HWND hCategories = ::GetDlgItem(hDlg, kIdCategories);
    HWND hInformation = ::GetDlgItem(hDlg, kIdInformation);
    // Seven category entries, with the first selected on open.
    EXPECT_EQ(::SendMessageW(hCategories, LB_GETCOUNT, 0, 0), 7);
    EXPECT_EQ(::SendMessageW(hCategories, LB_GETCURSEL, 0, 0), 0);
    // System: 2200000 ticks are 6 hours 6 minutes.
    EXPECT_TRUE(WaitFor([&] { return RowsByKey(hInformation).size() == 2; }, kWait));
    // Two rows keyed 0 and 1. Worked number: 2200000 hundredths of a second are 22000 s, or 6 h 6
    // min 40 s, and the seconds are not shown.
    EXPECT_EQ(RowsByKey(hInformation),
              (std::map<long long, std::wstring>{
                  {0, L"ORVAN LP-S9000 Tandem Ethernet Print Server, firmware 4.01"}, {1, L"6 hours 6 minutes"}}));
    EXPECT_TRUE(SaveWindowBitmap(hDlg, L"vigilo_network_system.bmp"));

    // Entry 1 is the interface category; with two interfaces it shows six rows, three per
    // interface.
    ClickListBoxEntry(hCategories, 1);
    ASSERT_TRUE(WaitFor([&] { return RowsByKey(hInformation).size() == 6; }, kWait));
    // RowsByKey with 0 reads the first column (labels), and without it the values. A row's key is
    // the interface number times 65536 plus the row within that interface; for example, the MAC
    // address of interface 2 is 2*65536+2 = 131074.
    const auto labels = RowsByKey(hInformation, 0);
    const auto values = RowsByKey(hInformation);
    EXPECT_EQ(labels.at(1 * 65536 + 0), L"I/F description(1)");
    EXPECT_EQ(labels.at(2 * 65536 + 2), L"MAC address(2)");
    EXPECT_EQ(values.at(1 * 65536 + 0), L"ORVAN Ethernet 10/100/1000 port 1");
    EXPECT_EQ(values.at(1 * 65536 + 1), L"100000000");
    EXPECT_EQ(values.at(2 * 65536 + 1), L"1000000000");
    // 17 characters: six two-digit octets and five separators between them.
    EXPECT_EQ(values.at(2 * 65536 + 2).size(), 17u);  // six octets in hexadecimal
    EXPECT_TRUE(SaveWindowBitmap(hDlg, L"vigilo_network_interface.bmp"));

    // The other categories with the simulator's values, each row by its
    // label: IP with the address that is not 127.0.0.1, its mask and a
    // broadcast address whose lowest bit is 0; TCP's connection count, a
    // gauge, and the counters.
    using Rows = std::map<std::wstring, std::wstring>;
    const struct {
        int nEntry;
        Rows rows;
    } categories[] = {
        {2,
         {{L"Number of IP sends", L"410211"},
          {L"Number of IP receives", L"3"},
          {L"IP address", L"127.0.0.19"},
          {L"Subnet mask", L"255.0.0.0"},
          {L"IP broadcast address", L"255.255.255.254"}}},
        {3,
         {{L"Received ICMP messages", L"120"},
          {L"Received ICMP error messages", L"3"},
          {L"Received Destination Unreachable messages", L"41"},
          {L"Sent ICMP messages", L"118"},
          {L"Sent ICMP error messages", L"2"},
          {L"Sent Destination ICMP messages", L"40"}}},
        {4,
         {{L"Number of Connections", L"2"},
          {L"Received segments", L"210433"},
          {L"Sent segments", L"188712"},
          {L"Resent segments", L"37"}}},
        {5, {{L"Received UDP datagrams", L"51230"}, {L"Sent UDP datagrams", L"50904"}}},
        {6,
         {{L"Received SNMP datagrams", L"48822"},
          {L"Sent SNMP datagrams", L"48810"},
          {L"MIB data gets", L"163210"},
          {L"MIB data sets", L"41"}}},
    };
    // Builds label-to-value pairs from the list and skips rows without a second column, so each
    // category is compared by label rather than by position.
    auto shown = [&] {
        Rows rows;
        for (const auto& row : windump::ReadListView(hInformation).rows)
            if (row.texts.size() > 1)
                rows[row.texts[0]] = row.texts[1];
        return rows;
    };
    for (const auto& category : categories) {
        ClickListBoxEntry(hCategories, category.nEntry);
        // The streamed entry number names the category that failed.
        EXPECT_TRUE(WaitFor([&] { return shown() == category.rows; }, kWait)) << category.nEntry;
    }
    ::PostMessageW(hDlg, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !::IsWindow(hDlg); }, kWait));
    // The details window forgot it: the button opens a new one.
    HWND hAgain = window.OpenDevice(kIdNetwork, kNetwork);
    EXPECT_TRUE(hAgain);
    EXPECT_NE(hAgain, hDlg);
    EXPECT_EQ(window.Close(), 0u);
}

TEST_F(VigiloDevices, TheLaserPrintersBroadcastAddressIsAllOnes)
{
    CStatusWindow window(L"/H 1 127.0.0.11");
    ASSERT_TRUE(window.Dlg());
    HWND hDlg = window.OpenDevice(kIdNetwork, kNetwork);
    ASSERT_TRUE(hDlg);
    ASSERT_TRUE(WaitIdle(hDlg));
    HWND hInformation = ::GetDlgItem(hDlg, kIdInformation);
    EXPECT_TRUE(WaitFor([&] { return RowsByKey(hInformation).size() == 2; }, kWait));
    EXPECT_TRUE(SaveWindowBitmap(hDlg, L"vigilo_network_laser_system.bmp"));
    // One interface: its rows are not numbered.
    ClickListBoxEntry(::GetDlgItem(hDlg, kIdCategories), 1);
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto labels = RowsByKey(hInformation, 0);
            // count is checked before at, so a missing key gives false instead of throwing; key
            // 65536 is interface 1, row 0.
            return labels.size() == 3 && labels.count(65536) && labels.at(65536) == L"I/F description";
        },
        kWait));
    ClickListBoxEntry(::GetDlgItem(hDlg, kIdCategories), 2);
    // operator[] on the returned copy yields an empty text while row 4 is absent, so the wait
    // keeps polling instead of throwing. Rows 2 and 4 of the IP category hold the address and the
    // broadcast address.
    EXPECT_TRUE(WaitFor([&] { return RowsByKey(hInformation)[4] == L"255.255.255.255"; }, kWait));
    EXPECT_EQ(RowsByKey(hInformation).at(2), L"127.0.0.11");
    EXPECT_TRUE(SaveWindowBitmap(hDlg, L"vigilo_network_laser_ip.bmp"));
    EXPECT_EQ(window.Close(), 0u);
}

TEST_F(VigiloDevices, ASilentPrintersDialogsShowErrorsStayResponsiveAndCloseAfterTheirRequests)
{
    SetChildEnv(L"LUMET_SNMP_TIMEOUT_MS", L"700");
    CStatusWindow window(L"/H 1 127.0.0.99");
    ASSERT_TRUE(window.Dlg());
    HWND hNetwork = window.OpenDevice(kIdNetwork, kNetwork);
    ASSERT_TRUE(hNetwork);
    // Refresh is still disabled right after opening because the first requests are still waiting.
    ASSERT_FALSE(::IsWindowEnabled(::GetDlgItem(hNetwork, kIdRefresh)));
    DWORD_PTR result = 0;
    // A WM_NULL answered within 1000 ms shows that the dialog's thread keeps handling messages
    // while its request waits.
    EXPECT_TRUE(::SendMessageTimeoutW(hNetwork, WM_NULL, 0, 0, SMTO_BLOCK, 1000, &result));
    ASSERT_TRUE(WaitIdle(hNetwork));
    // After the timeouts, both system rows read "error".
    EXPECT_EQ(RowsByKey(::GetDlgItem(hNetwork, kIdInformation)),
              (std::map<long long, std::wstring>{{0, L"error"}, {1, L"error"}}));

    // Closing while the marker request waits: the dialog stays until it has
    // ended, and the details window then opens a new one.
    HWND hConsumables = window.OpenDevice(kIdConsumables, kConsumables);
    ASSERT_TRUE(hConsumables);
    ASSERT_FALSE(::IsWindowEnabled(::GetDlgItem(hConsumables, kIdRefresh)));
    ::PostMessageW(hConsumables, WM_CLOSE, 0, 0);
    ::Sleep(300);
    EXPECT_TRUE(::IsWindow(hConsumables));
    EXPECT_TRUE(WaitFor([&] { return !::IsWindow(hConsumables); }, kWait));
    HWND hAgain = window.OpenDevice(kIdConsumables, kConsumables);
    EXPECT_TRUE(hAgain);
    EXPECT_NE(hAgain, hConsumables);
    // The details window closes its device dialogs with it.
    EXPECT_EQ(window.Close(), 0u);
}

TEST_F(VigiloDevices, ASecondPressRaisesTheOpenDialog)
{
    CStatusWindow window(L"/H 1 127.0.0.11");
    ASSERT_TRUE(window.Dlg());
    HWND hDlg = window.OpenDevice(kIdNetwork, kNetwork);
    ASSERT_TRUE(hDlg);
    ::ShowWindow(hDlg, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return ::IsIconic(hDlg) != FALSE; }, kWait));
    ClickButton(window.Dlg(), kIdNetwork);
    EXPECT_TRUE(WaitFor([&] { return !::IsIconic(hDlg); }, kWait));
    EXPECT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == hDlg; }, kWait));
    ::Sleep(200);
    EXPECT_EQ(TopLevelWindows(window.Program().ProcessId(), kNetwork).size(), 1u);
    EXPECT_EQ(window.Close(), 0u);
    // Closing the status window also destroyed its device dialog.
    EXPECT_FALSE(::IsWindow(hDlg));
}

} // namespace
