// SNMPv3 sessions: the user a session speaks as, and the blocking send that
// discovers the agent's engine, keeps its time and checks every answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OVsnmp.h"
#include "Usm.h"

namespace ovsnmp {

struct CUsmUser {
    std::string name;
    usm::Level level = usm::Level::NoAuthNoPriv;
    usm::Auth auth = usm::Auth::None;
    usm::Priv priv = usm::Priv::None;
    std::string authPass;
    std::string privPass;
    std::string contextName;
    bool bContextEngineId = false;  // else the agent's engine id
    std::vector<std::uint8_t> contextEngineId;
    OVsnmpV3Info info{};  // of the last send
};

// The user of an OVsnmpUsm; false with the library's error number for
// parameters that make none.
bool MakeUsmUser(const OVsnmpUsm& a_usm, CUsmUser& a_user, int& a_nError);

// The user's keys localised to an engine (cached for the process); false
// with the library's error number when the crypto fails.
bool UserKeysFor(const CUsmUser& a_user, const std::vector<std::uint8_t>& a_engineId, usm::CLocalKeys& a_keys);

OVsnmpSession* OpenV3Session(const OVsnmpUsm* a_usm, const char* a_peer, int a_nRetries, int a_nInterval,
                             int a_nLocalPort, int a_nRemotePort, OVsnmpCallback a_callback, void* a_data);
OVsnmpPdu* V3BlockingSend(OVsnmpSession* a_session, OVsnmpPdu* a_request);

// For tests: what the process knows of agents (engine ids, boots, time)
// and the keys localised to them are forgotten; an agent's engine id can be
// set to another (as if it had changed since it was learned).
void ForgetV3Agents();
void SetV3AgentEngineId(const char* a_peer, const std::vector<std::uint8_t>& a_engineId);

} // namespace ovsnmp
