/*
 * Shows one printer's state and lets the user act on it, with every read and write to the printer
 * done by a request thread held in one slot per step. Refresh clears the view and starts the
 * marker, identity, storage, input, output and (outside gateway mode and emulation) panel-command
 * steps; each answer returns through OnRegisteredMessage to OnFinishMibAccess, which takes the
 * request out of its slot, hands it to that step's handler and ends it. Some handlers chain
 * further steps: the storage list starts the memory and disk size steps, and the default marker
 * index starts the marking-technology read. Alerts pushed by the polling thread redraw the lamp
 * and alert list, and each device button runs its dialog in a thread of its own, kept in
 * m_apSubDialogs until that dialog reports its close or OnClose ends it.
 */
#include "DlgMain.h"

#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Application.h"
#include "DetailsModel.h"
#include "DlgConsumable.h"
#include "DlgNetwork.h"
#include "DlgPaper.h"
#include "DlgPrinter.h"
#include "PrinterMib.h"
#include "ProductKeys.h"
#include "ResourceStringTable.h"
#include "ThreadMibAccess.h"
#include "ThreadModaless.h"
#include "ThreadPolling.h"
#include "Trace.h"
#include "UiThread.h"
#include "ValueFormat.h"
#include "VigiloApp.h"
#include "VigiloMessages.h"
#include "accelerators.h"
#include "art.h"
#include "button_faces.h"
#include "dlg_main.h"

namespace {

// The alert list's images, by image index: blank first.
constexpr UINT kAlertImages[] = {IDB_ALERT_BLANK,      IDB_ALERT_COVER_OPEN, IDB_ALERT_NO_INK_TONER,
                                 IDB_ALERT_EXCLAMATION, IDB_ALERT_NO_PAPER,   IDB_ALERT_PAPER_JAM,
                                 IDB_ALERT_NO_RIBBON};
// Pixels of this colour in the alert bitmaps are passed to SetImages as the key colour.
constexpr COLORREF kAlertKeyColour = RGB(0xFF, 0x00, 0xFF);

constexpr UINT kAlertColumns[] = {1016};         // "Error details"
constexpr UINT kDetailsColumns[] = {1010, 1011}; // "Item", "Description"
// The details rows' labels, by row key.
constexpr UINT kDetailsRows[details::rowCount] = {1000, 1001, 1003, 1004, 1005, 1006, 1007, 1008, 1009};

constexpr UINT kIdsOnOffLineCaption = 1018; // "ON/OFF Line"

// The panel commands' codes.
constexpr std::int32_t kCodeOnLine = 3;
// The on/off-line button sends kCodeOnLine or kCodeOffLine depending on m_bPrinterReady, so
// EnablePanelButtons requires both codes before enabling it.
constexpr std::int32_t kCodeOffLine = 4;
constexpr std::int32_t kCodeEject = 5;
constexpr std::int32_t kCodeClearError = 6;

// Request steps.
constexpr int kStepIdentity = 0;
constexpr int kStepStorages = 1;
constexpr int kStepInputs = 2;
constexpr int kStepOutputs = 3;
// Step 4 is skipped, so the slots CDlgMain's kStepCount = 9 provides cover 0 to 8; kStepPanel is
// also the upper clamp in OnFinishMibAccess.
constexpr int kStepMemory = 5;
constexpr int kStepHdd = 6;
constexpr int kStepMarker = 7;
constexpr int kStepPanel = 8;

// Read as a whole column by the storages step; OnStorages appends the row index to the size column
// for each matching row.
constexpr char kOidStorageDescr[] = "1.3.6.1.2.1.25.2.3.1.3";
constexpr char kOidStorageSize[] = "1.3.6.1.2.1.25.2.3.1.5";

// One entry drives both SetUpButtons (subclassing and face) and OnCommand (click to slot); pButton
// is a pointer to member, resolved against this.
struct DeviceButton {
    CBmpButton CDlgMain::*pButton;
    int nId;
    int nSlot;
    UINT nIdIcon;
    UINT nIdMask;
    UINT nIdsCaption;
};

// Dispatch matches by control ID, so the order of entries does not have to follow the slot
// numbers.
constexpr DeviceButton kDeviceButtons[] = {
    {&CDlgMain::m_btnPaper, IDC_DEVICE_PAPER, CDlgMain::slotPaper, IDB_BUTTON_PAPER, IDB_BUTTON_PAPER_MASK, 1201},
    {&CDlgMain::m_btnConsumables, IDC_DEVICE_CONSUMABLES, CDlgMain::slotConsumables, IDB_BUTTON_CARTRIDGE,
     IDB_BUTTON_CARTRIDGE_MASK, 1200},
    {&CDlgMain::m_btnNetwork, IDC_DEVICE_NETWORK, CDlgMain::slotNetwork, IDB_BUTTON_NETWORK,
     IDB_BUTTON_NETWORK_MASK, 1202},
    {&CDlgMain::m_btnPrinter, IDC_DEVICE_PRINTER, CDlgMain::slotPrinter, IDB_BUTTON_PRINTER_TOOLS,
     IDB_BUTTON_PRINTER_TOOLS_MASK, 1203},
};

std::string DeviceOid(const char* a_pszColumn, std::int32_t a_nDevice)
{
    return std::string(a_pszColumn) + "." + std::to_string(a_nDevice);
}

// The device dialog that a slot opens, once it exists in this program.
std::unique_ptr<winui::Dialog> MakeSubDialog(int a_nSlot, const CVigiloOptions& a_settings)
{
    // SetUpButtons also calls this as a probe, building and discarding a dialog just to learn
    // whether the slot has one; nullptr disables that button.
    switch (a_nSlot) {
    case CDlgMain::slotConsumables: return std::make_unique<CDlgConsumable>(a_settings);
    case CDlgMain::slotNetwork: return std::make_unique<CDlgNetwork>(a_settings);
    case CDlgMain::slotPaper: return std::make_unique<CDlgPaperMain>(a_settings);
    case CDlgMain::slotPrinter: return std::make_unique<CDlgPrinter>(a_settings);
    default: return nullptr;
    }
}

// Ends a device dialog's thread and waits until it is gone: the dialog is
// closed (in its own thread), or a thread without its window is told to quit.
void EndSubDialog(CThreadDlg& a_thread)
{
    // The send to the dialog blocks until its own thread handles WM_CLOSE; without a window,
    // WM_QUIT ends the thread's loop instead.
    winui::Dialog* pDlg = a_thread.GetDialog();
    if (HWND hDlg = pDlg ? pDlg->GetSafeHwnd() : nullptr)
        ::SendMessageW(hDlg, WM_CLOSE, 0, 0);
    else
        a_thread.PostThreadMessage(WM_QUIT);
    // The wait on the thread handle goes through WaitAnsweringSent rather than a plain wait, as
    // the file's other thread waits also do, before WaitExit finishes off the thread object.
    winui::UiThread::WaitAnsweringSent(a_thread.GetThreadHandle());
    a_thread.WaitExit(INFINITE);
}

} // namespace

// The base gets one request slot per step, indexed by the step numbers above.
CDlgMain::CDlgMain(const CVigiloOptions& a_settings)
    : CDlgMibRequests(IDD_DLG_MAIN, kPosStatusMain, kStepCount, a_settings)
{
    SetHelpContext(22);
}

CDlgMain::~CDlgMain() = default;

void CDlgMain::DoDataExchange(winui::DataExchange& a_dx)
{
    a_dx.Control(IDC_ALERTS, m_lstAlerts);
    a_dx.Control(IDC_DETAILS, m_lstDetails);
}

// The base initialisation comes first so the lists are bound through DoDataExchange before columns
// are set; Refresh is last because it starts the requests that fill them.
BOOL CDlgMain::OnInitDialog()
{
    CDlgMibRequests::OnInitDialog();
    SetSmallIcon(IDI_VIGILO, true);

    if (!m_lstAlerts.SetImages(kAlertImages, static_cast<int>(std::size(kAlertImages)), kAlertKeyColour))
        Trace("CDlgMain::OnInitDialog(), no alert images\n");
    m_lstAlerts.SetColumns(kAlertColumns, static_cast<int>(std::size(kAlertColumns)));
    m_lstAlerts.AutoSize();
    m_lstDetails.SetColumns(kDetailsColumns, static_cast<int>(std::size(kDetailsColumns)));
    m_lstDetails.AutoSize();

    // A failure throws out of initialisation; the short-circuit leaves the picture untouched when
    // the lamp cannot be subclassed.
    if (!m_bmpSignal.SubclassWindow(GetDlgItem(IDC_SIGNAL)) || !m_bmpPicture.SubclassWindow(GetDlgItem(IDC_PICTURE)))
        throw std::runtime_error("CDlgMain: the status lamp or the picture cannot be taken over");
    m_bmpPicture.SetBitmap(IDB_PRINTER_BLANK);
    m_bmpSignal.Reset();

    SetUpButtons();
    Refresh();
    return TRUE;
}

// Each failure to take over a button or create its face throws, like the lamp and picture in
// OnInitDialog.
void CDlgMain::SetUpButtons()
{
    if (!m_btnOnOffLine.SubclassWindow(GetDlgItem(IDC_ONOFFLINE)) ||
        !m_btnOnOffLine.CreateFace(IDD_BTN_ONOFFLINE, std::make_unique<CBtnOnOffLine>()))
        throw std::runtime_error("CDlgMain: no on/off-line button");
    m_btnOnOffLine.SetFaceImage(IDB_LAMP_DARK);
    m_btnOnOffLine.SetFaceCaption(kIdsOnOffLineCaption);

    for (const DeviceButton& button : kDeviceButtons) {
        CBmpButton& btn = this->*button.pButton;
        if (!btn.SubclassWindow(GetDlgItem(button.nId)) ||
            !btn.CreateFace(IDD_DLG_BUTTON_CHILD, std::make_unique<CDlgButtonChild>()))
            throw std::runtime_error("CDlgMain: no device button");
        btn.SetFaceImage(button.nIdIcon);
        btn.SetFaceMask(button.nIdMask);
        btn.SetFaceCaption(button.nIdsCaption);
        // A device dialog this program does not have yet is not offered.
        if (!MakeSubDialog(button.nSlot, Settings()))
            btn.EnableWindow(false);
    }
}

// ---- Requests

void CDlgMain::Refresh()
{
    // No step starts while any slot is busy, so a slot is never refilled while its request runs.
    if (IsAnyRequestRunning())
        return;
    FocusDefaultButton();
    // The count starts at zero; each launched request adds one and each ended one takes one off.
    SetRunningCount(0);
    m_bmpPicture.SetBitmap(IDB_PRINTER_BLANK);
    m_bmpSignal.Reset();

    ::SendMessageW(m_lstDetails.GetSafeHwnd(), LVM_DELETEALLITEMS, 0, 0);
    // All rows are rebuilt because earlier answers and ApplyVisibility may have deleted some of
    // them.
    m_lstDetails.SetRows(kDetailsRows, details::rowCount);
    for (int nId : {IDC_ONOFFLINE, IDC_EJECT, IDC_CLEAR_ERROR})
        ::EnableWindow(GetDlgItem(nId), FALSE);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
    // Runs after the rows are rebuilt, since in gateway mode it must delete the network rows
    // again.
    ApplyVisibility();

    const std::int32_t d = DeviceIndex();
    // Variant 0 reads the default marker index; its answer in OnMarker starts variant 1 in the
    // same slot.
    StartStep(kStepMarker, 0, [&](CThreadMibAccess& a_req) {
        a_req.SetLoad({DeviceOid(kOidMarkerDefaultIndex, d)});
    });
    // The tags pair with the OIDs in order; kTagDeviceId is no row of the list, OnFirstStep only
    // tests it for emulation.
    StartStep(kStepIdentity, 0, [&](CThreadMibAccess& a_req) {
        a_req.SetLoad({DeviceOid("1.3.6.1.2.1.25.3.2.1.4", d), DeviceOid(kOidDeviceDescr, d),
                       DeviceOid(kOidCurrentOperator, d), "1.3.6.1.4.1.32473.1.1.3.1.1.5.0",
                       "1.3.6.1.4.1.32473.1.1.3.1.1.22.0", "1.3.6.1.4.1.32473.1.1.3.1.4.4.0"},
                      {details::kTagDeviceId, details::rowProductName, details::rowAdministrator,
                       details::rowMacAddress, details::rowIpAddress, details::rowIpxName});
    });
    // The memory and disk steps are never started here; OnStorages starts them from this step's
    // answer.
    StartStep(kStepStorages, 0, [&](CThreadMibAccess& a_req) { a_req.SetLoadEntry(kOidStorageDescr); });
    StartStep(kStepInputs, 0,
                 [&](CThreadMibAccess& a_req) { a_req.SetLoadEntry(DeviceOid(kOidInputName, d)); });
    StartStep(kStepOutputs, 0,
                 [&](CThreadMibAccess& a_req) { a_req.SetLoadEntry(DeviceOid(kOidOutputName, d)); });

    const CVigiloApp* app = CVigiloApp::Instance();
    // Codes from an earlier read are dropped so they cannot enable buttons before the new list
    // arrives.
    if (Settings().nAccessMode != accessGateway && !(app && app->IsEmulation())) {
        m_commands.clear();
        for (int nId : {IDC_ONOFFLINE, IDC_EJECT, IDC_CLEAR_ERROR})
            ::EnableWindow(GetDlgItem(nId), FALSE);
        StartStep(kStepPanel, 0,
                     [&](CThreadMibAccess& a_req) { a_req.SetLoadEntry(DeviceOid(kOidPanelCommandCode, d)); });
    }
    // Wakes the poller so the lamp and alerts follow the refresh without waiting for its interval.
    if (CThreadPolling* pPolling = app ? app->GetPolling() : nullptr)
        pPolling->WakeUp();
}

// Three cases: gateway mode removes the network rows and hides both buttons; a real printer whose
// private MIB answered shows both; anything else hides only the printer button and leaves the
// network button as it is.
void CDlgMain::ApplyVisibility()
{
    const CVigiloApp* app = CVigiloApp::Instance();
    const bool bEmulation = app && app->IsEmulation();
    const bool bPrivateMib = app && app->PrivateMibAnswered();
    if (Settings().nAccessMode == accessGateway) {
        for (std::int32_t nKey : {details::rowMacAddress, details::rowIpAddress, details::rowIpxName})
            m_lstDetails.DeleteByKey(nKey);
        m_lstDetails.AutoSize();
        ::ShowWindow(GetDlgItem(IDC_DEVICE_NETWORK), SW_HIDE);
        ::ShowWindow(GetDlgItem(IDC_DEVICE_PRINTER), SW_HIDE);
    } else if (!bEmulation && bPrivateMib) {
        ::ShowWindow(GetDlgItem(IDC_DEVICE_NETWORK), SW_SHOW);
        ::ShowWindow(GetDlgItem(IDC_DEVICE_PRINTER), SW_SHOW);
    } else {
        ::ShowWindow(GetDlgItem(IDC_DEVICE_PRINTER), SW_HIDE);
    }
}

void CDlgMain::EnablePanelButtons(bool a_bEnable)
{
    struct Panel {
        int nId;
        std::int32_t nCodeA;
        std::int32_t nCodeB;
    };
    static constexpr Panel kPanel[] = {
        {IDC_ONOFFLINE, kCodeOnLine, kCodeOffLine},
        {IDC_EJECT, kCodeEject, kCodeEject},
        {IDC_CLEAR_ERROR, kCodeClearError, kCodeClearError},
    };
    for (const Panel& panel : kPanel) {
        HWND hButton = GetDlgItem(panel.nId);
        // A button is on only if every code it can send is known: with m_commands holding 3, 4 and
        // 6, on/off-line and clear error are enabled and eject is not. Enabling shows a hidden
        // button, but disabling never hides one.
        const bool bOn = a_bEnable && m_commands.count(panel.nCodeA) && m_commands.count(panel.nCodeB);
        if (bOn && !::IsWindowVisible(hButton))
            ::ShowWindow(hButton, SW_SHOW);
        ::EnableWindow(hButton, bOn);
    }
}

// A code never listed by the panel step is ignored; otherwise the OID is the run column plus the
// device index plus the row stored for that code, and the integer 1 is stored there as variant 1
// of the panel step.
void CDlgMain::SendPanelCommand(std::int32_t a_nCode)
{
    const auto it = m_commands.find(a_nCode);
    if (it == m_commands.end())
        return;
    CObjectId oid(DeviceOid(kOidPanelCommandRun, DeviceIndex()));
    oid.Append(static_cast<std::uint32_t>(it->second));
    const bool bStarted = StartStep(kStepPanel, 1, [&](CThreadMibAccess& a_req) {
        CMibValue value(oid);
        value.SetInteger(1);
        a_req.m_request.Values().push_back(std::move(value));
        a_req.m_nAccess = CThreadMibAccess::accessStore;
    });
    // The buttons stay disabled until OnPanelCommands handles the answer and re-enables them.
    if (bStarted)
        for (int nId : {IDC_ONOFFLINE, IDC_EJECT, IDC_CLEAR_ERROR})
            ::EnableWindow(GetDlgItem(nId), FALSE);
}

// ---- Answers

void CDlgMain::OnFinishMibAccess(WPARAM a_wParam, LPARAM a_lParam)
{
    // Any wParam above 8 is handled as the panel step; an empty slot makes TakeRequest lower the
    // running count and return null.
    const int nStep = a_wParam > static_cast<WPARAM>(kStepPanel) ? kStepPanel : static_cast<int>(a_wParam);
    std::unique_ptr<CThreadMibAccess> pRequest = TakeRequest(nStep);
    if (!pRequest)
        return;
    switch (nStep) {
    case kStepIdentity: OnFirstStep(*pRequest); break;
    case kStepStorages: OnStorages(*pRequest); break;
    case kStepInputs:
    case kStepOutputs: OnDeviceNames(nStep, *pRequest); break;
    case kStepMemory:
    case kStepHdd: OnStorageSize(nStep, *pRequest); break;
    // The marker and panel handlers start a follow-up in this same slot; it is empty because
    // TakeRequest moved the request out.
    case kStepMarker: OnMarker(a_lParam, *pRequest); break;
    case kStepPanel: OnPanelCommands(a_lParam, *pRequest); break;
    default: break;
    }
    // Ending after the handler means a chained step's launch raises the count before this one
    // lowers it, so the count does not reach zero between the two and the refresh button stays
    // disabled.
    EndRequest(std::move(pRequest));
    // A handler's message box runs a message loop that may have closed the window.
    if (m_hWnd)
        m_lstDetails.AutoSize();
}

// Every tag other than the device ID is a row key and its text goes to column 1; the product name
// is also handed to the application.
void CDlgMain::OnFirstStep(const CThreadMibAccess& a_request)
{
    CVigiloApp* app = CVigiloApp::Instance();
    for (const CMibValue& value : a_request.m_request.Values()) {
        const std::int32_t nTag = value.GetTag();
        if (nTag == details::kTagDeviceId) {
            if (details::IsEmulating(value) && app) {
                app->SetEmulation();
                ApplyVisibility();
            }
            continue;
        }
        const std::wstring strText = WideFromPrinterText(details::FirstStepText(nTag, value, ResourceStrings()));
        m_lstDetails.SetTextByKey(nTag, 1, strText);
        if (nTag == details::rowProductName && app)
            app->SetProductName(strText);
    }
}

// For RAM and HDD in turn, the rows whose description matches give the size OIDs of one step.
void CDlgMain::OnStorages(const CThreadMibAccess& a_request)
{
    const CMibValueList& rows = a_request.m_request.Values();
    const struct {
        int nStep;
        const char* pszDescription;
    } kSizes[] = {{kStepMemory, "Printer RAM"}, {kStepHdd, "Printer HDD"}};
    for (const auto& size : kSizes) {
        std::vector<std::string> oids;
        for (std::uint32_t nIndex : details::StorageIndexes(rows, size.pszDescription))
            oids.push_back(std::string(kOidStorageSize) + "." + std::to_string(nIndex));
        // Also with no such storage: the step then removes its row.
        StartStep(size.nStep, 0, [&](CThreadMibAccess& a_req) { a_req.SetLoad(oids); });
    }
}

// An empty answer removes the row; only the first value counts, and a non-integer one leaves the
// row's text unchanged.
void CDlgMain::OnStorageSize(int a_nStep, const CThreadMibAccess& a_request)
{
    const std::int32_t nRow = a_nStep == kStepMemory ? details::rowMemory : details::rowHdd;
    const CMibValueList& values = a_request.m_request.Values();
    if (values.empty()) {
        m_lstDetails.DeleteByKey(nRow);
        return;
    }
    std::int32_t nSize = 0;
    if (values.front().GetInteger(nSize))
        m_lstDetails.SetTextByKey(nRow, 1, WideFromPrinterText(FormatMemorySize(nSize, ResourceStrings())));
}

// Inputs fill the feed row and outputs the eject row; when the joined text is empty the row is
// removed.
void CDlgMain::OnDeviceNames(int a_nStep, const CThreadMibAccess& a_request)
{
    const std::int32_t nRow = a_nStep == kStepInputs ? details::rowFeed : details::rowEject;
    const std::string strNames = details::JoinTexts(a_request.m_request.Values());
    if (strNames.empty())
        m_lstDetails.DeleteByKey(nRow);
    else
        m_lstDetails.SetTextByKey(nRow, 1, WideFromPrinterText(strNames));
}

// Variant 0 keeps the previous m_nDefaultMarker (0 at first) when the answer is not an integer,
// then appends it to the mark-technology column: device 1 and marker 2 give that column followed
// by ".1.2". Variant 1 sets the picture only from an integer answer, otherwise the blank picture
// from Refresh stays.
void CDlgMain::OnMarker(LPARAM a_lParam, const CThreadMibAccess& a_request)
{
    const CMibValueList& values = a_request.m_request.Values();
    std::int32_t nValue = 0;
    const bool bInteger = !values.empty() && values.front().GetInteger(nValue);
    if (a_lParam == 0) {
        if (bInteger)
            m_nDefaultMarker = nValue;
        CObjectId oid(DeviceOid(kOidMarkerMarkTech, DeviceIndex()));
        oid.Append(static_cast<std::uint32_t>(m_nDefaultMarker));
        StartStep(kStepMarker, 1, [&](CThreadMibAccess& a_req) { a_req.SetLoad({oid.Format()}); });
    } else if (bInteger) {
        if (CVigiloApp* app = CVigiloApp::Instance())
            app->SetMarkerTech(nValue);
        m_bmpPicture.SetBitmap(details::PictureForMarkTech(nValue));
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
}

// Variant 0 merges the code-to-row map that SendPanelCommand looks codes up in; variant 1 is the
// answer to a set, where an empty or unavailable value means it was not taken.
void CDlgMain::OnPanelCommands(LPARAM a_lParam, const CThreadMibAccess& a_request)
{
    if (a_lParam == 0) {
        for (const auto& [nCode, nRow] : details::CommandMap(a_request.m_request.Values()))
            m_commands[nCode] = nRow;
    } else {
        const CMibValueList& values = a_request.m_request.Values();
        if (values.empty() || values.front().IsUnavailable()) {
            // If the message box's loop closed the window, the buttons are not touched.
            if (!TellCommandFailed())
                return;
        } else if (const CVigiloApp* app = CVigiloApp::Instance(); app && app->GetPolling()) {
            // Show what the command changed without waiting for the interval.
            app->GetPolling()->WakeUp();
        }
    }
    // Reached after a listing, a success, or a reported failure, so the buttons SendPanelCommand
    // disabled come back.
    EnablePanelButtons(true);
}

void CDlgMain::OnFindAlert()
{
    const CVigiloApp* app = CVigiloApp::Instance();
    CThreadPolling* pPolling = app ? app->GetPolling() : nullptr;
    if (!pPolling)
        return;
    const CAlertTable& alerts = pPolling->Alerts();
    // Also chooses which code the on/off-line button sends next.
    m_bPrinterReady = alerts.IsReady();
    m_btnOnOffLine.SetFaceImage(m_bPrinterReady ? IDB_LAMP_GREEN : IDB_LAMP_DARK);
    // States 0 and 1 both show green; a state outside 0 to 5 leaves the lamp as it was.
    switch (alerts.GetOverallState()) {
    case 0:
    case 1: m_bmpSignal.SetGreen(); break;
    case 2: m_bmpSignal.SetYellow(); break;
    case 3: m_bmpSignal.SetRed(); break;
    case 4: m_bmpSignal.SetTools(); break;
    case 5: m_bmpSignal.SetCable(); break;
    default: break;
    }

    ::SendMessageW(m_lstAlerts.GetSafeHwnd(), LVM_DELETEALLITEMS, 0, 0);
    for (std::uint32_t dwIndex : alerts.GetDisplayOrder()) {
        std::int32_t nIcon = 0;
        std::string strDescription;
        std::string strMessage;
        if (!alerts.GetAlertDisplay(dwIndex, nIcon, strDescription, strMessage))
            continue;
        const std::wstring strText = WideFromPrinterText(strMessage);
        const std::int32_t nKey = static_cast<std::int32_t>(dwIndex);
        if (m_lstAlerts.FindKey(nKey) < 0) {
            const int nRows = static_cast<int>(::SendMessageW(m_lstAlerts.GetSafeHwnd(), LVM_GETITEMCOUNT, 0, 0));
            // The position is clamped to the row count: index 7 with 3 rows is appended at 3.
            const int nAt = dwIndex > static_cast<std::uint32_t>(nRows) ? nRows : static_cast<int>(dwIndex);
            m_lstAlerts.InsertRow(nAt, strText, details::AlertImageIndex(nIcon), nKey);
        } else {
            m_lstAlerts.SetTextByKey(nKey, 0, strText);
        }
    }
    m_lstAlerts.AutoSize();
    pPolling->SetReceiveData();
}

// ---- Device dialogs

void CDlgMain::OpenSubDialog(int a_nSlot)
{
    // A slot still holding a thread whose window is gone opens nothing until OnCloseDlg empties
    // it.
    if (CThreadDlg* pThread = m_apSubDialogs[a_nSlot].get()) {
        winui::Dialog* pDlg = pThread->GetDialog();
        if (HWND hDlg = pDlg ? pDlg->GetSafeHwnd() : nullptr) {
            ::ShowWindow(hDlg, SW_RESTORE);
            ::SetForegroundWindow(hDlg);
        }
        return;
    }
    std::unique_ptr<winui::Dialog> pDlg = MakeSubDialog(a_nSlot, Settings());
    if (!pDlg)
        return;
    auto pThread = std::make_unique<CThreadDlg>(std::move(pDlg));
    // The dialog is destroyed with pThread and the slot stays empty, so a later click tries again.
    if (!pThread->CreateThread()) {
        Trace("CDlgMain::OpenSubDialog(), slot %d does not start\n", a_nSlot);
        return;
    }
    // Its window exists (or never will) before anybody asks for it.
    winui::UiThread::WaitAnsweringSent(pThread->GetInitEvent());
    // The slot is filled only after the thread has signalled its initialisation.
    m_apSubDialogs[a_nSlot] = std::move(pThread);
}

void CDlgMain::OnCloseDlg(WPARAM a_wParam)
{
    // wParam is the slot the closing dialog posted through PostCloseDlg, clamped to the last slot.
    const int nSlot = a_wParam > static_cast<WPARAM>(slotPrinter) ? slotPrinter : static_cast<int>(a_wParam);
    // An empty slot, for instance one OnClose already ended, is ignored.
    if (std::unique_ptr<CThreadDlg> pThread = std::move(m_apSubDialogs[nSlot])) {
        // It has closed its window and ends by itself.
        winui::UiThread::WaitAnsweringSent(pThread->GetThreadHandle());
        pThread->WaitExit(INFINITE);
    }
}

// ---- Messages

bool CDlgMain::OnCommand(UINT a_nId, UINT a_nCode, HWND a_hCtl)
{
    // Besides a button click, 1 is the code WM_COMMAND carries for an accelerator.
    if (a_nCode == BN_CLICKED || a_nCode == 1) {
        switch (a_nId) {
        case IDC_ONOFFLINE: SendPanelCommand(m_bPrinterReady ? kCodeOffLine : kCodeOnLine); return true;
        case IDC_EJECT: SendPanelCommand(kCodeEject); return true;
        case IDC_CLEAR_ERROR: SendPanelCommand(kCodeClearError); return true;
        default: break;
        }
        for (const DeviceButton& button : kDeviceButtons) {
            if (static_cast<int>(a_nId) == button.nId) {
                OpenSubDialog(button.nSlot);
                return true;
            }
        }
    }
    // Everything else, the refresh button included, goes to the base, which drops commands while a
    // set runs.
    return CDlgMibRequests::OnCommand(a_nId, a_nCode, a_hCtl);
}

bool CDlgMain::OnRegisteredMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam)
{
    if (a_msg == g_nMsgFinishMibAccess) {
        OnFinishMibAccess(a_wParam, a_lParam);
        return true;
    }
    if (a_msg == g_nMsgFindAlert) {
        OnFindAlert();
        return true;
    }
    if (a_msg == g_nMsgCloseDlg) {
        OnCloseDlg(a_wParam);
        return true;
    }
    return false;
}

// Device dialogs are ended first, then this dialog's own requests are waited out, and only then
// does the base close.
bool CDlgMain::OnClose()
{
    const HCURSOR hOld = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    // Each device dialog closes in its own thread, which may still finish
    // its own requests first.
    for (auto& pSlot : m_apSubDialogs) {
        // The slot is emptied before waiting, so a close notice from that dialog arriving
        // meanwhile finds nothing to end again.
        if (std::unique_ptr<CThreadDlg> pThread = std::move(pSlot))
            EndSubDialog(*pThread);
    }
    WaitAllRequests();
    CDlgModaless::OnClose();
    ::SetCursor(hOld);
    return true;
}
