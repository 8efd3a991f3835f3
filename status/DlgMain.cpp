#include "DlgMain.h"

#include <iterator>
#include <memory>
#include <stdexcept>

#include "Application.h"
#include "ProductKeys.h"
#include "Trace.h"
#include "art.h"
#include "button_faces.h"
#include "dlg_main.h"

namespace {

// The alert list's images, by image index: blank first.
constexpr UINT kAlertImages[] = {IDB_ALERT_BLANK,      IDB_ALERT_COVER_OPEN, IDB_ALERT_NO_INK_TONER,
                                 IDB_ALERT_EXCLAMATION, IDB_ALERT_NO_PAPER,   IDB_ALERT_PAPER_JAM,
                                 IDB_ALERT_NO_RIBBON};
constexpr COLORREF kAlertKeyColour = RGB(0xFF, 0x00, 0xFF);

constexpr UINT kAlertColumns[] = {1016};        // "Error details"
constexpr UINT kDetailsColumns[] = {1010, 1011}; // "Item", "Description"

constexpr UINT kIdsOnOffLineCaption = 1018; // "ON/OFF Line"

struct DeviceButton {
    CBmpButton CDlgMain::*pButton;
    int nId;
    UINT nIdIcon;
    UINT nIdMask;
    UINT nIdsCaption;
};

constexpr DeviceButton kDeviceButtons[] = {
    {&CDlgMain::m_btnPaper, IDC_DEVICE_PAPER, IDB_BUTTON_PAPER, IDB_BUTTON_PAPER_MASK, 1201},
    {&CDlgMain::m_btnConsumables, IDC_DEVICE_CONSUMABLES, IDB_BUTTON_CARTRIDGE, IDB_BUTTON_CARTRIDGE_MASK, 1200},
    {&CDlgMain::m_btnNetwork, IDC_DEVICE_NETWORK, IDB_BUTTON_NETWORK, IDB_BUTTON_NETWORK_MASK, 1202},
    {&CDlgMain::m_btnPrinter, IDC_DEVICE_PRINTER, IDB_BUTTON_PRINTER_TOOLS, IDB_BUTTON_PRINTER_TOOLS_MASK, 1203},
};

void SetDialogIcon(HWND a_hWnd, UINT a_nIdIcon)
{
    // Shared icons are the system's to free.
    const HINSTANCE hInst = winui::ResourceModule();
    if (HANDLE hBig = ::LoadImageW(hInst, MAKEINTRESOURCEW(a_nIdIcon), IMAGE_ICON, ::GetSystemMetrics(SM_CXICON),
                                   ::GetSystemMetrics(SM_CYICON), LR_SHARED))
        ::SendMessageW(a_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(hBig));
    if (HANDLE hSmall = ::LoadImageW(hInst, MAKEINTRESOURCEW(a_nIdIcon), IMAGE_ICON,
                                     ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_SHARED))
        ::SendMessageW(a_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hSmall));
}

} // namespace

CDlgMain::CDlgMain() : CDlgModaless(IDD_DLG_MAIN, nullptr, kPosStatusMain)
{
    SetHelpContext(22);
}

void CDlgMain::DoDataExchange(winui::DataExchange& a_dx)
{
    a_dx.Control(IDC_ALERTS, m_lstAlerts);
    a_dx.Control(IDC_DETAILS, m_lstDetails);
}

BOOL CDlgMain::OnInitDialog()
{
    CDlgModaless::OnInitDialog();
    SetDialogIcon(m_hWnd, IDI_VIGILO);

    if (!m_lstAlerts.SetImages(kAlertImages, static_cast<int>(std::size(kAlertImages)), kAlertKeyColour))
        Trace("CDlgMain::OnInitDialog(), no alert images\n");
    m_lstAlerts.SetColumns(kAlertColumns, static_cast<int>(std::size(kAlertColumns)));
    m_lstAlerts.AutoSize();
    m_lstDetails.SetColumns(kDetailsColumns, static_cast<int>(std::size(kDetailsColumns)));
    m_lstDetails.AutoSize();

    if (!m_bmpSignal.SubclassWindow(GetDlgItem(IDC_SIGNAL)) || !m_bmpPicture.SubclassWindow(GetDlgItem(IDC_PICTURE)))
        throw std::runtime_error("CDlgMain: the status lamp or the picture cannot be taken over");
    m_bmpPicture.SetBitmap(IDB_PRINTER_BLANK);
    m_bmpSignal.Reset();

    SetUpButtons();
    return TRUE;
}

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
    }
}
