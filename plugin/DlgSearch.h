// The registration search's progress window: a text, a progress bar and
// Cancel, in a thread of its own so that the search and the map never wait
// for it. Cancel by the user (the search reports what it found) and cancel
// by the program (map closing: it reports nothing) both end in SetCancel,
// which shows that the search is stopping.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>

#include "DlgModaless.h"

class CDlgSearch : public CDlgModaless {
public:
    explicit CDlgSearch(HWND a_hParent = nullptr);

    void SetCancel();
    bool IsCancel() const;
    // Whether the search reports its end: not cancelled, or cancelled by the user.
    bool IsReportFinish() const;

    // Sent to the progress bar; nothing once the window is gone.
    void SetProgressRange(int a_nLow, int a_nHigh, int a_nStep);
    void SetProgressPos(int a_nPos);
    // The bar a_nSteps objects further.
    void AdvanceProgress(int a_nSteps);

    winui::Window m_ctlCancel;
    winui::Window m_ctlProgress;
    std::wstring m_strMessage;

protected:
    void DoDataExchange(winui::DataExchange& a_dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    bool OnRegisteredMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam) override;
    bool OnMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, LRESULT& a_result) override;

private:
    // The window, if it is still there.
    HWND Progress() const;

    BOOL m_bCancel = FALSE;
    mutable std::mutex m_lockCancel;
    std::atomic<bool> m_bReportOnCancel{true};
};
