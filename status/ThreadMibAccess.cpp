/*
 * Runs one SNMP request on a thread of its own: a setter chooses get or walk and appends
 * identifiers, InitInstance applies the settings, runs the request and posts the owner's message
 * (even when no identifiers were set), and ExitInstance sets the exit event that WaitExit waits on
 * before the thread handle. Setters must come before Start.
 */
#include "ThreadMibAccess.h"

CThreadMibAccess::CThreadMibAccess(HWND a_hOwner, const CVigiloOptions& a_settings)
    : m_hOwner(a_hOwner), m_settings(a_settings), m_hEventExit(winui::CreateManualEvent())
{
}

void CThreadMibAccess::SetLoadEntry(const std::string& a_strOid)
{
    m_nAccess = accessLoadEntry;
    // Setters append to the request and overwrite the mode, so two calls add up values under the
    // last call's kind.
    m_request.Values().emplace_back(CObjectId(a_strOid));
}

void CThreadMibAccess::SetLoad(const std::vector<std::string>& a_oids)
{
    m_nAccess = accessLoad;
    for (const std::string& oid : a_oids)
        m_request.Values().emplace_back(CObjectId(oid));
}

void CThreadMibAccess::SetLoad(const std::vector<std::string>& a_oids, const std::vector<std::int32_t>& a_tags)
{
    m_nAccess = accessLoad;
    for (std::size_t i = 0; i < a_oids.size(); ++i) {
        CMibValue value{CObjectId(a_oids[i])};
        // Tags past the list's end become 0: three identifiers with tags {5, 7} give tags 5, 7, 0.
        value.SetTag(i < a_tags.size() ? a_tags[i] : 0);
        m_request.Values().push_back(std::move(value));
    }
}

BOOL CThreadMibAccess::InitInstance()
{
    ApplyVigiloSettings(m_settings, m_request);
    if (!m_request.Values().empty()) {
        switch (m_nAccess) {
        case accessLoad: m_request.Load(); break;
        case accessLoadEntry: m_request.LoadEntry(); break;
        case accessStore: m_request.Store(); break;
        default: break;
        }
    }
    // A window closed meanwhile gets nothing: its handle may stand for
    // another window by now only if it is valid, which IsWindow tells.
    if (m_nMessage && m_hOwner && ::IsWindow(m_hOwner))
        ::PostMessageW(m_hOwner, m_nMessage, m_wParam, m_lParam);
    return FALSE;
}

int CThreadMibAccess::ExitInstance()
{
    const int nCode = UiThread::ExitInstance();
    ::SetEvent(m_hEventExit.get());
    return nCode;
}

void WaitThreadEnd(HANDLE a_hEventExit, HANDLE a_hThread)
{
    // A null thread handle returns before the event wait, which would never end for a thread never
    // started.
    if (!a_hThread)
        return;
    if (a_hEventExit)
        ::WaitForSingleObject(a_hEventExit, INFINITE);
    ::WaitForSingleObject(a_hThread, INFINITE);
}

void CThreadMibAccess::WaitExit()
{
    WaitThreadEnd(m_hEventExit.get(), GetThreadHandle());
}
