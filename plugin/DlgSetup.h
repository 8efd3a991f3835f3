// Mapwick's Setup dialog: the six settings of the plug-in, kept in the
// registry under "Control" of the product key. It is also the program's
// main window, made hidden at start: the "Lumet Settings" action shows it,
// OK and Cancel hide it again, it receives the plug-in's registered
// messages and its 60-second timer, and closing it ends the program.
#pragma once

#include <windows.h>

#include <string>

#include "DlgModaless.h"
#include "MapwickCore.h"
#include "MapwickSettings.h"

// What the Setup window tells the program it belongs to.
class ISetupHost {
public:
    virtual ~ISetupHost() = default;
    // OK took new settings (already saved and published).
    virtual void OnSettingsAccepted(const CMapwickSettings& a_settings) = 0;
    // The window's 60-second timer.
    virtual void OnSetupTimer() = 0;
    // The "SNMP Security..." button.
    virtual void OnSecurityDialog() = 0;
    // A registered message for the main window; true when it was one.
    virtual bool OnMainWindowMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam) = 0;
};

class CDlgSetup : public CDlgModaless {
public:
    // a_settings: where accepted settings are published for the workers.
    CDlgSetup(CMapwickSettingsSource& a_settings, ISetupHost& a_host, HWND a_hParent = nullptr);

    static constexpr int kMinPollingTime = CMapwickSettings::kMinPollingTime;
    static constexpr int kMaxPollingTime = CMapwickSettings::kMaxPollingTime;
    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kTimerPeriod = 60000;
    static constexpr DWORD kHelpTopic = 37;

    // Reads the six values; changes nothing when the key cannot be opened.
    void LoadSettings();
    // Writes the six values; nothing when the key cannot be opened.
    void SaveSettings();
    void EnableOK(bool a_bOn);
    // The read-only line under the interval: how long the last polling
    // cycle took and how many printers did not answer.
    void ShowLastCycle(const CLastCycle& a_cycle);

    // The members bound to the controls.
    winui::Window m_ctlSpin;
    BOOL m_bWriteEvent = FALSE;
    BOOL m_bAutoSearch = FALSE;
    BOOL m_bStatusWatch = FALSE;
    BOOL m_bTrapAccept = FALSE;
    std::wstring m_strCommunity;
    // Read with the others, never written here.
    int m_nPollParallel;
    int m_nPollingTime = 0;
    UINT_PTR m_nTimer = 0;

protected:
    void DoDataExchange(winui::DataExchange& a_dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnClose() override;
    bool OnCommand(UINT a_nId, UINT a_nCode, HWND a_hCtl) override;
    bool OnNotify(const NMHDR& a_hdr, LRESULT& a_result) override;
    bool OnTimer(UINT_PTR a_nIdEvent) override;
    bool OnRegisteredMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam) override;
    bool OnMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, LRESULT& a_result) override;

private:
    // A check box clicked (a_bTakeValues: the controls' values go into the
    // members first, as a click does): the dependent controls follow.
    void OnStatusWatch(bool a_bTakeValues = true);
    void OnTrapAccept(bool a_bTakeValues = true);
    void EnableControls(const int* a_pIds, std::size_t a_n, bool a_bOn);
    // The members as a settings value, and published for the others.
    CMapwickSettings Settings() const;
    void Publish();
    // The controls' values into the members, once at a time.
    bool TakeValues();
    bool m_bTakingValues = false;

    CMapwickSettingsSource& m_settings;
    ISetupHost& m_host;
};
