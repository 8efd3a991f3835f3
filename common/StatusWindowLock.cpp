#include "StatusWindowLock.h"

#include <cstring>

#include "StatusWindowName.h"

namespace {

constexpr DWORD kBlockSize = 4;

// Object names are ASCII: an address in its normal form and a number.
std::wstring Widen(const std::string& a_str)
{
    return std::wstring(a_str.begin(), a_str.end());
}

// A view of a block, unmapped at scope end.
class CMappedView {
public:
    CMappedView(HANDLE a_hMap, DWORD a_dwAccess) : m_pv(::MapViewOfFile(a_hMap, a_dwAccess, 0, 0, kBlockSize)) {}
    ~CMappedView()
    {
        if (m_pv)
            ::UnmapViewOfFile(m_pv);
    }
    CMappedView(const CMappedView&) = delete;
    CMappedView& operator=(const CMappedView&) = delete;
    void* get() const { return m_pv; }

private:
    void* m_pv;
};

} // namespace

CStatusWindowLock::CStatusWindowLock(std::string_view a_address, std::int32_t a_nIndex)
    : m_strMutexName(Widen(StatusWindowObjectName(kStatusWindowMutexPrefix, a_address, a_nIndex))),
      m_strMapName(Widen(StatusWindowObjectName(kStatusWindowMapPrefix, a_address, a_nIndex))),
      m_hMutex(::CreateMutexW(nullptr, FALSE, m_strMutexName.c_str()))
{
}

CStatusWindowLock::~CStatusWindowLock()
{
    Withdraw();
    if (m_bLocked)
        Unlock();
}

bool CStatusWindowLock::Lock()
{
    if (!m_hMutex)
        return false;
    const DWORD r = ::WaitForSingleObject(m_hMutex.get(), INFINITE);
    m_bLocked = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    return m_bLocked;
}

void CStatusWindowLock::Unlock()
{
    if (m_hMutex && m_bLocked) {
        ::ReleaseMutex(m_hMutex.get());
        m_bLocked = false;
    }
}

HWND CStatusWindowLock::FindWindow() const
{
    winui::UniqueHandle hMap(::OpenFileMappingW(FILE_MAP_READ, FALSE, m_strMapName.c_str()));
    if (!hMap)
        return nullptr;
    CMappedView view(hMap.get(), FILE_MAP_READ);
    if (!view.get())
        return nullptr;
    std::uint32_t dwHandle = 0;
    std::memcpy(&dwHandle, view.get(), sizeof dwHandle);
    // Window handles are 32-bit values on 64-bit Windows too.
    HWND hWnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(dwHandle));
    // A window closed while its process is still ending stays in the block
    // until the process withdraws it: that is no open window to show.
    return ::IsWindow(hWnd) ? hWnd : nullptr;
}

bool CStatusWindowLock::Publish(HWND a_hWnd)
{
    Withdraw();
    winui::UniqueHandle hMap(
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockSize, m_strMapName.c_str()));
    if (!hMap)
        return false;
    {
        CMappedView view(hMap.get(), FILE_MAP_WRITE);
        if (!view.get())
            return false;
        const std::uint32_t dwHandle = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(a_hWnd));
        std::memcpy(view.get(), &dwHandle, sizeof dwHandle);
    }
    m_hMap = std::move(hMap);
    return true;
}

void CStatusWindowLock::Withdraw()
{
    m_hMap.reset();
}
