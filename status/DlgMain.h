// The status window's main dialog: one printer's status lamp, picture,
// alerts and details, its panel buttons and the buttons that open the
// device dialogs. The application makes it once; closing it ends the
// program.
//
// Everything it reads from the printer runs in request threads, one slot
// per step; the answers come back as "ORVAN:FinishMibAccess" with the step
// in wParam and its variant in lParam. The alerts come from the polling
// thread with "ORVAN:FindAlert".
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>

#include "BmpControls.h"
#include "DlgMibRequests.h"
#include "ListCtrlEx.h"

class CThreadDlg;

class CDlgMain : public CDlgMibRequests {
public:
    // The device dialogs' slots, in the order of "ORVAN:CloseDlg"'s wParam.
    enum SubDialog : int { slotConsumables = 0, slotNetwork = 1, slotPaper = 2, slotPrinter = 3, slotCount = 4 };
    // The request steps (4 is not used).
    static constexpr int kStepCount = 9;

    explicit CDlgMain(const CVigiloOptions& a_settings);
    ~CDlgMain() override;

    CBmpButton m_btnPrinter;
    CBmpButton m_btnNetwork;
    CBmpButton m_btnPaper;
    CBmpButton m_btnConsumables;
    CBmpButton m_btnOnOffLine;
    CListCtrlEx m_lstAlerts;
    CBmpSignal m_bmpSignal;
    CBmpPicture m_bmpPicture;
    CListCtrlEx m_lstDetails;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(winui::DataExchange& a_dx) override;
    bool OnCommand(UINT a_nId, UINT a_nCode, HWND a_hCtl) override;
    bool OnRegisteredMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam) override;
    bool OnClose() override;
    void Refresh() override;

private:
    void SetUpButtons();
    void ApplyVisibility();
    void EnablePanelButtons(bool a_bEnable);
    void SendPanelCommand(std::int32_t a_nCode);
    void OpenSubDialog(int a_nSlot);

    // Starts the request of step a_nStep (variant a_lParam) in its slot.
    template <class Prepare>
    bool StartStep(int a_nStep, LPARAM a_lParam, Prepare a_prepare)
    {
        return StartRequest(a_nStep, static_cast<WPARAM>(a_nStep), a_lParam, a_prepare);
    }

    void OnFinishMibAccess(WPARAM a_wParam, LPARAM a_lParam);
    void OnFirstStep(const CThreadMibAccess& a_request);
    void OnStorages(const CThreadMibAccess& a_request);
    void OnStorageSize(int a_nStep, const CThreadMibAccess& a_request);
    void OnDeviceNames(int a_nStep, const CThreadMibAccess& a_request);
    void OnMarker(LPARAM a_lParam, const CThreadMibAccess& a_request);
    void OnPanelCommands(LPARAM a_lParam, const CThreadMibAccess& a_request);
    void OnFindAlert();
    void OnCloseDlg(WPARAM a_wParam);

    std::unique_ptr<CThreadDlg> m_apSubDialogs[slotCount];
    std::int32_t m_nDefaultMarker = 0;
    std::map<std::int32_t, std::int32_t> m_commands;
    bool m_bPrinterReady = true;
};
