/*
 * Stores alert texts under a packed key, each one waiting, written or held, with one lock per
 * call. Compose marks the texts it takes as written but keeps their keys, so a later AddText for
 * the same alert changes nothing until Remove drops them.
 */
#include "AlertCollector.h"

std::uint32_t CAlertCollector::Key(std::uint32_t a_nObject, std::int32_t a_nDevice, std::uint32_t a_nAlert)
{
    // The alert is in bits 24–31, the device in 16–23 and the object in 0–15; e.g. object 5,
    // device 2, alert 3 gives 0x03020005.
    return (a_nAlert << 24) | ((static_cast<std::uint32_t>(a_nDevice) << 16) & 0xFFFFFFu) | (a_nObject & 0xFFFFu);
}

void CAlertCollector::AddText(std::uint32_t a_nObject, std::int32_t a_nDevice, std::uint32_t a_nAlert,
                              const std::string& a_strText, bool a_bTorn)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const auto [it, bNew] =
        m_texts.emplace(Key(a_nObject, a_nDevice, a_nAlert), CEntry{a_strText, a_bTorn ? State::held : State::waiting});
    // Only a held entry is settled further; a new key, or a waiting or written one, stays as it
    // is.
    if (bNew || it->second.state != State::held)
        return;
    // A whole reading, or a torn one that repeats the held text, releases it; e.g. held "Paper ja"
    // followed by a torn "Paper jam" stays held, now with the newer text.
    if (!a_bTorn || it->second.strText == a_strText)
        it->second.state = State::waiting;
    it->second.strText = a_strText;
}

void CAlertCollector::Remove(std::uint32_t a_nObject, std::int32_t a_nDevice)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const std::uint32_t nDevice = static_cast<std::uint32_t>(a_nDevice) & 0xFFu;
    for (auto it = m_texts.begin(); it != m_texts.end();) {
        const bool bObject = (it->first & 0xFFFFu) == (a_nObject & 0xFFFFu);
        // The device is compared on bits 16–23 against the low 8 bits of a_nDevice.
        const bool bDevice = a_nDevice == 0 || ((it->first >> 16) & 0xFFu) == nDevice;
        it = bObject && bDevice ? m_texts.erase(it) : std::next(it);
    }
}

void CAlertCollector::RemoveAll()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_texts.clear();
}

std::string CAlertCollector::Compose(std::uint32_t a_nObject, std::int32_t a_nDevice)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const std::uint32_t nDevice = static_cast<std::uint32_t>(a_nDevice) & 0xFFu;
    std::string strMessage;
    // Map order puts lower alert indexes first in the joined message.
    for (auto& [nKey, entry] : m_texts) {
        if ((nKey & 0xFFFFu) != (a_nObject & 0xFFFFu) || ((nKey >> 16) & 0xFFu) != nDevice ||
            entry.state != State::waiting || entry.strText.empty())
            continue;
        strMessage += (strMessage.empty() ? "" : " ") + entry.strText;
        entry.strText.clear();
        entry.state = State::written;
    }
    return strMessage;
}

std::size_t CAlertCollector::GetCount() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_texts.size();
}

std::int32_t AlertSeverityCode(std::int32_t a_nWorst)
{
    switch (a_nWorst) {
    case 3:
    case 255: return 16;
    case 4: return 8;
    default: return 4;
    }
}

const char* AlertSeverityText(std::int32_t a_nCode)
{
    switch (a_nCode) {
    case 8: return "WARNING";
    case 16: return "ERROR";
    case 32: return "DISASTER";
    default: return "INFO";
    }
}
