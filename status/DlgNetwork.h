// The network dialog: the printer's MIB-II statistics in seven categories
// that the user picks from a list. Every category is read at once, each in
// its own request; the texts are kept per category and shown when it is
// picked. It runs in a thread of its own, opened from the details window.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DeviceTexts.h"
#include "DlgMibRequests.h"
#include "ListCtrlEx.h"

class CDlgNetwork : public CDlgMibRequests {
public:
    static constexpr int kStepCount = 8;

    explicit CDlgNetwork(const CVigiloOptions& a_settings);

    winui::Window m_lstCategories;  // list box: entry data = category
    CListCtrlEx m_lstInformation;
    std::wstring m_strProductName;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(winui::DataExchange& a_dx) override;
    bool OnCommand(UINT a_nId, UINT a_nCode, HWND a_hCtl) override;
    bool OnRegisteredMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam) override;
    bool OnClose() override;
    void Refresh() override;

private:
    template <class Prepare>
    bool StartStep(int a_nStep, LPARAM a_lParam, Prepare a_prepare)
    {
        return StartRequest(a_nStep, static_cast<WPARAM>(a_nStep), a_lParam, a_prepare);
    }
    void StartTagged(int a_nStep, const std::vector<const char*>& a_oids);
    void OnFinishMibAccess(WPARAM a_wParam, LPARAM a_lParam);
    void ShowCategory(int a_nCategory);
    int SelectedCategory() const;

    std::vector<std::uint8_t> m_abAddress;
    std::vector<std::uint32_t> m_interfaces;
    std::map<std::int32_t, std::string> m_texts[network::catCount];
};
