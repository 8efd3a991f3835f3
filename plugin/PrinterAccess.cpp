/*
 * Keeps the SNMP version each printer last answered with, by address, and converts it to and from
 * one line per printer; every method holds m_lock for its whole run.
 */
#include "PrinterAccess.h"

int CPrinterVersions::Get(const std::string& a_strAddress) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    const auto it = m_versions.find(a_strAddress);
    return it == m_versions.end() ? 0 : it->second;
}

void CPrinterVersions::Set(const std::string& a_strAddress, int a_nVersion)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_versions[a_strAddress] = a_nVersion;
}

void CPrinterVersions::Clear()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_versions.clear();
}

bool CPrinterVersions::IsEmpty() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_versions.empty();
}

std::string CPrinterVersions::Text() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::string text;
    for (const auto& [address, nVersion] : m_versions)
        text += address + " " + std::to_string(nVersion) + "\n";
    return text;
}

void CPrinterVersions::Read(std::string_view a_text)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Clears first, so empty text leaves no versions.
    m_versions.clear();
    while (!a_text.empty()) {
        const std::size_t nEnd = a_text.find('\n');
        std::string_view line = a_text.substr(0, nEnd);
        a_text = nEnd == std::string_view::npos ? std::string_view{} : a_text.substr(nEnd + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t nSpace = line.find(' ');
        if (nSpace == 0 || nSpace == std::string_view::npos || line.size() != nSpace + 2)
            continue;
        const char version = line.back();
        if (version == '1' || version == '3')
            m_versions[std::string(line.substr(0, nSpace))] = version - '0';
    }
}
