// The alert texts Mapwick has seen and not yet written, keyed by printer
// object, device and alert: a text waiting, an alert written and still
// present, a text held back (read from a table that changed while it was
// walked), no key for an alert not (or no longer) seen.
// Worker threads add and remove, the main thread composes; each operation
// holds the lock alone. Portable.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class CAlertCollector {
public:
    // (alert index << 24) | ((device index << 16) & 0xFFFFFF) | (object & 0xFFFF)
    static std::uint32_t Key(std::uint32_t a_nObject, std::int32_t a_nDevice, std::uint32_t a_nAlert);

    // Stores a_strText when the key is absent; a present key stays as it is.
    // A torn text (its row was caught half there) is held back until a
    // reading gives the alert's text whole, or the same text again: so a
    // torn reading neither writes a wrong line nor uses up the alert.
    void AddText(std::uint32_t a_nObject, std::int32_t a_nDevice, std::uint32_t a_nAlert, const std::string& a_strText,
                 bool a_bTorn = false);
    // The object's keys of that device; device 0: of every device.
    void Remove(std::uint32_t a_nObject, std::int32_t a_nDevice);
    void RemoveAll();
    // The waiting texts of the object's device joined by a space; each one
    // taken is emptied (its key stays).
    std::string Compose(std::uint32_t a_nObject, std::int32_t a_nDevice);

    std::size_t GetCount() const;

private:
    mutable std::mutex m_lock;
    enum class State { waiting, written, held };
    struct CEntry {
        std::string strText;
        State state = State::waiting;
    };
    std::map<std::uint32_t, CEntry> m_texts;
};

// The platform's alert severity code for a worst alert severity: 1 → 4
// (INFO), 3 → 16 (ERROR), 4 → 8 (WARNING), 255 → 16, others → 4.
std::int32_t AlertSeverityCode(std::int32_t a_nWorst);
// "INFO", "WARNING", "ERROR", "DISASTER" for 4, 8, 16, 32; "INFO" otherwise.
const char* AlertSeverityText(std::int32_t a_nCode);
