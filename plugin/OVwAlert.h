// Mapwick's alert collector with its writers: a device's new alert texts
// joined into one message and written for every name of the printer,
// either as an event sent to the management station or, when no station
// address is known, as a line of the platform's event browser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AlertCollector.h"

class COVwAlert : public CAlertCollector {
public:
    // The device's waiting texts as one message, for each name (main thread).
    void WriteMessage(const std::vector<std::string>& a_names, std::int32_t a_nWorst, std::uint32_t a_nObject,
                      std::int32_t a_nDevice);
    // The platform's event browser line "name: text"; true without writing
    // when alerts are not to be written.
    static bool Write(std::int32_t a_nCode, const std::string& a_strName, const std::string& a_strText);
};

// The printer's names on the open map: its host name (or IP address) and
// its IPX address, from its first symbol.
void GetAlertNames(std::uint32_t a_nObject, std::vector<std::string>& a_names);
// The event to the management station (an SNMPv2 notification to the
// session address's trap port); true without sending when alerts are not to
// be written.
bool SendEventTrap(std::int32_t a_nCode, const std::string& a_strName, const std::string& a_strText);
