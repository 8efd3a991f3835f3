// The status window's dialogs read the printer through request threads, one
// slot per step. This base keeps the run's settings (the printer and how to
// reach it) for the requests, the slots and the count of running requests,
// disables Refresh and shows the busy pointer while any runs, and waits for
// them when the dialog closes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "DlgModaless.h"
#include "ThreadMibAccess.h"
#include "VigiloSettings.h"

class CDlgMibRequests : public CDlgModaless {
public:
    CDlgMibRequests(UINT a_nIdTemplate, LPCWSTR a_pszPosName, int a_nSlots, const CVigiloOptions& a_settings);
    ~CDlgMibRequests() override;

    const CVigiloOptions& Settings() const { return m_settings; }
    std::int32_t DeviceIndex() const { return m_settings.nDeviceIndex; }

    // The requests that run now (tests and traces).
    int GetRunningCount() const { return m_nRunning; }

    // Runs a_request.Store() in a worker thread while this dialog's thread
    // goes on answering its messages (the window keeps painting; the dialog
    // is disabled meanwhile, so nothing else can be started), and returns
    // once the set has ended. A close that comes meanwhile is kept for
    // afterwards (CloseRequested).
    void StoreAnswering(CMibRequest& a_request);
    bool IsStoring() const { return m_bStoring; }

protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, LRESULT& a_result) override;

    // Starts a request in slot a_nSlot that posts a_nMessage (wParam
    // a_wParam, lParam a_lParam) when done, prepared by a_prepare; nothing
    // when the slot is taken.
    template <class Prepare>
    bool StartRequest(int a_nSlot, WPARAM a_wParam, LPARAM a_lParam, Prepare a_prepare, UINT a_nMessage = 0)
    {
        if (a_nSlot < 0 || a_nSlot >= static_cast<int>(m_apRequests.size()) || m_apRequests[a_nSlot])
            return false;
        auto pRequest = std::make_unique<CThreadMibAccess>(m_hWnd, m_settings);
        pRequest->m_nMessage = a_nMessage ? a_nMessage : FinishMessage();
        pRequest->m_wParam = a_wParam;
        pRequest->m_lParam = a_lParam;
        a_prepare(*pRequest);
        return Launch(a_nSlot, std::move(pRequest));
    }
    // The finished request of a slot, out of it; null (and the count
    // decreased) when the slot was empty.
    std::unique_ptr<CThreadMibAccess> TakeRequest(int a_nSlot);
    // After its results are read: waits for its thread, deletes it and
    // decreases the count.
    void EndRequest(std::unique_ptr<CThreadMibAccess> a_pRequest);
    bool IsAnyRequestRunning() const;
    // At the close: every running request out of its slot, waited for and
    // deleted.
    void WaitAllRequests();
    void SetRunningCount(int a_nCount);

    // The Refresh command, from the button or F5 (which comes also while the
    // button is disabled).
    virtual void Refresh() = 0;
    bool OnCommand(UINT a_nId, UINT a_nCode, HWND a_hCtl) override;

    // A close came while a set was running; the caller closes once done.
    bool CloseRequested() const { return m_bCloseRequested; }
    // For OnClose: true (the close is kept) while a set runs.
    bool DeferCloseWhileStoring();

    // The writes of OK: a_first and a_second each until it has succeeded;
    // after a failure the box 1104 (caption a_nIdsCaption, Retry/Cancel)
    // asks, and Retry sends again only what failed. Then the dialog closes
    // (also after Cancel, or when a close came during a write).
    void ApplyWithRetry(const std::function<bool()>& a_first, const std::function<bool()>& a_second,
                        UINT a_nIdsCaption);

    // The count of running requests changed (after the Refresh button and
    // the pointer were updated).
    virtual void OnRunningChanged() {}

    // Sets the window's small icon (and with a_bBig its large one too) from
    // an icon resource.
    void SetSmallIcon(UINT a_nIdIcon, bool a_bBig = false);
    // The box that tells a command the printer did not take: text 1104,
    // caption 1020, the stop icon. False when its message loop closed the
    // window meanwhile.
    bool TellCommandFailed();
    // Tells the main window that this device dialog closed (its slot).
    static void PostCloseDlg(WPARAM a_nSlot);

private:
    static UINT FinishMessage();
    bool Launch(int a_nSlot, std::unique_ptr<CThreadMibAccess> a_pRequest);

    const CVigiloOptions m_settings;
    std::vector<std::unique_ptr<CThreadMibAccess>> m_apRequests;
    HCURSOR m_hCursor = nullptr;
    int m_nRunning = 0;
    bool m_bStoring = false;
    bool m_bCloseRequested = false;
};
