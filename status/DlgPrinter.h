// The printer settings dialog: panel settings of the maker's printers read
// from and written to its private MIB (written only on OK, only those the
// printer answered for), and test printouts through its panel commands. It
// runs in a thread of its own, opened from the details window.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "DlgMibRequests.h"
#include "ListCtrlEx.h"

class CDlgPrinter : public CDlgMibRequests {
public:
    explicit CDlgPrinter(const CVigiloOptions& a_settings);
    ~CDlgPrinter() override;

    CComboBoxData m_cmbStandby;
    CListCtrlEx m_lstInformation;
    std::wstring m_strProductName;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(winui::DataExchange& a_dx) override;
    bool OnCommand(UINT a_nId, UINT a_nCode, HWND a_hCtl) override;
    bool OnRegisteredMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam) override;
    void OnOK() override;
    bool OnClose() override;
    void Refresh() override;
    void OnRunningChanged() override;

private:
    // An object of the printer's device: a_strObject, then the device index
    // and, for a_nRow 0 or above, the row.
    std::string DeviceOid(const std::string& a_strObject, std::int32_t a_nRow = -1) const;
    // A setting of the private MIB: DeviceOid of a_pszColumn below its prefix.
    std::string Private(const char* a_pszColumn, std::int32_t a_nRow = -1) const;
    template <class Prepare>
    bool StartStep(int a_nSlot, LPARAM a_lParam, Prepare a_prepare)
    {
        return StartRequest(a_nSlot, static_cast<WPARAM>(a_nSlot), a_lParam, a_prepare);
    }
    void ResetInformation();
    void EnableSettings(bool a_bEnable);
    void EnableTestButtons(bool a_bEnable);
    void StartSettingRows();
    void StartPaperNames();
    void FillStandby(std::int32_t a_nValue);
    void SendTestPage(std::int32_t a_nCode);
    void OnFinishMibAccess(WPARAM a_wParam, LPARAM a_lParam);
    void OnFinishTestPage();
    void SetModified();
    void UpdateOk();
    bool WriteStandby();
    bool WriteSettings();

    std::map<std::int32_t, std::string> m_sizeNames;
    std::map<std::int32_t, std::string> m_typeNames;
    std::unique_ptr<CThreadMibAccess> m_pTestPage;
    std::map<std::int32_t, std::int32_t> m_testCommands;
    bool m_bModified = false;
    std::int32_t m_nSettingSet = 0;
    std::int32_t m_nSettingRow = 0;
    std::int32_t m_nSelectedSize = 0;
    std::int32_t m_nSelectedType = 0;
};
