// The consumables dialog: the printer's marking technology, its page
// counter since power-on and the level of each supply, read in five steps
// one after another. It runs in a thread of its own, opened from the
// details window.
#pragma once

#include <cstdint>
#include <string>

#include "DlgMibRequests.h"
#include "ListCtrlEx.h"

class CDlgConsumable : public CDlgMibRequests {
public:
    explicit CDlgConsumable(const CVigiloOptions& a_settings);

    CListCtrlEx m_lstSupplies;
    std::wstring m_strProductName;
    std::wstring m_strPrintingDevice;
    std::wstring m_strPagesPrinted;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(winui::DataExchange& a_dx) override;
    bool OnRegisteredMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam) override;
    bool OnClose() override;
    void Refresh() override;

private:
    template <class Prepare>
    bool StartStep(int a_nStep, Prepare a_prepare)
    {
        return StartRequest(0, static_cast<WPARAM>(a_nStep), 0, a_prepare);
    }
    void OnFinishMibAccess(WPARAM a_wParam);
    void StartSupplyDetails();
    void ShowSupplyDetails(const CMibValueList& a_values);

    std::int32_t m_nMarkerIndex = 0;
};
