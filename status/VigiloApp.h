// Vigilo's application object: reads the command line into the run's
// settings, which it keeps and hands to the main dialog and the polling
// thread; makes sure one status window per printer and device index exists,
// finds the help file, asks whether the printer answers the maker's private
// MIB, opens the main dialog and starts the status polling thread; at the
// end it undoes all of that in reverse.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Application.h"
#include "CommandLine.h"
#include "Kestrel.h"
#include "ResourceStringTable.h"

class CDlgMain;
class CStatusWindowLock;
class CThreadPolling;

class CVigiloApp : public winui::Application {
public:
    // The text after the program name.
    explicit CVigiloApp(std::wstring a_strCommandLine);
    ~CVigiloApp() override;

    static CVigiloApp* Instance();

    // Exit codes of a run that ends before a window opens.
    static constexpr int kExitShownOther = 0;  // the printer's window was open already
    static constexpr int kExitBadCommandLine = 2;
    static constexpr int kExitNoWindow = 3;    // the main dialog could not be made
    static constexpr int kExitCredentialsRefused = 4;  // the printer refused the SNMP credentials

    BOOL InitInstance() override;
    int ExitInstance() override;

    // The printer and how to reach it, from the command line.
    const CVigiloOptions& GetSettings() const { return m_settings; }
    bool PrivateMibAnswered() const { return m_bPrivateMib; }
    CThreadPolling* GetPolling() const { return m_pPolling.get(); }

    // Filled in by the details dialog, read by the device dialogs in their
    // own threads.
    std::wstring GetProductName() const;
    void SetProductName(const std::wstring& a_strName);
    bool IsEmulation() const { return m_bEmulation.load(); }
    void SetEmulation() { m_bEmulation = true; }
    std::int32_t GetMarkerTech() const { return m_nMarkerTech.load(); }
    void SetMarkerTech(std::int32_t a_nTech) { m_nMarkerTech = a_nTech; }

private:
    // The message of a command-line error, in a box captioned with the
    // program's name.
    void ShowStartMessage(const std::wstring& a_strText) const;
    // Whether the printer answers the maker's private MIB for its device.
    bool ProbePrivateMib(int& a_nPlatformError) const;

    std::wstring m_strCommandLine;
    CVigiloOptions m_settings;
    MIBHANDLE m_hGateway = 0;
    bool m_bPrivateMib = false;
    int m_nExitCode = 0;
    std::unique_ptr<CStatusWindowLock> m_pLock;
    std::unique_ptr<CDlgMain> m_pDlgMain;
    std::unique_ptr<CThreadPolling> m_pPolling;
    mutable std::mutex m_lockProductName;
    std::wstring m_strProductName;
    std::atomic<bool> m_bEmulation{false};
    std::atomic<std::int32_t> m_nMarkerTech{0};
};
