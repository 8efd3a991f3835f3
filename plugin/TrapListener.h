// Mapwick's reception of the printers' alert notifications: a listener on
// the platform's event session (one current listener per process), the
// plug-in's listener that finds the sending printer on the open map, and a
// short-lived thread per accepted notification that turns its alerts into
// texts for the alert collector.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

#include "SnmpSecurity.h"
#include <utility>

#include "MapwickContext.h"
#include "OVsnmp.h"
#include "PrinterAlert.h"
#include "ThreadModaless.h"

class CMibRequest;

class CTrapListener {
public:
    CTrapListener();
    virtual ~CTrapListener();
    CTrapListener(const CTrapListener&) = delete;
    CTrapListener& operator=(const CTrapListener&) = delete;

    virtual void OnReceive(CMibRequest& a_notification);

    BOOL Open();
    BOOL Close();
    // Also the community the open session keeps: others are dropped
    // there, before they take any room.
    void SetCommunity(const std::string& a_strCommunity);
    std::string GetCommunity() const { return m_strCommunity; }
    // SNMPv3 notifications of the profile's user are kept (authenticated by
    // the SNMP library); with bV3TrapsOnly the community ones are not.
    void SetSecurity(const CSnmpSecurity& a_security);
    bool IsV3Only() const { return m_bV3Only; }

    static CTrapListener* Current();

protected:
    friend void OnTrapCallback(int, OVsnmpSession*, OVsnmpPdu*, void*);
    OVsnmpSession* m_pSession = nullptr;
    std::string m_strCommunity;
    CSnmpSecurity m_security;
    bool m_bSecuritySet = false;  // handed to an open session
    bool m_bV3Only = false;
};

class CTrapPlugIn : public CTrapListener {
public:
    explicit CTrapPlugIn(const CMapwickContext& a_context) : m_context(a_context) {}
    void OnReceive(CMibRequest& a_notification) override;

private:
    const CMapwickContext& m_context;
};

// The event session's callback (on the main thread), and what it does.
void TrapCallback(int a_nReason, OVsnmpSession* a_pSession, OVsnmpPdu* a_pPdu, void* a_pData);
void OnTrapCallback(int a_nReason, OVsnmpSession* a_pSession, OVsnmpPdu* a_pPdu, void* a_pData);

class CThreadLoadTrap : public CThreadModaless {
public:
    // The alerts of a_nObject's notification, for the map opened as a_nMapId.
    CThreadLoadTrap(const CMapwickContext& a_context, std::uint32_t a_nObject, std::int32_t a_nMapId)
        : m_context(a_context), m_nObject(a_nObject), m_nMapId(a_nMapId)
    {
    }
    void SetTrap(CMibRequest& a_notification);
    BOOL InitInstance() override;

private:
    const CMapwickContext& m_context;
    const std::uint32_t m_nObject;
    const std::int32_t m_nMapId;

    void loadSupplementData(CPrinterAlert& a_alert);

    std::map<std::pair<std::int32_t, std::uint32_t>, CPrinterAlert> m_alerts;
    std::string m_strAddress;
};
