/*
 * Drives the printer settings dialog as a chain of asynchronous MIB reads over three request
 * slots. The settings slot reads the setting-set id, finds the private-table row holding it, then
 * loads that row's standby time and switched settings; the paper slot reads density, size, type
 * and copies for the same row, then the size and type names; the commands slot walks the panel
 * command codes behind the test buttons. OnFinishMibAccess tells the answers apart by slot and
 * lParam and starts each next step. OK writes synchronously, standby first, then the settings;
 * test pages run as a separate store request, one at a time.
 */
#include "DlgPrinter.h"

#include <iterator>
#include <vector>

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

constexpr UINT kInformationColumns[] = {5000, 5001};         // "Item", "Description"
// The list rows take the keys 0 to 3 in this order, and the paper read tags its four values with
// the same numbers so each answer lands in its row.
constexpr UINT kInformationRows[] = {5002, 5003, 5004, 5005}; // density, size, type, copies
constexpr UINT kIdsPrinterSettings = 5011;
constexpr UINT kIdsUnknownType = 10201;

// The stand-by times: "no times" and the minutes.
constexpr UINT kIdsNoTimes = 5006;
// Each entry pairs a combo text with the minutes kept as its item data, which is the value written
// back for the standby column.
constexpr struct {
    UINT nIds;
    std::int32_t nMinutes;
} kStandbyMinutes[] = {{5007, 5}, {5008, 15}, {5009, 30}, {5010, 60}};

// Slots (the wParam of the answers) and their steps.
constexpr int kSlotSettings = 0; // lParam 0 set id, 1 setting rows, 3 the settings
// Slot 1 runs only after the settings row is known, because its objects are read at that row.
constexpr int kSlotPaper = 1;    // lParam 1 density, size, type, copies; 2 the names
// OnFinishMibAccess folds any wParam above this value into this slot.
constexpr int kSlotCommands = 2;

// Settings columns are appended to this prefix by Private.
constexpr char kPrivate[] = "1.3.6.1.4.1.32473.1.2.2.";

// The switched settings: on is 3, off 4; anything else is not a setting the
// printer offers.
constexpr std::int32_t kOn = 3;
// A box whose read value is neither kOn nor kOff stays disabled, and WriteSettings skips disabled
// boxes, so such a setting is never written.
constexpr std::int32_t kOff = 4;
// A switched setting: its check box id, which also serves as the request tag, and where its object
// sits in the private MIB.
struct Setting {
    int nId;
    const char* pszColumn; // below the private prefix
    bool bPerRow;          // completed by ".d.x" (else ".d")
};
// bPerRow false, as for IDC_TONER_ERROR, addresses the column with the device index only; true
// also appends the setting row found in step 1.
constexpr Setting kSettings[] = {
    {IDC_TONER_SAVE, "5.1.1.9", true},     {IDC_TONER_ERROR, "3.1.1.4", false},
    {IDC_SIZE_IGNORE, "5.1.1.17", true},   {IDC_EJECT_BLANK, "5.1.1.6", true},
    {IDC_FINEDGE, "5.1.1.8", true},        {IDC_AUTO_CONTINUE, "5.1.1.18", true},
    {IDC_PAGE_PROTECT, "5.1.1.19", true},
};
// Read and written without a row, like the settings whose bPerRow is false.
constexpr char kStandbyColumn[] = "3.1.1.3";

// Each test button with the panel command code it runs; the button is usable only when the printer
// listed that code.
constexpr struct {
    int nId;
    std::int32_t nCode;
} kTestPages[] = {{IDC_TEST_STATUS, 101}, {IDC_TEST_DUPLEX, 102}, {IDC_TEST_NETWORK, 103}, {IDC_TEST_DEMO, 104}};

bool IsChecked(HWND a_hButton)
{
    // BST_INDETERMINATE counts as unchecked.
    return ::SendMessageW(a_hButton, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

} // namespace

// Requests are addressed by slot, as in the kSlot constants above.
CDlgPrinter::CDlgPrinter(const CVigiloOptions& a_settings)
    : CDlgMibRequests(IDD_DLG_PRINTER, kPosStatusPrinter, 3, a_settings)
{
    SetHelpContext(29);
}

CDlgPrinter::~CDlgPrinter() = default;

std::string CDlgPrinter::DeviceOid(const std::string& a_strObject, std::int32_t a_nRow) const
{
    // With a device index of 1, object "X" and row 5 give "X.1.5"; a negative row leaves "X.1".
    std::string strOid = a_strObject + "." + std::to_string(DeviceIndex());
    if (a_nRow >= 0)
        strOid += "." + std::to_string(a_nRow);
    return strOid;
}

std::string CDlgPrinter::Private(const char* a_pszColumn, std::int32_t a_nRow) const
{
    // Joins the prefix and column as text, so a_pszColumn must not start with a dot.
    return DeviceOid(std::string(kPrivate) + a_pszColumn, a_nRow);
}

void CDlgPrinter::DoDataExchange(winui::DataExchange& a_dx)
{
    a_dx.Control(IDC_STANDBY_TIME, m_cmbStandby);
    a_dx.Control(IDC_PRINTER_INFO, m_lstInformation);
    a_dx.Text(IDC_PRODUCT_NAME, m_strProductName);
}

BOOL CDlgPrinter::OnInitDialog()
{
    // The base set-up runs first so the control members are attached before they are used.
    CDlgMibRequests::OnInitDialog();
    SetSmallIcon(IDI_PRINTER_SETTINGS);
    m_lstInformation.SetColumns(kInformationColumns, static_cast<int>(std::size(kInformationColumns)));
    m_lstInformation.AutoSize();
    // Nothing runs yet, so this starts from a running count of zero before Refresh starts the
    // first reads.
    SetRunningCount(0);
    Refresh();
    return TRUE;
}

void CDlgPrinter::ResetInformation()
{
    ::SendMessageW(m_lstInformation.GetSafeHwnd(), LVM_DELETEALLITEMS, 0, 0);
    // SetRows keys each row by its position, which is what SetTextByKey relies on for keys 0 to 3.
    m_lstInformation.SetRows(kInformationRows, static_cast<int>(std::size(kInformationRows)));
    m_lstInformation.AutoSize();
}

void CDlgPrinter::EnableSettings(bool a_bEnable)
{
    ::EnableWindow(GetDlgItem(IDC_STANDBY), a_bEnable);
    // The combo is switched along with its check box here; the answer of step 3 later enables it
    // only when the standby value is non-zero.
    m_cmbStandby.EnableWindow(a_bEnable);
    for (const Setting& setting : kSettings)
        ::EnableWindow(GetDlgItem(setting.nId), a_bEnable);
}

void CDlgPrinter::EnableTestButtons(bool a_bEnable)
{
    bool bAny = false;
    for (const auto& page : kTestPages) {
        // m_testCommands is filled only by the commands walk, so before it answers every button
        // stays disabled.
        const bool bOn = a_bEnable && m_testCommands.count(page.nCode) != 0;
        ::EnableWindow(GetDlgItem(page.nId), bOn);
        // The group frame is enabled only while at least one button is.
        bAny = bAny || bOn;
    }
    ::EnableWindow(GetDlgItem(IDC_TEST_GROUP), bAny);
    // A disabled button must not keep the focus.
    FocusDefaultButton();
}

void CDlgPrinter::Refresh()
{
    // Reading again while an answer is pending would start a second chain over the same slots, so
    // a refresh is ignored until all requests end.
    if (IsAnyRequestRunning())
        return;
    FocusDefaultButton();
    // A refresh discards pending edits, so OK is disabled until the user changes something again.
    m_bModified = false;
    UpdateOk();
    const CVigiloApp* app = CVigiloApp::Instance();
    m_strProductName = app ? app->GetProductName() : std::wstring();
    UpdateData(false);
    // The information rows and all controls are reset before the reads start, so stale values are
    // not shown while the new ones arrive.
    ResetInformation();
    EnableSettings(false);
    EnableTestButtons(false);
    // The settings chain and the commands walk are independent and run side by side.
    StartStep(kSlotSettings, 0, [&](CThreadMibAccess& a_req) { a_req.SetLoad({DeviceOid(kOidSettingSetId)}); });
    StartStep(kSlotCommands, 0,
              [&](CThreadMibAccess& a_req) { a_req.SetLoadEntry(DeviceOid(kOidPanelCommandCode)); });
}

void CDlgPrinter::FillStandby(std::int32_t a_nValue)
{
    m_cmbStandby.SendMessage(CB_RESETCONTENT);
    // -1 leaves only the "no times" entry, with data -1; 0 offers it as well as the minutes; a
    // minute value offers the minutes only.
    if (a_nValue == -1 || a_nValue == 0)
        m_cmbStandby.AddItem(winui::LoadResString(kIdsNoTimes), -1);
    if (a_nValue != -1)
        for (const auto& minutes : kStandbyMinutes)
            m_cmbStandby.AddItem(winui::LoadResString(minutes.nIds), minutes.nMinutes);
    // If the value is not among the entries, say 0, the first entry is selected instead.
    if (!m_cmbStandby.SelectByData(a_nValue))
        m_cmbStandby.SendMessage(CB_SETCURSEL, 0);
}

void CDlgPrinter::StartSettingRows()
{
    // The test buttons stay disabled while the setting rows are walked, until the commands answer
    // enables them.
    EnableTestButtons(false);
    StartStep(kSlotSettings, 1, [&](CThreadMibAccess& a_req) { a_req.SetLoadEntry(Private("5.1.1.2")); });
}

void CDlgPrinter::StartPaperNames()
{
    std::vector<std::string> oids;
    std::vector<std::int32_t> tags;
    // Every code starts with the unknown text; only codes above 0 are asked for, so a code of 0
    // keeps it and no object with row 0 is read.
    for (auto& [nCode, strName] : m_sizeNames) {
        strName = ResourceStrings().Load(kIdsUnknownPaperSize);
        if (nCode > 0) {
            oids.push_back(DeviceOid(kOidPaperSizeName, nCode));
            // Tag 1 marks a size name and tag 2 a type name, which step 2 uses to choose the map.
            tags.push_back(1);
        }
    }
    for (auto& [nCode, strName] : m_typeNames) {
        strName = ResourceStrings().Load(kIdsUnknownType);
        if (nCode > 0) {
            oids.push_back(Private("7.1.1.2", nCode));
            tags.push_back(2);
        }
    }
    StartStep(kSlotPaper, 2, [&](CThreadMibAccess& a_req) { a_req.SetLoad(oids, tags); });
}

void CDlgPrinter::OnFinishMibAccess(WPARAM a_wParam, LPARAM a_lParam)
{
    const int nSlot = a_wParam > static_cast<WPARAM>(kSlotCommands) ? kSlotCommands : static_cast<int>(a_wParam);
    // Without a request in that slot the answer is dropped.
    std::unique_ptr<CThreadMibAccess> pRequest = TakeRequest(nSlot);
    if (!pRequest)
        return;
    const CMibValueList& values = pRequest->m_request.Values();
    if (nSlot == kSlotSettings && a_lParam == 0) {
        std::int32_t nId = 0;
        // A missing or non-integer set id leaves m_nSettingSet 0; the information rows then show
        // the unknown text and the chain stops here.
        if (!values.empty() && values.front().GetInteger(nId)) {
            m_nSettingSet = nId;
        } else {
            m_nSettingSet = 0;
            for (std::int32_t nKey = 0; nKey < 4; ++nKey)
                m_lstInformation.SetTextByKey(nKey, 1, WideFromPrinterText(ResourceStrings().Load(kIdsUnknown)));
        }
        if (m_nSettingSet != 0)
            StartSettingRows();
    } else if (nSlot == kSlotSettings && a_lParam == 1) {
        for (const CMibValue& value : values) {
            std::int32_t nId = 0;
            if (value.GetInteger(nId) && nId == m_nSettingSet) {
                // The row is the last component of the matching value's identifier; the first
                // value equal to the set id wins.
                m_nSettingRow = static_cast<std::int32_t>(value.GetIdentifier().Last());
                break;
            }
        }
        // Without a matching row the settings are not read, so their boxes stay disabled.
        if (m_nSettingRow != 0) {
            std::vector<std::string> oids = {Private(kStandbyColumn)};
            std::vector<std::int32_t> tags = {IDC_STANDBY};
            for (const Setting& setting : kSettings) {
                oids.push_back(Private(setting.pszColumn, setting.bPerRow ? m_nSettingRow : -1));
                tags.push_back(setting.nId);
            }
            StartStep(kSlotSettings, 3, [&](CThreadMibAccess& a_req) { a_req.SetLoad(oids, tags); });
        }
        // The paper values are read at the found row even when it is 0.
        const std::int32_t x = m_nSettingRow;
        StartStep(kSlotPaper, 1, [&](CThreadMibAccess& a_req) {
            // Tags 0 to 3 are the information row keys: density, size, type, copies.
            a_req.SetLoad({Private("5.1.1.10", x), Private("5.1.1.3", x), Private("5.1.1.21", x), Private("5.1.1.5", x)},
                          {0, 1, 2, 3});
        });
    } else if (nSlot == kSlotSettings && a_lParam == 3) {
        for (const CMibValue& value : values) {
            // Each value's tag is the id of its control, set in step 1.
            const int nId = value.GetTag();
            HWND hBox = GetDlgItem(nId);
            std::int32_t n = 0;
            // A value that is not an integer disables its box, and for the standby time its combo
            // too.
            if (!value.GetInteger(n)) {
                ::EnableWindow(hBox, FALSE);
                if (nId == IDC_STANDBY)
                    m_cmbStandby.EnableWindow(false);
                continue;
            }
            if (nId == IDC_STANDBY) {
                // A non-zero standby value checks the box and enables the combo; 0 unchecks it and
                // keeps the combo disabled.
                FillStandby(n);
                ::SendMessageW(hBox, BM_SETCHECK, n != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
                ::EnableWindow(hBox, TRUE);
                m_cmbStandby.EnableWindow(n != 0);
            } else {
                ::SendMessageW(hBox, BM_SETCHECK, n == kOn ? BST_CHECKED : BST_UNCHECKED, 0);
                ::EnableWindow(hBox, n == kOn || n == kOff);
            }
        }
    } else if (nSlot == kSlotPaper && a_lParam == 1) {
        // The list is rebuilt so rows left from an earlier read do not keep old text.
        ResetInformation();
        m_sizeNames.clear();
        m_typeNames.clear();
        for (const CMibValue& value : values) {
            std::string strText = ResourceStrings().Load(kIdsUnknown);
            std::int32_t n = 0;
            const bool bInteger = value.GetInteger(n);
            switch (value.GetTag()) {
            case 0:
            case 3:
                // Density and copies show as numbers only when above 0, else the unknown text.
                if (bInteger && n > 0)
                    strText = FormatDecimal(n);
                break;
            case 1:
                // A non-integer size code is kept as 0, which StartPaperNames never asks for.
                m_nSelectedSize = bInteger ? n : 0;
                m_sizeNames.emplace(m_nSelectedSize, std::string());
                // The size and type cells are cleared until step 2 brings their names.
                strText.clear();
                break;
            case 2:
                m_nSelectedType = bInteger ? n : 0;
                m_typeNames.emplace(m_nSelectedType, std::string());
                strText.clear();
                break;
            default: break;
            }
            m_lstInformation.SetTextByKey(value.GetTag(), 1, WideFromPrinterText(strText));
        }
        // Step 2 starts even when no code is above 0.
        StartPaperNames();
    } else if (nSlot == kSlotPaper && a_lParam == 2) {
        for (const CMibValue& value : values) {
            std::string strName;
            if (!value.GetText(strName))
                strName = ResourceStrings().Load(kIdsError);
            auto& names = value.GetTag() == 1 ? m_sizeNames : m_typeNames;
            // The map key is the last identifier component, which is the size or type code asked
            // for.
            names[static_cast<std::int32_t>(value.GetIdentifier().Last())] = strName;
        }
        const auto size = m_sizeNames.find(m_nSelectedSize);
        const auto type = m_typeNames.find(m_nSelectedType);
        // A code that was not answered keeps the unknown text set in StartPaperNames.
        m_lstInformation.SetTextByKey(1, 1, WideFromPrinterText(size == m_sizeNames.end() ? "" : size->second));
        m_lstInformation.SetTextByKey(2, 1, WideFromPrinterText(type == m_typeNames.end() ? "" : type->second));
        m_lstInformation.AutoSize();
    } else if (nSlot == kSlotCommands) {
        for (const CMibValue& value : values) {
            std::int32_t nCode = 0;
            // Maps each command code to its row, the last identifier component, which SendTestPage
            // uses to address the run object.
            if (value.GetInteger(nCode))
                m_testCommands[nCode] = static_cast<std::int32_t>(value.GetIdentifier().Last());
        }
        EnableTestButtons(true);
    }
    EndRequest(std::move(pRequest));
}

void CDlgPrinter::SendTestPage(std::int32_t a_nCode)
{
    const auto it = m_testCommands.find(a_nCode);
    // Only one test page runs at a time, and only for a code the printer listed.
    if (m_pTestPage || it == m_testCommands.end())
        return;
    auto pRequest = std::make_unique<CThreadMibAccess>(m_hWnd, Settings());
    // This message routes the answer to OnFinishTestPage, apart from the slotted reads.
    pRequest->m_nMessage = g_nMsgFinishMibAccessSheet;
    CMibValue value{CObjectId(DeviceOid(kOidPanelCommandRun, it->second))};
    // Writing 1 to the run object of the command's row starts that command.
    value.SetInteger(1);
    pRequest->m_request.Values().push_back(std::move(value));
    pRequest->m_nAccess = CThreadMibAccess::accessStore;
    // Buttons are disabled while the page runs and enabled again if the request cannot start.
    EnableTestButtons(false);
    if (pRequest->Start())
        m_pTestPage = std::move(pRequest);
    else
        EnableTestButtons(true);
}

void CDlgPrinter::OnFinishTestPage()
{
    EnableTestButtons(true);
    std::unique_ptr<CThreadMibAccess> pRequest = std::move(m_pTestPage);
    if (!pRequest)
        return;
    const CMibValueList& values = pRequest->m_request.Values();
    // The request's thread is joined before the values are judged.
    pRequest->WaitExit();
    // During the writes of OK the dialog is about to close: no box then.
    if ((values.empty() || values.front().IsUnavailable()) && !IsStoring())
        TellCommandFailed();
}

void CDlgPrinter::SetModified()
{
    m_bModified = true;
    UpdateOk();
}

void CDlgPrinter::OnRunningChanged()
{
    UpdateOk();
}

void CDlgPrinter::UpdateOk()
{
    // OK is enabled only while there are edits and no request runs.
    if (HWND hOk = GetDlgItem(IDOK))
        ::EnableWindow(hOk, m_bModified && GetRunningCount() == 0);
}

bool CDlgPrinter::OnCommand(UINT a_nId, UINT a_nCode, HWND a_hCtl)
{
    // While OK writes, every command is swallowed, so no new request or edit starts.
    if (IsStoring())
        return true;
    for (const auto& page : kTestPages) {
        if (static_cast<int>(a_nId) == page.nId && a_nCode == BN_CLICKED) {
            SendTestPage(page.nCode);
            return true;
        }
    }
    if (a_nId == IDC_STANDBY && a_nCode == BN_CLICKED) {
        // The combo follows the check box: unchecked means no standby time to choose.
        m_cmbStandby.EnableWindow(IsChecked(GetDlgItem(IDC_STANDBY)));
        SetModified();
        return true;
    }
    for (const Setting& setting : kSettings) {
        if (static_cast<int>(a_nId) == setting.nId && a_nCode == BN_CLICKED) {
            SetModified();
            return true;
        }
    }
    if (a_nId == IDC_STANDBY_TIME && a_nCode == CBN_SELCHANGE) {
        SetModified();
        return true;
    }
    return CDlgMibRequests::OnCommand(a_nId, a_nCode, a_hCtl);
}

bool CDlgPrinter::OnRegisteredMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam)
{
    if (a_msg == g_nMsgFinishMibAccess) {
        OnFinishMibAccess(a_wParam, a_lParam);
        return true;
    }
    if (a_msg == g_nMsgFinishMibAccessSheet) {
        OnFinishTestPage();
        return true;
    }
    return false;
}

bool CDlgPrinter::WriteStandby()
{
    HWND hBox = GetDlgItem(IDC_STANDBY);
    // A printer that did not answer for it gets nothing written: there is
    // nothing that could fail.
    if (!::IsWindowEnabled(hBox))
        return true;
    // Unchecked writes 0; checked writes -1 unless the combo is shown and has a selection, whose
    // minutes are written.
    std::int32_t nValue = 0;
    if (IsChecked(hBox)) {
        nValue = -1;
        std::int32_t nSelected = 0;
        if (::IsWindowVisible(m_cmbStandby.GetSafeHwnd()) && m_cmbStandby.GetSelectedData(nSelected))
            nValue = nSelected;
    }
    auto store = [&](std::int32_t a_nValue) {
        CMibRequest request;
        ApplyVigiloSettings(Settings(), request);
        CMibValue value{CObjectId(Private(kStandbyColumn))};
        value.SetInteger(a_nValue);
        request.Values().push_back(std::move(value));
        StoreAnswering(request);
        // A write counts as done only when an answer came back and the first value is not
        // unavailable.
        return !request.Values().empty() && !request.Values().front().IsUnavailable();
    };
    if (store(nValue))
        return true;
    // Printers that know no times refuse minutes, and the other way round.
    if (CloseRequested())
        return false;
    // A refused 30 is tried again as -1; a refused -1 is tried again as 5; a refused 0 returns
    // false.
    if (nValue == 5 || nValue == 15 || nValue == 30 || nValue == 60)
        return store(-1);
    if (nValue == -1)
        return store(5);
    return false;
}

bool CDlgPrinter::WriteSettings()
{
    CMibRequest request;
    ApplyVigiloSettings(Settings(), request);
    // Without a known setting row no setting is written.
    if (m_nSettingRow != 0) {
        for (const Setting& setting : kSettings) {
            HWND hBox = GetDlgItem(setting.nId);
            // Disabled boxes are those the printer gave no usable value for, so they are left out.
            if (!::IsWindowEnabled(hBox))
                continue;
            CMibValue value{CObjectId(Private(setting.pszColumn, setting.bPerRow ? m_nSettingRow : -1))};
            value.SetInteger(IsChecked(hBox) ? kOn : kOff);
            value.SetTag(setting.nId);
            request.Values().push_back(std::move(value));
        }
    }
    // Nothing to write counts as success.
    if (request.Values().empty())
        return true;
    StoreAnswering(request);
    for (const CMibValue& value : request.Values())
        if (value.IsUnavailable())
            return false;
    return true;
}

void CDlgPrinter::OnOK()
{
    // Ignored unless there are edits and all reads have ended, the same rule that enables OK.
    if (!m_bModified || GetRunningCount() != 0)
        return;
    // The standby time is written first, then the settings; kIdsPrinterSettings names what is
    // written.
    ApplyWithRetry([this] { return WriteStandby(); }, [this] { return WriteSettings(); }, kIdsPrinterSettings);
}

bool CDlgPrinter::OnClose()
{
    // A close during the writes is put off and the dialog stays.
    if (DeferCloseWhileStoring())
        return true;
    const HCURSOR hOld = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    // All reads and a running test page end before the dialog closes, so no answer arrives for a
    // destroyed window.
    WaitAllRequests();
    if (std::unique_ptr<CThreadMibAccess> pTestPage = std::move(m_pTestPage))
        pTestPage->WaitExit();
    // The main window is told that the printer dialog slot is free.
    PostCloseDlg(CDlgMain::slotPrinter);
    CDlgModaless::OnClose();
    ::SetCursor(hOld);
    return true;
}
