// The paper feed/eject dialog: the printer's input and output devices on
// two tab pages ("Feed" and "Eject"), each with the default device to
// choose, written back when the user presses OK. Read-only through the
// gateway or for an emulating printer. It runs in a thread of its own,
// opened from the details window.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DlgMibRequests.h"
#include "ListCtrlEx.h"

class CDlgPaperMain;

// A page: the default-device combo box, the device list, one request slot.
class CDlgPaperChild : public CDlgMibRequests {
public:
    CDlgPaperChild(CDlgPaperMain& a_main, UINT a_nIdsLabel, bool a_bReadOnly);

    CComboBoxData m_cmbDefault;
    CListCtrlEx m_lstDevices;
    std::wstring m_strLabel;

    // Starts reading the page again (nothing while its request runs).
    void RefreshPage();
    // Writes the chosen default device; false when there is no choice or
    // the printer did not take it.
    bool ApplyDefault();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(winui::DataExchange& a_dx) override;
    bool OnCommand(UINT a_nId, UINT a_nCode, HWND a_hCtl) override;
    bool OnRegisteredMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam) override;
    bool OnClose() override;
    bool OnMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, LRESULT& a_result) override;
    void Refresh() override {}
    void OnRunningChanged() override;

    // The page's columns, first step, step handler and default object.
    virtual void SetUpColumns() = 0;
    virtual bool StartFirstStep() = 0;
    virtual void ClearData() = 0;
    virtual void OnStep(int a_nStep, const CMibValueList& a_values) = 0;
    virtual std::string DefaultOid() const = 0;

    template <class Prepare>
    bool StartStep(int a_nStep, Prepare a_prepare)
    {
        return StartRequest(0, static_cast<WPARAM>(a_nStep), 0, a_prepare);
    }
    // Rows and combo entries from a walk of device names; the indexes.
    std::vector<std::uint32_t> AddDevices(const CMibValueList& a_values);
    // Selects the default device named by the first value.
    void SelectDefault(const CMibValueList& a_values);
    void SetCell(std::int32_t a_nKey, int a_nColumn, const std::string& a_strText);

    CDlgPaperMain& m_main;
    UINT m_nIdsLabel;
    bool m_bReadOnly;
};

class CDlgPaperIn : public CDlgPaperChild {
public:
    CDlgPaperIn(CDlgPaperMain& a_main, bool a_bReadOnly);

protected:
    void SetUpColumns() override;
    bool StartFirstStep() override;
    void ClearData() override;
    void OnStep(int a_nStep, const CMibValueList& a_values) override;
    std::string DefaultOid() const override;

private:
    void StartSizeNames();
    void ShowSizeNames();

    std::vector<std::uint32_t> m_indexes;
    std::map<std::uint32_t, std::int32_t> m_sizeCodes;
    std::map<std::int32_t, std::string> m_sizeNames;
};

class CDlgPaperOut : public CDlgPaperChild {
public:
    CDlgPaperOut(CDlgPaperMain& a_main, bool a_bReadOnly);

protected:
    void SetUpColumns() override;
    bool StartFirstStep() override;
    void ClearData() override;
    void OnStep(int a_nStep, const CMibValueList& a_values) override;
    std::string DefaultOid() const override;

private:
    std::vector<std::uint32_t> m_indexes;
};

class CDlgPaperMain : public CDlgMibRequests {
public:
    explicit CDlgPaperMain(const CVigiloOptions& a_settings);
    ~CDlgPaperMain() override;

    winui::Window m_tabs;
    std::wstring m_strProductName;

    // From the pages.
    void SetModified();
    void OnPageCountChanged();
    // Whether the dialog only shows (gateway access or an emulating
    // printer).
    bool IsReadOnly() const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(winui::DataExchange& a_dx) override;
    bool OnNotify(const NMHDR& a_hdr, LRESULT& a_result) override;
    void OnOK() override;
    bool OnClose() override;
    void OnDestroy() override;
    void Refresh() override;
    void OnRunningChanged() override;

private:
    void ShowPage(int a_nTab);
    void UpdateOk();

    std::unique_ptr<CDlgPaperOut> m_pOut;
    std::unique_ptr<CDlgPaperIn> m_pIn;
    bool m_bReadOnly = false;
    bool m_bModified = false;
};
