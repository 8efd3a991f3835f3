// The SNMP Security dialog: the communities, the version tried first, and
// the SNMPv3 profile printers are read with ("Security" under the product
// key; pass phrases kept protected, shown masked). Its Test button reads one
// printer with what the dialog holds, in a thread of its own, and says in
// words what happened. Modeless, in a thread of its own (CThreadDlg).
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "DlgModaless.h"
#include "SnmpSecurity.h"

struct OVsnmpCancel;

class CDlgSecurity : public CDlgModaless {
public:
    // a_onSaved runs on the dialog's thread after OK saved the settings.
    explicit CDlgSecurity(std::function<void(const CSnmpSecurity&)> a_onSaved);
    ~CDlgSecurity() override;

    static constexpr DWORD kHelpTopic = 38;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(UINT a_nId, UINT a_nCode, HWND a_hCtl) override;
    bool OnMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, LRESULT& a_result) override;
    void OnDestroy() override;

private:
    // The settings as the controls hold them.
    CSnmpSecurity FromControls() const;
    void ToControls(const CSnmpSecurity& a_security);
    // Protocol fields follow the level: what a level does not use is greyed.
    void EnableByLevel();
    void StartTest();
    void EndTest();

    std::function<void(const CSnmpSecurity&)> m_onSaved;
    // The test's thread, its cancel and its result (handed over under the lock).
    std::thread m_test;
    OVsnmpCancel* m_pCancel = nullptr;
    std::mutex m_lock;
    std::string m_strResult;
};
