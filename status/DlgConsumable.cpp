/*
 * The modeless consumables dialog, filled by a chain of SNMP reads. Each read finishes in
 * OnFinishMibAccess, which shows the answer and starts the next step: marker index, marking
 * technology, page counter, a walk of the supply types, then each supply's description, maximum
 * capacity and level. Every step uses request slot 0, and Refresh starts the chain only when no
 * request is running. The supply list carries each supply's index as item data from the walk step
 * to the detail step. OnClose waits for running requests before the dialog closes.
 */
#include "DlgConsumable.h"

#include <iterator>
#include <vector>

#include "DeviceTexts.h"
#include "DlgMain.h"
#include "PrinterMib.h"
#include "ProductKeys.h"
#include "ResourceStringTable.h"
#include "ValueFormat.h"
#include "VigiloApp.h"
#include "VigiloMessages.h"
#include "art.h"
#include "dlg_devices.h"

namespace {

constexpr UINT kSupplyColumns[] = {3000, 3001, 3002}; // "Type", "Description", "Remaining"

// The steps, all in the one slot, in the order they run.
constexpr int kStepMarkerIndex = 4;
// Step numbers only tag requests and come back as the finish message's wParam; their values do not
// follow the run order.
constexpr int kStepMarkTech = 0;
constexpr int kStepCounter = 1;
constexpr int kStepSupplies = 2;
constexpr int kStepSupplyDetails = 3;

std::string Oid(const char* a_pszColumn, std::int32_t a_nDevice, std::int64_t a_nIndex)
{
    return std::string(a_pszColumn) + "." + std::to_string(a_nDevice) + "." + std::to_string(a_nIndex);
}

} // namespace

CDlgConsumable::CDlgConsumable(const CVigiloOptions& a_settings)
    : CDlgMibRequests(IDD_DLG_CONSUMABLE, kPosStatusConsumable, 1, a_settings)
{
    SetHelpContext(27);
}

void CDlgConsumable::DoDataExchange(winui::DataExchange& a_dx)
{
    a_dx.Control(IDC_SUPPLIES, m_lstSupplies);
    a_dx.Text(IDC_PRODUCT_NAME, m_strProductName);
    a_dx.Text(IDC_PRINTING_DEVICE, m_strPrintingDevice);
    a_dx.Text(IDC_PAGES_PRINTED, m_strPagesPrinted);
}

BOOL CDlgConsumable::OnInitDialog()
{
    CDlgMibRequests::OnInitDialog();
    SetSmallIcon(IDI_CONSUMABLES);
    m_lstSupplies.SetColumns(kSupplyColumns, static_cast<int>(std::size(kSupplyColumns)));
    m_lstSupplies.AutoSize();
    SetRunningCount(0);
    Refresh();
    return TRUE;
}

void CDlgConsumable::Refresh()
{
    // A refresh while a step is running is ignored, so a second chain is not started over the
    // running one.
    if (IsAnyRequestRunning())
        return;
    FocusDefaultButton();
    const CVigiloApp* app = CVigiloApp::Instance();
    m_strProductName = app ? app->GetProductName() : std::wstring();
    ::SendMessageW(m_lstSupplies.GetSafeHwnd(), LVM_DELETEALLITEMS, 0, 0);
    m_strPrintingDevice.clear();
    m_strPagesPrinted.clear();
    UpdateData(false);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
    const std::int32_t d = DeviceIndex();
    // The chain opens with the marker index for device d. Later steps key their OIDs by d and that
    // marker index.
    StartStep(kStepMarkerIndex, [&](CThreadMibAccess& a_req) {
        a_req.SetLoad({std::string(kOidMarkerDefaultIndex) + "." + std::to_string(d)});
    });
}

void CDlgConsumable::StartSupplyDetails()
{
    const std::int32_t d = DeviceIndex();
    std::vector<std::string> oids;
    std::vector<std::int32_t> tags;
    const int nRows = static_cast<int>(::SendMessageW(m_lstSupplies.GetSafeHwnd(), LVM_GETITEMCOUNT, 0, 0));
    // Three OIDs per row, tagged 0, 1 and 2. ShowSupplyDetails reads the answers back three at a
    // time in the same row order, so request order and list order must match.
    for (int nRow = 0; nRow < nRows; ++nRow) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = nRow;
        ::SendMessageW(m_lstSupplies.GetSafeHwnd(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // The row's item data is used as the supply index in each OID.
        const std::int64_t nSupply = static_cast<std::int64_t>(item.lParam);
        oids.push_back(Oid(kOidMarkerSuppliesDescription, d, nSupply));
        oids.push_back(Oid("1.3.6.1.2.1.43.11.1.1.8", d, nSupply));
        oids.push_back(Oid("1.3.6.1.2.1.43.11.1.1.9", d, nSupply));
        tags.insert(tags.end(), {0, 1, 2});
    }
    StartStep(kStepSupplyDetails, [&](CThreadMibAccess& a_req) { a_req.SetLoad(oids, tags); });
}

void CDlgConsumable::ShowSupplyDetails(const CMibValueList& a_values)
{
    const int nRows = static_cast<int>(::SendMessageW(m_lstSupplies.GetSafeHwnd(), LVM_GETITEMCOUNT, 0, 0));
    auto it = a_values.begin();
    for (int nRow = 0; nRow < nRows && it != a_values.end(); ++nRow) {
        // Description and both amounts start as "error" and -1, so a missing or mistyped answer
        // shows "error"; RemainingText also turns -1 into "error".
        std::string strDescription = ResourceStrings().Load(kIdsError);
        std::int32_t nMax = -1;
        std::int32_t nLevel = -1;
        // The tag decides which part a value fills, but the grouping is by count: each row
        // consumes up to three values. When the values run out, the remaining rows keep only their
        // type text.
        for (int nPart = 0; nPart < 3 && it != a_values.end(); ++nPart, ++it) {
            std::string strText;
            switch (it->GetTag()) {
            case 0:
                if (it->GetText(strText))
                    strDescription = strText;
                break;
            case 1: it->GetInteger(nMax); break;
            case 2: it->GetInteger(nLevel); break;
            default: break;
            }
        }
        HWND hList = m_lstSupplies.GetSafeHwnd();
        const std::wstring strRemaining =
            WideFromPrinterText(consumables::RemainingText(nLevel, nMax, ResourceStrings()));
        const std::wstring strDescriptionW = WideFromPrinterText(strDescription);
        LVITEMW item{};
        item.iSubItem = 1;
        item.pszText = const_cast<LPWSTR>(strDescriptionW.c_str());
        ::SendMessageW(hList, LVM_SETITEMTEXTW, static_cast<WPARAM>(nRow), reinterpret_cast<LPARAM>(&item));
        item.iSubItem = 2;
        item.pszText = const_cast<LPWSTR>(strRemaining.c_str());
        ::SendMessageW(hList, LVM_SETITEMTEXTW, static_cast<WPARAM>(nRow), reinterpret_cast<LPARAM>(&item));
    }
    // Column widths are fitted again now that the texts are in.
    m_lstSupplies.AutoSize();
}

void CDlgConsumable::OnFinishMibAccess(WPARAM a_wParam)
{
    // Without a request in slot 0 there is nothing to show, and the message is dropped.
    std::unique_ptr<CThreadMibAccess> pRequest = TakeRequest(0);
    if (!pRequest)
        return;
    const CMibValueList& values = pRequest->m_request.Values();
    const std::int32_t d = DeviceIndex();
    // Built from the marker index as it was before this message; only the steps after
    // kStepMarkerIndex use it, once the index has been set. Example: device 1, marker 2 gives
    // "1.2".
    const std::string strMarker = std::to_string(d) + "." + std::to_string(m_nMarkerIndex);
    switch (a_wParam) {
    case kStepMarkerIndex: {
        std::int32_t nIndex = 0;
        // Without an answer the marker of the last refresh stays.
        if (!values.empty() && values.front().GetInteger(nIndex))
            m_nMarkerIndex = nIndex;
        const std::string strOid = std::string(kOidMarkerMarkTech) + "." + std::to_string(d) + "." +
                                   std::to_string(m_nMarkerIndex);
        StartStep(kStepMarkTech, [&](CThreadMibAccess& a_req) { a_req.SetLoad({strOid}); });
        break;
    }
    case kStepMarkTech:
        m_strPrintingDevice = WideFromPrinterText(consumables::PrintingDeviceText(values, ResourceStrings()));
        UpdateData(false);
        StartStep(kStepCounter, [&](CThreadMibAccess& a_req) {
            // PagesPrintedText reads tag 1 as the unit and tag 2 as the count.
            a_req.SetLoad({"1.3.6.1.2.1.43.10.2.1.3." + strMarker, "1.3.6.1.2.1.43.10.2.1.5." + strMarker}, {1, 2});
        });
        break;
    case kStepCounter:
        m_strPagesPrinted = WideFromPrinterText(consumables::PagesPrintedText(values, ResourceStrings()));
        UpdateData(false);
        StartStep(kStepSupplies, [&](CThreadMibAccess& a_req) {
            a_req.SetLoadEntry("1.3.6.1.2.1.43.11.1.1.5." + std::to_string(d));
        });
        break;
    case kStepSupplies:
        for (const CMibValue& value : values) {
            std::int32_t nType = 0;
            const CObjectId& oid = value.GetIdentifier();
            // Rows without an identifier or an integer type are skipped. Each kept supply is
            // appended at the end with its type text and with its identifier's last component as
            // item data, which StartSupplyDetails turns into OIDs.
            if (oid.IsEmpty() || !value.GetInteger(nType))
                continue;
            const int nRows = static_cast<int>(::SendMessageW(m_lstSupplies.GetSafeHwnd(), LVM_GETITEMCOUNT, 0, 0));
            m_lstSupplies.InsertRow(nRows, WideFromPrinterText(FormatSupplyType(nType, ResourceStrings())), -1,
                                    static_cast<std::int32_t>(oid.Last()));
        }
        m_lstSupplies.AutoSize();
        // Runs even when the list is empty; the detail step then loads an empty OID list.
        StartSupplyDetails();
        break;
    case kStepSupplyDetails:
        ShowSupplyDetails(values);
        break;
    default:
        break;
    }
    // values refers into pRequest, so the request is handed back only after every use, including
    // the start of the next step.
    EndRequest(std::move(pRequest));
}

bool CDlgConsumable::OnRegisteredMessage(UINT a_msg, WPARAM a_wParam, LPARAM /*a_lParam*/)
{
    // Any other registered message is left unhandled and gives false.
    if (a_msg != g_nMsgFinishMibAccess)
        return false;
    OnFinishMibAccess(a_wParam);
    return true;
}

bool CDlgConsumable::OnClose()
{
    // The wait cursor covers WaitAllRequests, which may block until running steps end; the old
    // cursor comes back after the base close.
    const HCURSOR hOld = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    WaitAllRequests();
    PostCloseDlg(CDlgMain::slotConsumables);
    CDlgModaless::OnClose();
    ::SetCursor(hOld);
    return true;
}
