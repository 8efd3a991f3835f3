/*
 * Shows a printer's paper feeds and ejects on two tab pages, and lets the user change each page's
 * default device. Each page is a request dialog with one slot that runs its reads as a chain: step
 * 0 walks the device names, its answer builds step 1 (the default plus per-device columns), and on
 * an editable feed page step 1 builds step 2 (the size names). The main dialog owns no slots. Its
 * running count is the sum of the pages' counts, and OK writes both defaults through its
 * StoreAnswering.
 */
#include "DlgPaper.h"

#include <commctrl.h>

#include <iterator>
#include <stdexcept>

#include "DeviceTexts.h"
#include "DlgMain.h"
#include "PrinterMib.h"
#include "ProductKeys.h"
#include "ResourceStringTable.h"
#include "Trace.h"
#include "ValueFormat.h"
#include "VigiloApp.h"
#include "VigiloMessages.h"
#include "accelerators.h"
#include "art.h"
#include "dlg_devices.h"

namespace {

constexpr UINT kIdsFeed = 2000;
constexpr UINT kIdsEject = 2002;
constexpr UINT kIdsDefaultFeed = 2013;
constexpr UINT kIdsDefaultEject = 2014;
constexpr UINT kIdsClose = 1019;
constexpr UINT kIdsInformation = 1020;
constexpr UINT kIdsUnknownSize = 10200; // "Unknown": a size the printer was not asked for
// These are the column headings of the two lists. The feed list's fifth column, index kSizeColumn,
// holds the paper size; it is removed on a read-only dialog, where sizes are not read.
constexpr UINT kFeedColumns[] = {2003, 2004, 2005, 2006, 2007};
constexpr UINT kEjectColumns[] = {2008, 2010, 2011, 2012};
constexpr int kSizeColumn = 4;

// DefaultOid appends the device index to these, giving the single value to read or write for one
// device.
constexpr char kOidInputDefault[] = "1.3.6.1.2.1.43.5.1.1.6";
constexpr char kOidOutputDefault[] = "1.3.6.1.2.1.43.5.1.1.7";

// A row's identifier in a column of a table indexed by device and row.
std::string RowOid(const std::string& a_strColumn, std::int32_t a_nDevice, std::uint32_t a_nIndex)
{
    // RowOid("c", 1, 3) gives "c.1.3".
    return a_strColumn + "." + std::to_string(a_nDevice) + "." + std::to_string(a_nIndex);
}

std::string Column(const char* a_pszTable, int a_nColumn, std::int32_t a_nDevice, std::uint32_t a_nIndex)
{
    // Column(t, 2, 1, 3) gives t + ".2.1.3", which is column 2 of the row for device 1, index 3.
    return RowOid(std::string(a_pszTable) + "." + std::to_string(a_nColumn), a_nDevice, a_nIndex);
}

} // namespace

// ---- A page

CDlgPaperChild::CDlgPaperChild(CDlgPaperMain& a_main, UINT a_nIdsLabel, bool a_bReadOnly)
    : CDlgMibRequests(IDD_DLG_PAPER_PAGE, nullptr, 1, a_main.Settings()), m_main(a_main), m_nIdsLabel(a_nIdsLabel),
      m_bReadOnly(a_bReadOnly)
{
}

void CDlgPaperChild::DoDataExchange(winui::DataExchange& a_dx)
{
    a_dx.Control(IDC_PAGE_DEFAULT, m_cmbDefault);
    a_dx.Control(IDC_PAGE_DEVICES, m_lstDevices);
    a_dx.Text(IDC_PAGE_LABEL, m_strLabel);
}

BOOL CDlgPaperChild::OnInitDialog()
{
    CDlgMibRequests::OnInitDialog();
    SetRunningCount(0);
    // The label comes from the resource id that the feed or eject subclass passed in.
    m_strLabel = winui::LoadResString(m_nIdsLabel);
    SetUpColumns();
    m_lstDevices.AutoSize();
    UpdateData(false);
    return TRUE;
}

void CDlgPaperChild::OnRunningChanged()
{
    // The default cannot be changed while this page's requests run. Afterwards the main dialog
    // sums the counts of both pages again.
    if (m_cmbDefault.GetSafeHwnd())
        m_cmbDefault.EnableWindow(GetRunningCount() == 0);
    m_main.OnPageCountChanged();
}

void CDlgPaperChild::RefreshPage()
{
    // A page whose request still runs keeps its data and starts nothing.
    if (IsAnyRequestRunning())
        return;
    SetRunningCount(0);
    // Its answer comes as a message to this thread: emptying after the start
    // is emptying before the answer.
    if (StartFirstStep()) {
        // Data and controls are emptied only when the first step actually started, so a refused
        // start leaves the previous rows in place.
        ClearData();
        ::SendMessageW(m_lstDevices.GetSafeHwnd(), LVM_DELETEALLITEMS, 0, 0);
        m_cmbDefault.SendMessage(CB_RESETCONTENT);
    }
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
}

std::vector<std::uint32_t> CDlgPaperChild::AddDevices(const CMibValueList& a_values)
{
    std::vector<std::uint32_t> indexes;
    std::string strName;
    // k counts only values that have text, so list rows and combo entries stay in the order of the
    // returned indexes, which step 1 follows.
    int k = 0;
    for (const CMibValue& value : a_values) {
        // A value without text gets no row and no combo entry.
        if (!value.GetText(strName))
            continue;
        // The row key and the combo entry's item data are both the identifier's last part, the
        // device's row index.
        const std::uint32_t n = value.GetIdentifier().Last();
        const std::wstring strText = WideFromPrinterText(strName);
        m_lstDevices.InsertRow(k, strText, -1, static_cast<std::int32_t>(n));
        const LRESULT nAt = m_cmbDefault.SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(k),
                                                     reinterpret_cast<LPARAM>(strText.c_str()));
        if (nAt >= 0)
            m_cmbDefault.SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(nAt), static_cast<LPARAM>(n));
        indexes.push_back(n);
        ++k;
    }
    m_lstDevices.AutoSize();
    return indexes;
}

void CDlgPaperChild::SelectDefault(const CMibValueList& a_values)
{
    std::int32_t nDefault = 0;
    // The first value is the default device's index. If it reads as an integer but no entry
    // carries that data, nothing is selected. An empty list or a non-integer leaves the selection
    // as it is.
    if (!a_values.empty() && a_values.front().GetInteger(nDefault) && !m_cmbDefault.SelectByData(nDefault))
        m_cmbDefault.SendMessage(CB_SETCURSEL, static_cast<WPARAM>(-1));
}

void CDlgPaperChild::SetCell(std::int32_t a_nKey, int a_nColumn, const std::string& a_strText)
{
    m_lstDevices.SetTextByKey(a_nKey, a_nColumn, WideFromPrinterText(a_strText));
}

bool CDlgPaperChild::ApplyDefault()
{
    std::int32_t nDevice = 0;
    // With no entry selected, nothing is written and false is returned.
    if (!m_cmbDefault.GetSelectedData(nDevice))
        return false;
    CMibRequest request;
    // The write uses the same printer and access settings as the reads.
    ApplyVigiloSettings(Settings(), request);
    CMibValue value{CObjectId(DefaultOid())};
    value.SetInteger(nDevice);
    request.Values().push_back(std::move(value));
    // The write goes through the main dialog, so the whole dialog is disabled during it, and a
    // close that comes meanwhile is kept there.
    m_main.StoreAnswering(request);
    // Success needs the value to come back and not be marked unavailable.
    return !request.Values().empty() && !request.Values().front().IsUnavailable();
}

bool CDlgPaperChild::OnCommand(UINT a_nId, UINT a_nCode, HWND a_hCtl)
{
    if (a_nId == IDC_REFRESH) {
        // The whole dialog refreshes, both pages.
        m_main.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_REFRESH, a_nCode), reinterpret_cast<LPARAM>(a_hCtl));
        return true;
    }
    // A new choice only marks the dialog modified; nothing is written until OK.
    if (a_nId == IDC_PAGE_DEFAULT && a_nCode == CBN_SELCHANGE) {
        m_main.SetModified();
        return true;
    }
    return CDlgMibRequests::OnCommand(a_nId, a_nCode, a_hCtl);
}

bool CDlgPaperChild::OnRegisteredMessage(UINT a_msg, WPARAM a_wParam, LPARAM /*a_lParam*/)
{
    if (a_msg != g_nMsgFinishMibAccess)
        return false;
    // A page has the single slot 0, and wParam is passed on as the step number.
    std::unique_ptr<CThreadMibAccess> pRequest = TakeRequest(0);
    // When the slot is empty, the message is still taken as handled.
    if (!pRequest)
        return true;
    // OnStep may start the next step in the now empty slot before EndRequest deletes this request.
    OnStep(static_cast<int>(a_wParam), pRequest->m_request.Values());
    EndRequest(std::move(pRequest));
    return true;
}

bool CDlgPaperChild::OnMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, LRESULT& a_result)
{
    // The pointer is the dialog's, which counts the requests of both pages.
    if (a_msg == WM_SETCURSOR)
        return CDlgModaless::OnMessage(a_msg, a_wParam, a_lParam, a_result);
    return CDlgMibRequests::OnMessage(a_msg, a_wParam, a_lParam, a_result);
}

bool CDlgPaperChild::OnClose()
{
    // The page does not tell the main window that it closed; CDlgPaperMain::OnClose does that for
    // the whole dialog.
    WaitAllRequests();
    DestroyWindow();
    return true;
}

// ---- Feed

CDlgPaperIn::CDlgPaperIn(CDlgPaperMain& a_main, bool a_bReadOnly)
    : CDlgPaperChild(a_main, kIdsDefaultFeed, a_bReadOnly)
{
}

void CDlgPaperIn::SetUpColumns()
{
    m_lstDevices.SetColumns(kFeedColumns, static_cast<int>(std::size(kFeedColumns)));
    // Read-only pages never read size names, so their size column is removed.
    if (m_bReadOnly)
        m_lstDevices.DeleteColumn(kSizeColumn);
}

void CDlgPaperIn::ClearData()
{
    m_indexes.clear();
    m_sizeCodes.clear();
    m_sizeNames.clear();
}

bool CDlgPaperIn::StartFirstStep()
{
    // Step 0 walks the name column of this device's feeds.
    const std::string strNames = std::string(kOidInputName) + "." + std::to_string(DeviceIndex());
    return StartStep(0, [&](CThreadMibAccess& a_req) { a_req.SetLoadEntry(strNames); });
}

std::string CDlgPaperIn::DefaultOid() const
{
    return std::string(kOidInputDefault) + "." + std::to_string(DeviceIndex());
}

void CDlgPaperIn::OnStep(int a_nStep, const CMibValueList& a_values)
{
    switch (a_nStep) {
    case 0: {
        m_indexes = AddDevices(a_values);
        // The request list has the default first (tag 0), then five identifiers per feed, tagged 0
        // to 4. Two feeds give 1 + 10 = 11 identifiers. Tag 0 also marks each feed's type, so step
        // 1 tells the default apart by its position, not by its tag.
        std::vector<std::string> oids = {DefaultOid()};
        std::vector<std::int32_t> tags = {0};
        for (std::uint32_t n : m_indexes) {
            for (int nColumn : {2, 8, 9, 10})
                oids.push_back(Column("1.3.6.1.2.1.43.8.2.1", nColumn, DeviceIndex(), n));
            oids.push_back(Column("1.3.6.1.4.1.32473.1.2.2.23.1.1", 2, DeviceIndex(), n));
            tags.insert(tags.end(), {0, 1, 2, 3, 4});
        }
        StartStep(1, [&](CThreadMibAccess& a_req) { a_req.SetLoad(oids, tags); });
        break;
    }
    case 1: {
        SelectDefault(a_values);
        // This skips the first value, the default, which SelectDefault has already read.
        auto it = a_values.begin();
        if (it != a_values.end())
            ++it;
        // Values are used five per feed, in the order of m_indexes, which matches the request
        // list. The loop stops early when the answers run out.
        for (std::uint32_t n : m_indexes) {
            if (it == a_values.end())
                break;
            // The error text stays for any part that is missing or is not an integer.
            std::string strType = ResourceStrings().Load(kIdsError);
            std::string strUnit = ResourceStrings().Load(kIdsError);
            bool bCapacity = false, bLevel = false;
            std::int32_t nCapacity = 0, nLevel = 0;
            // A part that is not an integer is skipped but still advances the iterator, so each
            // feed keeps its own five values.
            for (int nPart = 0; nPart < 5 && it != a_values.end(); ++nPart, ++it) {
                std::int32_t nValue = 0;
                if (!it->GetInteger(nValue))
                    continue;
                switch (it->GetTag()) {
                case 0: strType = FormatInputType(nValue, ResourceStrings()); break;
                case 1: strUnit = FormatUnit(nValue, ResourceStrings()); break;
                case 2: bCapacity = true; nCapacity = nValue; break;
                case 3: bLevel = true; nLevel = nValue; break;
                case 4:
                    // Tag 4 is the feed's size code. Each distinct code gets one name entry, and
                    // emplace keeps any entry already there.
                    m_sizeCodes[n] = nValue;
                    m_sizeNames.emplace(nValue, std::string());
                    break;
                default: break;
                }
            }
            const auto key = static_cast<std::int32_t>(n);
            SetCell(key, 1, strType);
            SetCell(key, 2, paper::AmountText(paper::Amount::InputCapacity, bCapacity, nCapacity, strUnit, ResourceStrings()));
            SetCell(key, 3, paper::AmountText(paper::Amount::InputLevel, bLevel, nLevel, strUnit, ResourceStrings()));
        }
        m_lstDevices.AutoSize();
        // Step 2 runs only on an editable page, because a read-only page has no size column.
        if (!m_bReadOnly)
            StartSizeNames();
        break;
    }
    case 2:
        for (const CMibValue& value : a_values) {
            std::string strName;
            // The size name table is indexed by device and size code, so the identifier's last
            // part is the code that the name belongs to.
            m_sizeNames[static_cast<std::int32_t>(value.GetIdentifier().Last())] =
                value.GetText(strName) ? strName : ResourceStrings().Load(kIdsError);
        }
        // Code 0 is what ShowSizeNames looks up for a feed with no recorded size code.
        m_sizeNames[0] = ResourceStrings().Load(kIdsUnknown);
        ShowSizeNames();
        break;
    default:
        break;
    }
}

void CDlgPaperIn::StartSizeNames()
{
    std::vector<std::string> oids;
    for (auto& [nCode, strName] : m_sizeNames) {
        // Every known code first gets the unknown-size text. Only positive codes are asked for, so
        // a code of 0 or below keeps that text.
        strName = ResourceStrings().Load(kIdsUnknownSize);
        if (nCode > 0)
            oids.push_back(RowOid(kOidPaperSizeName, DeviceIndex(), static_cast<std::uint32_t>(nCode)));
    }
    StartStep(2, [&](CThreadMibAccess& a_req) { a_req.SetLoad(oids); });
}

void CDlgPaperIn::ShowSizeNames()
{
    for (std::uint32_t n : m_indexes) {
        const auto code = m_sizeCodes.find(n);
        // A feed with no recorded code looks up code 0. A code missing from the names map falls
        // back to the unknown text.
        const auto name = m_sizeNames.find(code == m_sizeCodes.end() ? 0 : code->second);
        SetCell(static_cast<std::int32_t>(n), kSizeColumn,
                name == m_sizeNames.end() ? ResourceStrings().Load(kIdsUnknown) : name->second);
    }
    m_lstDevices.AutoSize();
}

// ---- Eject

CDlgPaperOut::CDlgPaperOut(CDlgPaperMain& a_main, bool a_bReadOnly)
    : CDlgPaperChild(a_main, kIdsDefaultEject, a_bReadOnly)
{
}

void CDlgPaperOut::SetUpColumns()
{
    // Eject pages have no size column.
    m_lstDevices.SetColumns(kEjectColumns, static_cast<int>(std::size(kEjectColumns)));
}

void CDlgPaperOut::ClearData()
{
    m_indexes.clear();
}

bool CDlgPaperOut::StartFirstStep()
{
    const std::string strNames = std::string(kOidOutputName) + "." + std::to_string(DeviceIndex());
    return StartStep(0, [&](CThreadMibAccess& a_req) { a_req.SetLoadEntry(strNames); });
}

std::string CDlgPaperOut::DefaultOid() const
{
    return std::string(kOidOutputDefault) + "." + std::to_string(DeviceIndex());
}

void CDlgPaperOut::OnStep(int a_nStep, const CMibValueList& a_values)
{
    if (a_nStep == 0) {
        m_indexes = AddDevices(a_values);
        // This works like the feed page, but with four columns per eject, tagged 0 to 3, and no
        // size step.
        std::vector<std::string> oids = {DefaultOid()};
        std::vector<std::int32_t> tags = {0};
        for (std::uint32_t o : m_indexes) {
            for (int nColumn : {2, 3, 4, 5})
                oids.push_back(Column("1.3.6.1.2.1.43.9.2.1", nColumn, DeviceIndex(), o));
            tags.insert(tags.end(), {0, 1, 2, 3});
        }
        StartStep(1, [&](CThreadMibAccess& a_req) { a_req.SetLoad(oids, tags); });
        return;
    }
    if (a_nStep != 1)
        return;
    SelectDefault(a_values);
    auto it = a_values.begin();
    // This skips the default value, which SelectDefault has already read.
    if (it != a_values.end())
        ++it;
    for (std::uint32_t o : m_indexes) {
        const auto key = static_cast<std::int32_t>(o);
        if (m_lstDevices.FindKey(key) < 0)
            continue;
        std::string strType = ResourceStrings().Load(kIdsError);
        std::string strUnit = ResourceStrings().Load(kIdsError);
        bool bCapacity = false, bRemaining = false;
        std::int32_t nCapacity = 0, nRemaining = 0;
        // Four values are used per eject; a part that is missing or not an integer keeps the error
        // text.
        for (int nPart = 0; nPart < 4 && it != a_values.end(); ++nPart, ++it) {
            std::int32_t nValue = 0;
            if (!it->GetInteger(nValue))
                continue;
            switch (it->GetTag()) {
            case 0: strType = FormatOutputType(nValue, ResourceStrings()); break;
            case 1: strUnit = FormatUnit(nValue, ResourceStrings()); break;
            case 2: bCapacity = true; nCapacity = nValue; break;
            case 3: bRemaining = true; nRemaining = nValue; break;
            default: break;
            }
        }
        SetCell(key, 1, strType);
        SetCell(key, 2, paper::AmountText(paper::Amount::OutputCapacity, bCapacity, nCapacity, strUnit, ResourceStrings()));
        SetCell(key, 3,
                paper::AmountText(paper::Amount::OutputRemaining, bRemaining, nRemaining, strUnit, ResourceStrings()));
    }
    m_lstDevices.AutoSize();
}

// ---- The dialog

CDlgPaperMain::CDlgPaperMain(const CVigiloOptions& a_settings)
    : CDlgMibRequests(IDD_DLG_PAPER, kPosStatusPaper, 0, a_settings)
{
    SetHelpContext(26);
}

CDlgPaperMain::~CDlgPaperMain() = default;

bool CDlgPaperMain::IsReadOnly() const
{
    const CVigiloApp* app = CVigiloApp::Instance();
    // The dialog is read-only when the printer is reached through a gateway or the app runs as an
    // emulation.
    return Settings().nAccessMode == accessGateway || (app && app->IsEmulation());
}

void CDlgPaperMain::DoDataExchange(winui::DataExchange& a_dx)
{
    a_dx.Control(IDC_PAPER_TABS, m_tabs);
    a_dx.Text(IDC_PRODUCT_NAME, m_strProductName);
}

BOOL CDlgPaperMain::OnInitDialog()
{
    CDlgMibRequests::OnInitDialog();
    SetSmallIcon(IDI_PAPER);
    // OnOK checks this flag and refuses a write on a read-only dialog.
    m_bReadOnly = IsReadOnly();
    if (m_bReadOnly) {
        // Only to look at: no OK, Refresh where OK was, "Close".
        HWND hOk = GetDlgItem(IDOK);
        HWND hRefresh = GetDlgItem(IDC_REFRESH);
        // Both rectangles are converted from screen to dialog coordinates. Refresh is then moved
        // so that its right edge and top match OK's.
        RECT rcOk{}, rcRefresh{};
        ::GetWindowRect(hOk, &rcOk);
        ::GetWindowRect(hRefresh, &rcRefresh);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rcOk), 2);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rcRefresh), 2);
        ::ShowWindow(hOk, SW_HIDE);
        ::SetWindowPos(hRefresh, nullptr, rcOk.right - (rcRefresh.right - rcRefresh.left), rcOk.top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // With OK hidden, Enter goes to Cancel.
        SendMessage(DM_SETDEFID, IDCANCEL);
        ::SetWindowTextW(GetDlgItem(IDCANCEL), winui::LoadResString(kIdsClose).c_str());
    }

    const UINT tabs[] = {kIdsFeed, kIdsEject};
    for (int i = 0; i < 2; ++i) {
        std::wstring strTab = winui::LoadResString(tabs[i]);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = strTab.data();
        m_tabs.SendMessage(TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    RECT rcPage{}, rcTab{};
    ::GetClientRect(m_tabs.GetSafeHwnd(), &rcPage);
    m_tabs.SendMessage(TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rcTab));
    // The page area is the tab control's client area below the tab strip. Its left moves in by the
    // first tab's left plus 5, its top moves down to the bottom of the tabs plus 5, and the other
    // sides move in by 5.
    rcPage.left += rcTab.left + 5;
    rcPage.top += rcTab.bottom + 5;
    rcPage.right -= 5;
    rcPage.bottom -= 5;
    // Both page objects are made before either window is created.
    m_pIn = std::make_unique<CDlgPaperIn>(*this, m_bReadOnly);
    m_pOut = std::make_unique<CDlgPaperOut>(*this, m_bReadOnly);
    for (CDlgPaperChild* pPage : {static_cast<CDlgPaperChild*>(m_pIn.get()), static_cast<CDlgPaperChild*>(m_pOut.get())}) {
        // Each page is a child of the tab control; if a page cannot be created, OnInitDialog
        // throws.
        if (!pPage->Create(IDD_DLG_PAPER_PAGE, m_tabs.GetSafeHwnd()))
            throw std::runtime_error("CDlgPaperMain: a page cannot be made");
        ::SetWindowPos(pPage->GetSafeHwnd(), HWND_TOP, rcPage.left, rcPage.top, rcPage.right - rcPage.left,
                       rcPage.bottom - rcPage.top, SWP_NOACTIVATE);
    }
    // The feed page is shown first, matching the first tab.
    ShowPage(0);
    SetRunningCount(0);
    UpdateData(false);
    Refresh();
    return TRUE;
}

void CDlgPaperMain::ShowPage(int a_nTab)
{
    // Nothing is shown until both pages exist. A tab index other than 0 or 1 hides both pages.
    if (!m_pIn || !m_pOut)
        return;
    ::ShowWindow(m_pIn->GetSafeHwnd(), a_nTab == 0 ? SW_SHOW : SW_HIDE);
    ::ShowWindow(m_pOut->GetSafeHwnd(), a_nTab == 1 ? SW_SHOW : SW_HIDE);
}

void CDlgPaperMain::Refresh()
{
    FocusDefaultButton();
    const CVigiloApp* app = CVigiloApp::Instance();
    m_strProductName = app ? app->GetProductName() : std::wstring();
    UpdateData(false);
    // A refresh drops an unsaved choice, since the combos are rebuilt; OK stays disabled until the
    // user makes a new choice.
    m_bModified = false;
    UpdateOk();
    // Each page skips its own refresh while its request still runs.
    if (m_pIn)
        m_pIn->RefreshPage();
    if (m_pOut)
        m_pOut->RefreshPage();
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
}

void CDlgPaperMain::SetModified()
{
    m_bModified = true;
    UpdateOk();
}

void CDlgPaperMain::OnPageCountChanged()
{
    // A feed count of 1 and an eject count of 0 give 1. The count is set only when it changed.
    const int nCount = (m_pIn ? m_pIn->GetRunningCount() : 0) + (m_pOut ? m_pOut->GetRunningCount() : 0);
    if (nCount != GetRunningCount())
        SetRunningCount(nCount);
}

void CDlgPaperMain::OnRunningChanged()
{
    UpdateOk();
}

void CDlgPaperMain::UpdateOk()
{
    // OK needs a changed default and no running request.
    if (HWND hOk = GetDlgItem(IDOK))
        ::EnableWindow(hOk, m_bModified && GetRunningCount() == 0);
}

bool CDlgPaperMain::OnNotify(const NMHDR& a_hdr, LRESULT& a_result)
{
    if (a_hdr.idFrom == IDC_PAPER_TABS && a_hdr.code == TCN_SELCHANGE) {
        // The selected tab index picks the page: 0 is feed, 1 is eject.
        ShowPage(static_cast<int>(m_tabs.SendMessage(TCM_GETCURSEL)));
        a_result = 0;
        return true;
    }
    return CDlgMibRequests::OnNotify(a_hdr, a_result);
}

void CDlgPaperMain::OnOK()
{
    // Enter or a click on a disabled button does not get here through the
    // button, but the command may still come.
    if (m_bReadOnly || !m_bModified || GetRunningCount() != 0 || !m_pIn || !m_pOut)
        return;
    // The feed default is written first, then the eject default.
    ApplyWithRetry([this] { return m_pIn->ApplyDefault(); }, [this] { return m_pOut->ApplyDefault(); },
                   kIdsInformation);
}

bool CDlgPaperMain::OnClose()
{
    // While a write runs, the close is kept until the write has ended.
    if (DeferCloseWhileStoring())
        return true;
    const HCURSOR hOld = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    // Each page waits for its request and goes.
    for (CDlgPaperChild* pPage : {static_cast<CDlgPaperChild*>(m_pIn.get()), static_cast<CDlgPaperChild*>(m_pOut.get())})
        if (pPage && pPage->GetSafeHwnd())
            pPage->SendMessage(WM_CLOSE);
    // SendMessage returns only after each page has waited for its request and gone, so the main
    // window is told only after that.
    PostCloseDlg(CDlgMain::slotPaper);
    CDlgModaless::OnClose();
    ::SetCursor(hOld);
    return true;
}

void CDlgPaperMain::OnDestroy()
{
    // Any page window still present is destroyed before the base dialog's own destruction.
    for (CDlgPaperChild* pPage : {static_cast<CDlgPaperChild*>(m_pIn.get()), static_cast<CDlgPaperChild*>(m_pOut.get())})
        if (pPage && pPage->GetSafeHwnd())
            pPage->DestroyWindow();
    CDlgMibRequests::OnDestroy();
}
