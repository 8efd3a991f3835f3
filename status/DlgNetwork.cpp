/*
 * Shows a printer's network statistics as a list of categories beside a two-column list, reading
 * the data through one request slot per step. Refresh starts every step at once; each finished
 * request posts back to this thread, where OnFinishMibAccess stores its texts by key in the map of
 * the step's category. For the interface and address steps, the first answer builds a second
 * request in the same slot. ShowCategory rebuilds the visible list from the category's rows plus
 * whatever texts have arrived, so it gives a correct picture before, between or after the answers.
 */
#include "DlgNetwork.h"

#include <iterator>

#include "DlgMain.h"
#include "ProductKeys.h"
#include "ResourceStringTable.h"
#include "VigiloApp.h"
#include "VigiloMessages.h"
#include "art.h"
#include "dlg_devices.h"

namespace {

using namespace network;

constexpr UINT kInformationColumns[] = {4007, 4008}; // "Item", "Description"
constexpr UINT kIdsFirstCategory = 4000;             // "System" ... 4006 "SNMP"

// The category each step fills (step 7 the IP address rows).
constexpr int kStepCategory[CDlgNetwork::kStepCount] = {catSystem, catInterface, catIp,  catIcmp,
                                                         catTcp,    catUdp,       catSnmp, catIp};
// In these two slots the first answer (lParam 0) is a table walk, and it decides what the second
// request (lParam 1) asks for.
constexpr int kStepInterfaces = 1;
constexpr int kStepAddress = 7;

// Appends an index to a column identifier: Suffixed("x", 3) gives "x.3".
std::string Suffixed(const char* a_pszColumn, std::uint32_t a_nIndex)
{
    return std::string(a_pszColumn) + "." + std::to_string(a_nIndex);
}

} // namespace

CDlgNetwork::CDlgNetwork(const CVigiloOptions& a_settings)
    : CDlgMibRequests(IDD_DLG_NETWORK, kPosStatusNetwork, kStepCount, a_settings)
{
    SetHelpContext(28);
}

void CDlgNetwork::DoDataExchange(winui::DataExchange& a_dx)
{
    a_dx.Control(IDC_CATEGORIES, m_lstCategories);
    a_dx.Control(IDC_INFORMATION, m_lstInformation);
    a_dx.Text(IDC_PRODUCT_NAME, m_strProductName);
}

BOOL CDlgNetwork::OnInitDialog()
{
    CDlgMibRequests::OnInitDialog();
    SetSmallIcon(IDI_NETWORK);
    // Each entry's item data keeps its category number, so SelectedCategory reads the category
    // from the data rather than from the entry's position.
    for (int nCategory = 0; nCategory < catCount; ++nCategory) {
        const std::wstring strName = winui::LoadResString(kIdsFirstCategory + static_cast<UINT>(nCategory));
        // A negative result means the string was not added, so no item data is set.
        const LRESULT nIndex = m_lstCategories.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(strName.c_str()));
        if (nIndex >= 0)
            m_lstCategories.SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(nIndex), nCategory);
    }
    m_lstInformation.SetColumns(kInformationColumns, static_cast<int>(std::size(kInformationColumns)));
    m_lstInformation.AutoSize();
    SetRunningCount(0);
    Refresh();
    // No notification: the System rows come with their results.
    m_lstCategories.SendMessage(LB_SETCURSEL, 0);
    return TRUE;
}

int CDlgNetwork::SelectedCategory() const
{
    const LRESULT nIndex = m_lstCategories.SendMessage(LB_GETCURSEL);
    // Gives -1 when nothing is selected; ShowCategory then only empties the list.
    if (nIndex < 0)
        return -1;
    return static_cast<int>(m_lstCategories.SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
}

// Each value's tag is its position in a_oids, so the answer tagged 2 fills the row keyed 2 of the
// step's category. The lambda captures oids and tags by reference, which works because
// StartRequest calls it before returning.
void CDlgNetwork::StartTagged(int a_nStep, const std::vector<const char*>& a_oids)
{
    std::vector<std::string> oids(a_oids.begin(), a_oids.end());
    std::vector<std::int32_t> tags;
    for (std::size_t i = 0; i < oids.size(); ++i)
        tags.push_back(static_cast<std::int32_t>(i));
    StartStep(a_nStep, 0, [&](CThreadMibAccess& a_req) { a_req.SetLoad(oids, tags); });
}

void CDlgNetwork::Refresh()
{
    // Every slot must be free, because StartRequest refuses a slot that is taken and a refresh
    // during a run would start only some steps. The whole refresh is skipped instead.
    if (IsAnyRequestRunning())
        return;
    FocusDefaultButton();
    const HCURSOR hOld = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    const CVigiloApp* app = CVigiloApp::Instance();
    m_strProductName = app ? app->GetProductName() : std::wstring();
    UpdateData(false);
    ::SendMessageW(m_lstInformation.GetSafeHwnd(), LVM_DELETEALLITEMS, 0, 0);
    for (auto& texts : m_texts)
        texts.clear();

    // Steps 0 and 2 to 6 read fixed values in one request each. Steps 1 and 7 walk a table first
    // and are finished in OnFinishMibAccess.
    StartTagged(0, {"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.3.0"});
    StartStep(kStepInterfaces, 0, [](CThreadMibAccess& a_req) { a_req.SetLoadEntry("1.3.6.1.2.1.2.2.1.2"); });
    StartTagged(2, {"1.3.6.1.2.1.4.9.0", "1.3.6.1.2.1.4.10.0"});
    m_abAddress.clear();
    StartStep(kStepAddress, 0, [](CThreadMibAccess& a_req) { a_req.SetLoadEntry("1.3.6.1.2.1.4.20.1.1"); });
    StartTagged(3, {"1.3.6.1.2.1.5.1.0", "1.3.6.1.2.1.5.2.0", "1.3.6.1.2.1.5.3.0", "1.3.6.1.2.1.5.14.0",
                    "1.3.6.1.2.1.5.15.0", "1.3.6.1.2.1.5.16.0"});
    StartTagged(4, {"1.3.6.1.2.1.6.9.0", "1.3.6.1.2.1.6.10.0", "1.3.6.1.2.1.6.11.0", "1.3.6.1.2.1.6.12.0"});
    StartTagged(5, {"1.3.6.1.2.1.7.1.0", "1.3.6.1.2.1.7.4.0"});
    StartTagged(6, {"1.3.6.1.2.1.11.1.0", "1.3.6.1.2.1.11.2.0", "1.3.6.1.2.1.11.13.0", "1.3.6.1.2.1.11.14.0"});
    ::SetCursor(hOld);
    // The pointer of running requests, not the one before the refresh.
    SetRunningCount(GetRunningCount());
}

void CDlgNetwork::ShowCategory(int a_nCategory)
{
    HWND hList = m_lstInformation.GetSafeHwnd();
    ::SendMessageW(hList, LVM_DELETEALLITEMS, 0, 0);
    // The list is emptied before the range check, so an out-of-range category such as -1 (no
    // selection) leaves it blank.
    if (a_nCategory < 0 || a_nCategory >= catCount)
        return;
    // The rows are inserted before the texts so that SetTextByKey finds a row for each key.
    // CategoryRows also gets the discovered interface indexes.
    int nRow = 0;
    for (const CRow& row : CategoryRows(a_nCategory, m_interfaces, ResourceStrings()))
        m_lstInformation.InsertRow(nRow++, WideFromPrinterText(row.strLabel), -1, row.nKey);
    for (const auto& [nKey, strText] : m_texts[a_nCategory])
        m_lstInformation.SetTextByKey(nKey, 1, WideFromPrinterText(strText));
    m_lstInformation.AutoSize();
}

void CDlgNetwork::OnFinishMibAccess(WPARAM a_wParam, LPARAM a_lParam)
{
    // wParam carries the step number. Any larger value is treated as the address step, which keeps
    // the index inside kStepCategory and the slots.
    const int nStep = a_wParam > static_cast<WPARAM>(kStepAddress) ? kStepAddress : static_cast<int>(a_wParam);
    // An empty slot yields null, and nothing is updated then.
    std::unique_ptr<CThreadMibAccess> pRequest = TakeRequest(nStep);
    if (!pRequest)
        return;
    const CMibValueList& values = pRequest->m_request.Values();
    const int nCategory = kStepCategory[nStep];
    auto& texts = m_texts[nCategory];
    // This is the first answer of the interface step, a walk whose identifiers end in the
    // interface index. An identifier ending in .3 gives interface 3, and its text goes under
    // InterfaceKey(3, 0).
    if (nStep == kStepInterfaces && a_lParam == 0) {
        m_interfaces.clear();
        std::string strText;
        for (const CMibValue& value : values) {
            const CObjectId& oid = value.GetIdentifier();
            if (oid.IsEmpty())
                continue;
            const std::uint32_t n = oid.Last();
            m_interfaces.push_back(n);
            if (value.GetText(strText))
                texts[InterfaceKey(n, 0)] = strText;
        }
        // Each interface gets two identifiers, tagged 1 and 2. For interface 3 both end in .3, and
        // their answers become keys InterfaceKey(3, 1) and InterfaceKey(3, 2).
        std::vector<std::string> oids;
        std::vector<std::int32_t> tags;
        for (std::uint32_t n : m_interfaces) {
            oids.push_back(Suffixed("1.3.6.1.2.1.2.2.1.5", n));
            oids.push_back(Suffixed("1.3.6.1.2.1.2.2.1.6", n));
            tags.insert(tags.end(), {1, 2});
        }
        // TakeRequest has emptied the slot, so the follow-up can start in it. It starts before
        // EndRequest deletes the current request.
        StartStep(kStepInterfaces, 1, [&](CThreadMibAccess& a_req) { a_req.SetLoad(oids, tags); });
    } else if (nStep == kStepInterfaces) {
        for (const CMibValue& value : values) {
            const CObjectId& oid = value.GetIdentifier();
            if (oid.IsEmpty())
                continue;
            // The interface index again comes from the identifier's last part, and the column
            // comes from the tag.
            const std::int32_t nKey = InterfaceKey(oid.Last(), value.GetTag());
            texts[nKey] = ValueText(catInterface, value.GetTag(), value, ResourceStrings());
        }
    } else if (nStep == kStepAddress && a_lParam == 0) {
        std::string strAddress;
        // ChooseAddress picks one address from the walk and gives its bytes and its text. The text
        // becomes key 2 of the IP category, beside keys 0 and 1 from step 2.
        m_abAddress = ChooseAddress(values, strAddress);
        if (!strAddress.empty())
            texts[2] = strAddress;
        // Without a chosen address, no second request starts and keys 3 and 4 stay empty.
        if (!m_abAddress.empty()) {
            std::string strSuffix;
            // The bytes form the row index of the address table: {10, 0, 0, 5} gives ".10.0.0.5".
            // The follow-up then reads two columns of just that row, tagged 3 and 4.
            for (std::uint8_t b : m_abAddress)
                strSuffix += "." + std::to_string(b);
            StartStep(kStepAddress, 1, [&](CThreadMibAccess& a_req) {
                a_req.SetLoad({"1.3.6.1.2.1.4.20.1.3" + strSuffix, "1.3.6.1.2.1.4.20.1.4" + strSuffix}, {3, 4});
            });
        }
    } else {
        // This covers the fixed steps and the address follow-up. The tag is the key, so the
        // follow-up's tags 3 and 4 land after key 2 in the IP map.
        for (const CMibValue& value : values)
            texts[value.GetTag()] = ValueText(nCategory, value.GetTag(), value, ResourceStrings());
    }
    // Only the category on show is redrawn; the others show their new texts when they are picked.
    if (SelectedCategory() == nCategory)
        ShowCategory(nCategory);
    // The request is deleted only here, once values (which refers into it) is no longer read.
    EndRequest(std::move(pRequest));
}

bool CDlgNetwork::OnCommand(UINT a_nId, UINT a_nCode, HWND a_hCtl)
{
    if (a_nId == IDC_CATEGORIES && a_nCode == LBN_SELCHANGE) {
        ShowCategory(SelectedCategory());
        return true;
    }
    return CDlgMibRequests::OnCommand(a_nId, a_nCode, a_hCtl);
}

bool CDlgNetwork::OnRegisteredMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam)
{
    if (a_msg != g_nMsgFinishMibAccess)
        return false;
    OnFinishMibAccess(a_wParam, a_lParam);
    return true;
}

bool CDlgNetwork::OnClose()
{
    const HCURSOR hOld = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    // Every request thread is waited for, under the wait pointer, before the main window is told
    // and this window closes.
    WaitAllRequests();
    PostCloseDlg(CDlgMain::slotNetwork);
    CDlgModaless::OnClose();
    ::SetCursor(hOld);
    return true;
}
