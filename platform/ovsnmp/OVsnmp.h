/* The platform SNMP library (ovsnmp): sessions, PDUs and a blocking
 * request/response exchange with an agent over UDP: SNMPv1 with a
 * community, or SNMPv3 with the user-based security model.
 *
 * This is our own library with the calls the programs make of the
 * management platform's SNMP interface; the structure layouts are ours.
 * Everything here is plain C so that the Windows build can export it from
 * ovsnmp.dll; natively it is a static library.
 *
 * Ownership: every session, PDU and variable is allocated by the library
 * and released by it (OVsnmpClose, OVsnmpFreePdu); callers read the fields
 * of a response directly and never free its parts themselves.
 */
#ifndef LUMET_OVSNMP_H
#define LUMET_OVSNMP_H

#include <stdint.h>

#if defined(_WIN32) && defined(OVSNMP_DLL)
#  if defined(OVSNMP_BUILDING)
#    define OVSNMP_API __declspec(dllexport)
#  else
#    define OVSNMP_API __declspec(dllimport)
#  endif
#else
#  define OVSNMP_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* PDU commands (the ASN.1 context tags of the PDU). */
#define OVSNMP_GET_REQ 0xA0
#define OVSNMP_GETNEXT_REQ 0xA1
#define OVSNMP_GET_RSP 0xA2
#define OVSNMP_SET_REQ 0xA3
#define OVSNMP_TRAP 0xA4          /* SNMPv1 trap */
#define OVSNMP_GETBULK_REQ 0xA5
#define OVSNMP_INFORM_REQ 0xA6
#define OVSNMP_V2_TRAP 0xA7       /* SNMPv2 trap */
#define OVSNMP_REPORT 0xA8

/* Variable types (the ASN.1 tag of the value). */
#define OVSNMP_INTEGER 0x02
#define OVSNMP_BIT_STRING 0x03
#define OVSNMP_OCTET_STRING 0x04
#define OVSNMP_NULL 0x05
#define OVSNMP_OBJECT_ID 0x06
#define OVSNMP_IPADDRESS 0x40
#define OVSNMP_COUNTER 0x41
#define OVSNMP_GAUGE 0x42         /* also Unsigned32 */
#define OVSNMP_TIMETICKS 0x43
#define OVSNMP_OPAQUE 0x44
#define OVSNMP_COUNTER64 0x46
#define OVSNMP_NOSUCHOBJECT 0x80  /* SNMPv2 exception values: no value */
#define OVSNMP_NOSUCHINSTANCE 0x81
#define OVSNMP_ENDOFMIBVIEW 0x82

/* SNMP error statuses of a response. */
#define OVSNMP_ERR_STATUS_NOERROR 0
#define OVSNMP_ERR_STATUS_TOOBIG 1
#define OVSNMP_ERR_STATUS_NOSUCHNAME 2
#define OVSNMP_ERR_STATUS_BADVALUE 3
#define OVSNMP_ERR_STATUS_READONLY 4
#define OVSNMP_ERR_STATUS_GENERR 5

/* Library error numbers (OVsnmpErrno). */
#define OVSNMP_ERR_NONE 0
#define OVSNMP_ERR_BAD_ARGUMENT 1  /* null or out-of-range argument */
#define OVSNMP_ERR_BAD_ADDRESS 2   /* peer is not an IPv4 address this library reaches */
#define OVSNMP_ERR_SOCKET 3        /* socket could not be created or bound */
#define OVSNMP_ERR_SEND 4          /* datagram could not be sent */
#define OVSNMP_ERR_TIMEOUT 5       /* no matching response after all retries */
#define OVSNMP_ERR_NO_MEMORY 6
#define OVSNMP_ERR_ENCODE 7        /* request cannot be encoded (too big, bad identifier) */
#define OVSNMP_ERR_BAD_PDU 8       /* command not allowed here */
#define OVSNMP_ERR_CANCELLED 9     /* the request's cancel was set (OVsnmpCancelRequests) */
/* SNMPv3: what the agent reported, or why the exchange could not be made. */
#define OVSNMP_ERR_UNSUPPORTED_SEC_LEVEL 10  /* report: usmStatsUnsupportedSecLevels */
#define OVSNMP_ERR_NOT_IN_TIME_WINDOW 11     /* report: usmStatsNotInTimeWindows, after one resynchronisation */
#define OVSNMP_ERR_UNKNOWN_USER 12           /* report: usmStatsUnknownUserNames */
#define OVSNMP_ERR_UNKNOWN_ENGINE_ID 13      /* report: usmStatsUnknownEngineIDs, after one rediscovery */
#define OVSNMP_ERR_WRONG_DIGEST 14           /* report: usmStatsWrongDigests (wrong authentication pass phrase) */
#define OVSNMP_ERR_DECRYPTION 15             /* report: usmStatsDecryptionErrors (wrong privacy pass phrase) */
#define OVSNMP_ERR_UNKNOWN_CONTEXT 16        /* report: snmpUnknownContexts or snmpUnavailableContexts */
#define OVSNMP_ERR_REPORT 17                 /* another report */
#define OVSNMP_ERR_UNSUPPORTED_PROTOCOL 18   /* DES, or a protocol the system's crypto does not offer */
#define OVSNMP_ERR_CRYPTO 19                 /* the system's crypto failed */
#define OVSNMP_ERR_DISCOVERY 20              /* the agent's answer to discovery gave no engine id */

/* Limits. */
#define OVSNMP_MAX_SUBIDS 256      /* longest object identifier accepted */
#define OVSNMP_MAX_MESSAGE 65507   /* largest UDP payload */

/* Ports: "use the library's choice" (the agent port is 161 unless the
 * environment says otherwise, the local port is any free one). */
#define OVSNMP_DEFAULT_PORT 0xFFFF
/* Retries: "use the library's default". */
#define OVSNMP_DEFAULT_RETRIES (-1)

/* Session flags word. Both default to on after OVsnmpOpen. */
/* Datagrams that answer no outstanding request are handed to the session's
 * callback (reason OVSNMP_REASON_STRAY); when clear they are dropped. */
#define OVSNMP_SF_DELIVER_STRAYS 0x0004
/* The session's socket is kept from child processes the caller starts. */
#define OVSNMP_SF_NO_INHERIT 0x0008

/* Callback reasons. */
#define OVSNMP_REASON_STRAY 0x01        /* a datagram that answers nothing */
#define OVSNMP_REASON_CLOSE 0x10        /* the session must be closed */
#define OVSNMP_REASON_DROPPED 0x20      /* an event session dropped notifications (no PDU) */
#define OVSNMP_REASON_INFORM OVSNMP_INFORM_REQ
#define OVSNMP_REASON_TRAP OVSNMP_V2_TRAP

typedef struct OVsnmpCounter64 {
    uint32_t high;
    uint32_t low;
} OVsnmpCounter64;

/* Where a variable's value is; which member is meant follows the type.
 * Null for NULL and the exception values, and in a received PDU for a value
 * whose contents did not decode as its type (the variable is kept, without
 * a value, so that the rest of the message stands). */
typedef union OVsnmpVal {
    int32_t* integer;               /* INTEGER */
    uint32_t* unsigned32;           /* Counter, Gauge, TimeTicks */
    uint8_t* string;                /* OCTET STRING, BIT STRING, IpAddress, Opaque, other types */
    uint32_t* objid;                /* OBJECT IDENTIFIER */
    OVsnmpCounter64* counter64;     /* Counter64 */
} OVsnmpVal;

typedef struct OVsnmpVarBind {
    struct OVsnmpVarBind* next_variable;
    uint32_t* oid;                  /* sub-identifiers */
    uint32_t oid_length;            /* their count (at most OVSNMP_MAX_SUBIDS) */
    uint8_t type;                   /* OVSNMP_INTEGER ... */
    OVsnmpVal val;
    uint32_t val_len;               /* bytes; for OBJECT IDENTIFIER the sub-identifier count */
} OVsnmpVarBind;

typedef struct OVsnmpPdu {
    int32_t version;                /* 0 SNMPv1, 1 SNMPv2c, 3 SNMPv3 */
    uint8_t command;                /* OVSNMP_GET_REQ ... */
    int32_t request_id;
    int32_t error_status;           /* in a get-bulk: non-repeaters */
    int32_t error_index;            /* in a get-bulk: max-repetitions */
    OVsnmpVarBind* variables;
    /* SNMPv1 trap fields; for a PDU being sent as OVSNMP_V2_TRAP the
     * enterprise is the trap's identifier (snmpTrapOID). The PDU owns the
     * enterprise array: set it with OVsnmpSetEnterprise. */
    uint32_t* enterprise;
    uint32_t enterprise_length;
    uint8_t agent_addr[4];
    int32_t generic_type;
    int32_t specific_type;
    uint32_t time_stamp;
    /* A received PDU: its community and the sender's address and port. */
    uint8_t* community;
    uint32_t community_len;
    uint8_t source_addr[4];
    uint16_t source_port;
    /* A sender reached over IPX (source_addr 0.0.0.0): its network and node. */
    uint8_t source_ipx_network[4];
    uint8_t source_ipx_node[6];
    uint8_t source_is_ipx;
    /* The library's own: in a response, a copy of the request it answers,
     * from which OVsnmpFixPdu builds the request to send again. */
    struct OVsnmpPdu* answered_request;
} OVsnmpPdu;

struct OVsnmpSessionData;
typedef struct OVsnmpSession OVsnmpSession;

typedef void (*OVsnmpCallback)(int reason, OVsnmpSession* session, OVsnmpPdu* pdu,
                               void* data);

struct OVsnmpSession {
    uint16_t session_flags;         /* OVSNMP_SF_... */
    struct OVsnmpSessionData* data; /* the library's own */
};

/* Opens a session to one agent. peer: dotted IPv4 address, optionally
 * followed by ":port". retries: OVSNMP_DEFAULT_RETRIES or a count.
 * interval: time-out of one try in tenths of a second (0 or below: the
 * library's default). Ports: OVSNMP_DEFAULT_PORT or a number.
 * Null on failure (OVsnmpErrno tells why).
 *
 * Environment, read at every open: LUMET_SNMP_PORT (the default agent
 * port, 161), LUMET_SNMP_TIMEOUT_MS (time-out of one try; overrides the
 * interval), LUMET_SNMP_RETRIES (the default retries, 2). */
OVSNMP_API OVsnmpSession* OVsnmpOpen(const char* community, const char* peer, int retries,
                                     int interval, int local_port, int remote_port,
                                     OVsnmpCallback callback, void* callback_data);
/* SNMPv3 with the user-based security model. */
#define OVSNMP_SEC_NOAUTH 1      /* noAuthNoPriv */
#define OVSNMP_SEC_AUTH 2        /* authNoPriv */
#define OVSNMP_SEC_PRIV 3        /* authPriv */
#define OVSNMP_AUTH_NONE 0
#define OVSNMP_AUTH_MD5 1        /* HMAC-MD5-96 */
#define OVSNMP_AUTH_SHA1 2       /* HMAC-SHA-96 */
#define OVSNMP_AUTH_SHA224 3     /* HMAC-SHA-2: 128 bits of SHA-224 ... */
#define OVSNMP_AUTH_SHA256 4     /* 192 bits of SHA-256 */
#define OVSNMP_AUTH_SHA384 5     /* 256 bits of SHA-384 */
#define OVSNMP_AUTH_SHA512 6     /* 384 bits of SHA-512 */
#define OVSNMP_PRIV_NONE 0
#define OVSNMP_PRIV_DES 1        /* refused: obsolete, and not in the system's crypto */
#define OVSNMP_PRIV_AES128 2     /* AES-128 in CFB mode */

typedef struct OVsnmpUsm {
    const char* user;                     /* at most 32 octets */
    int security_level;                   /* OVSNMP_SEC_... */
    int auth_protocol;                    /* OVSNMP_AUTH_..., for authNoPriv and authPriv */
    const char* auth_passphrase;          /* at least 8 octets */
    int priv_protocol;                    /* OVSNMP_PRIV_..., for authPriv */
    const char* priv_passphrase;          /* at least 8 octets */
    const char* context_name;             /* null: the default context */
    const uint8_t* context_engine_id;     /* null: the agent's own engine */
    uint32_t context_engine_id_len;       /* 0 to 32 */
} OVsnmpUsm;

/* Opens an SNMPv3 session to one agent, otherwise as OVsnmpOpen. The
 * parameters are copied. The agent's engine id, boots and time are learned
 * by the first request to it and kept for the process (as are the keys
 * localised to it); a report that the time is outside the agent's window
 * resynchronises once, one that the engine id is unknown rediscovers once.
 * Null on failure: OVSNMP_ERR_BAD_ARGUMENT for parameters that do not make
 * a user (a pass phrase shorter than 8 octets, a level without its
 * protocol), OVSNMP_ERR_UNSUPPORTED_PROTOCOL for DES or a protocol the
 * system's crypto lacks. */
OVSNMP_API OVsnmpSession* OVsnmpOpenV3(const OVsnmpUsm* usm, const char* peer, int retries, int interval,
                                       int local_port, int remote_port, OVsnmpCallback callback,
                                       void* callback_data);

/* What the last blocking send of an SNMPv3 session did, for its trace. */
typedef struct OVsnmpV3Info {
    int discovered;                 /* the agent's engine id was learned by it */
    int resynchronised;             /* its time was taken again from a report */
    int rediscovered;               /* its engine id was learned again */
    uint32_t dropped;               /* answers dropped: MAC, user, engine or time window wrong */
    uint8_t engine_id[32];          /* the agent's engine id as known now */
    uint32_t engine_id_len;
    uint32_t engine_boots;
    uint32_t engine_time;
} OVsnmpV3Info;
/* 0 and the information; -1 for a session that is no SNMPv3 session. */
OVSNMP_API int OVsnmpGetV3Info(OVsnmpSession* session, OVsnmpV3Info* info);

/* A short English text for a library error number ("unknown user name
 * (usmStatsUnknownUserNames)"); never null. */
OVSNMP_API const char* OVsnmpErrorText(int error);

/* Closes and frees a session; null is allowed. Returns 0. */
OVSNMP_API int OVsnmpClose(OVsnmpSession* session);

/* A new empty PDU of one of OVSNMP_GET_REQ, OVSNMP_GETNEXT_REQ,
 * OVSNMP_SET_REQ, OVSNMP_V2_TRAP; null otherwise. */
OVSNMP_API OVsnmpPdu* OVsnmpCreatePdu(int command);
/* Frees a PDU with everything it holds; null is allowed. */
OVSNMP_API void OVsnmpFreePdu(OVsnmpPdu* pdu);
/* Appends a variable with a NULL value. Non-zero on success. */
OVSNMP_API int OVsnmpAddNullVarBind(OVsnmpPdu* pdu, const uint32_t* oid, uint32_t oid_length);
/* Appends a typed variable. value: a 32-bit integer for INTEGER, Counter,
 * Gauge and TimeTicks (length 4); an OVsnmpCounter64 (length 8) or a 32-bit
 * number (length 4) for Counter64; sub-identifiers for OBJECT IDENTIFIER
 * (length = their count); bytes otherwise; null for NULL. Non-zero on
 * success. */
OVSNMP_API int OVsnmpAddTypedVarBind(OVsnmpPdu* pdu, const uint32_t* oid, uint32_t oid_length,
                                     int type, const void* value, uint32_t value_length);

/* Sets the PDU's enterprise identifier (a copy). Non-zero on success. */
OVSNMP_API int OVsnmpSetEnterprise(OVsnmpPdu* pdu, const uint32_t* oid, uint32_t oid_length);

/* Sends a request and waits for the agent's response (time-out and
 * retries of the session). Returns the response, which the caller frees,
 * or null (OVsnmpErrno tells why). The request stays the caller's.
 * An OVSNMP_V2_TRAP is sent once without waiting: the result is null and
 * OVsnmpErrno 0 when it was sent. */
OVSNMP_API OVsnmpPdu* OVsnmpBlockingSend(OVsnmpSession* session, OVsnmpPdu* request);

/* Client sessions on the default local port share one socket and one
 * thread of the library's, which carry any number of requests waiting at
 * once, from any number of threads: each blocking send waits only for its
 * own answer. A session opened on a port of its own has its own socket. */

/* A cancel: a request sent on a session given a cancel ends as soon as the
 * cancel is set, with OVSNMP_ERR_CANCELLED; so does every one that starts
 * after. For a thread that must stop many requests waiting in other
 * threads at once. Free it after the sessions that use it are closed. */
typedef struct OVsnmpCancel OVsnmpCancel;
OVSNMP_API OVsnmpCancel* OVsnmpCreateCancel(void);
OVSNMP_API void OVsnmpCancelRequests(OVsnmpCancel* cancel);
OVSNMP_API void OVsnmpFreeCancel(OVsnmpCancel* cancel);
/* Non-zero once the cancel is set. */
OVSNMP_API int OVsnmpIsCancelled(const OVsnmpCancel* cancel);
/* Gives a client session a cancel (null: none). -1 for no session. */
OVSNMP_API int OVsnmpSetCancel(OVsnmpSession* session, OVsnmpCancel* cancel);

/* What the shared socket carried since the process started. */
typedef struct OVsnmpEngineCounts {
    uint64_t sent;          /* datagrams, retries included */
    uint64_t retries;
    uint64_t answered;
    uint64_t timed_out;
    uint64_t cancelled;
    uint64_t dropped;       /* answered nothing waiting, or no SNMP message */
    uint64_t waiting;       /* requests waiting now */
    uint64_t most_waiting;  /* the most requests waiting at once */
} OVsnmpEngineCounts;
/* 0 and the counts; -1 when the library has no shared socket. */
OVSNMP_API int OVsnmpGetEngineCounts(OVsnmpEngineCounts* counts);

/* From an error response, the request it answers again without the
 * variable the error index names, ready to be sent again with the given
 * command. Nothing is taken from the response but the index: identifiers
 * and values are those of the request, so each repetition is one variable
 * shorter whatever the agent answered. On success the response is consumed
 * (the result replaces it); on failure (no error, index 0 or beyond the
 * request's variables, a response that answers no request of this library)
 * null is returned and the response is still the caller's. Dropping the
 * only variable gives a request without variables, which an agent answers
 * without error. */
OVSNMP_API OVsnmpPdu* OVsnmpFixPdu(OVsnmpPdu* response, int command);

/* Opens an event session: notifications received on the platform's
 * notification port (LUMET_TRAP_LISTEN, "a.b.c.d:port" or a port; else
 * 0.0.0.0:162) whose identity is the filter (".1.3.6...": snmpTrapOID of a
 * v2c notification, enterprise.0.specific of a v1 trap) are delivered to the
 * callback on the calling thread, through its message loop: reason
 * OVSNMP_REASON_TRAP (or OVSNMP_REASON_INFORM), the session, the
 * notification (the callback frees it with OVsnmpFreePdu) and the data.
 * The notification carries its identity in enterprise, its time stamp, its
 * sender in source_addr and source_port, its community, and its own
 * variables (not sysUpTime.0 and snmpTrapOID.0). Reason OVSNMP_REASON_CLOSE
 * (no PDU) when the session can receive no more. host: null (this
 * machine). Null on failure: OVSNMP_ERR_SOCKET when the port cannot be
 * had, OVSNMP_ERR_BAD_ARGUMENT for no callback or a filter that is no
 * identifier. Windows only. Closed with OVsnmpClose on the opening thread. */
OVSNMP_API OVsnmpSession* OVsnmpWEventOpen(const char* host, const char* app_name, OVsnmpCallback callback,
                                           void* callback_data, const char* filter);

/* An event session keeps only notifications whose community is these exact
 * bytes (null or empty: any community), so that a flood of others never
 * takes the room of the ones wanted. -1 (OVSNMP_ERR_BAD_ARGUMENT) when the
 * session is no event session. */
OVSNMP_API int OVsnmpEventSetCommunity(OVsnmpSession* session, const char* community);

/* An event session also keeps SNMPv3 notifications from this user, at its
 * level or above, that authenticate (keys localised to the sending engine,
 * cached) and are not older than what that engine sent before; they carry
 * version 3 and no community. Null usm: none are kept (the default). With
 * v3_only non-zero, SNMPv1 and SNMPv2c notifications are dropped. -1 for
 * no event session or a usm that makes no user (OVsnmpErrno tells). */
OVSNMP_API int OVsnmpEventSetUsm(OVsnmpSession* session, const OVsnmpUsm* usm, int v3_only);

/* Notifications an event session dropped, by reason. The session counts
 * them and, once a burst of drops is over (or every ten seconds while it
 * lasts), calls the callback with OVSNMP_REASON_DROPPED and no PDU;
 * OVsnmpEventDropped then gives the counts reported since its last call. */
typedef struct OVsnmpEventDrops {
    uint64_t malformed;   /* not one SNMP message */
    uint64_t filtered;    /* not a notification of the filter */
    uint64_t community;   /* another community */
    uint64_t oversized;   /* more variables than a notification may carry (64) */
    uint64_t overflow;    /* the queue full (1000 notifications or 4 MiB) */
    uint64_t unauthentic; /* SNMPv3 that does not authenticate for the session's user */
} OVsnmpEventDrops;
OVSNMP_API int OVsnmpEventDropped(OVsnmpSession* session, OVsnmpEventDrops* drops);

/* The calling thread's error number of the last failed call. */
OVSNMP_API int* OVsnmpErrnoLocation(void);
#define OVsnmpErrno (*OVsnmpErrnoLocation())

#ifdef __cplusplus
}
#endif

#endif
