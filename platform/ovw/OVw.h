/* The map platform's client library (ovw.dll): a plug-in joins the
 * platform's map session, reads the open map's submaps, symbols and object
 * fields, changes symbols, writes event lines, and receives the session's
 * events and its registered actions.
 *
 * This is our own library with the calls a plug-in makes of the map
 * platform; the record layouts are ours. It talks to the platform process
 * (ovw.exe) over its named pipe (LUMET_OVW_PIPE names it; the platform sets
 * it, and LUMET_OVW_APP, in the environment of the application it starts).
 *
 * Threads: the thread that calls _OVwInit joins the session. Events and
 * actions are delivered on that thread only, from its message loop (a
 * message-only window of the library receives them), never on another
 * thread; a callback may make any call of the library. Calls may be made
 * from any thread; they take turns.
 *
 * Results: integer calls return 0 on success and -1 on failure; calls that
 * hand out records return null on failure. After a failure OVwError() gives
 * the code and OVwErrorMsg(code) its text.
 *
 * Ownership: every record, list and value the library hands out belongs to
 * the caller, who gives it back with the matching free call, once: a list
 * is freed whole (its records with it). Records passed to a callback belong
 * to the library and are freed by it when the callback returns. The library
 * checks what it is given back: a pointer it did not hand out (or handed
 * out and got back already) is counted and left alone.
 */
#ifndef LUMET_OVW_H
#define LUMET_OVW_H

#if defined(_WIN32) && defined(OVW_DLL)
#  if defined(OVW_BUILDING)
#    define OVW_API __declspec(dllexport)
#  else
#    define OVW_API __declspec(dllimport)
#  endif
#else
#  define OVW_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int OVwObjectId;
typedef unsigned int OVwSymbolId;
typedef unsigned int OVwSubmapId;
typedef unsigned int OVwFieldId;

/* Map access modes. */
#define OVW_MAP_READ_ONLY 1
#define OVW_MAP_READ_WRITE 2

/* Status sources of a symbol. */
#define OVW_STATUS_OBJECT 1    /* the symbol shows its object's status */
#define OVW_STATUS_SYMBOL 3    /* the symbol has a status of its own */

/* Symbol statuses. */
#define OVW_STATUS_UNKNOWN 1
#define OVW_STATUS_NORMAL 2
#define OVW_STATUS_WARNING 3
#define OVW_STATUS_CRITICAL 4

/* Symbol behaviours (what a double click does). */
#define OVW_BEHAVIOR_EXPLODABLE 1
#define OVW_BEHAVIOR_EXECUTABLE 2

/* Field types. */
#define OVW_FIELD_BOOLEAN 2
#define OVW_FIELD_TEXT 3     /* a text, or with is_list a list of texts */
#define OVW_FIELD_ENUM 4

/* Events. */
#define OVW_EVENT_SESSION_END 1
#define OVW_EVENT_MAP_OPEN 3
#define OVW_EVENT_SUBMAPS_CHANGED 32   /* change list: OVwSubmapChangeList */
#define OVW_EVENT_SYMBOLS_CHANGED 33   /* change list: OVwSymbolChangeList */

/* Qualifiers and change masks of the change events. */
#define OVW_QUALIFIER_ADDED 2
#define OVW_QUALIFIER_CHANGED 3
#define OVW_QUALIFIER_OWN_CHANGE 5      /* the receiving session made the change */
#define OVW_MASK_SUBMAP_ADDED 0x40
#define OVW_MASK_SUBMAP_FLAGS 0x80
#define OVW_MASK_SYMBOL_APPS 0x200
#define OVW_MASK_SYMBOL_BEHAVIOR 0x400
#define OVW_MASK_SYMBOL_TYPE 0x800
#define OVW_MASK_SYMBOL_ADDED 0x1000

/* Submap flags. */
#define OVW_SUBMAP_NO_AUTO_SEARCH 0x100

/* Error codes (OVwError). 1 to 7 are the platform's refusals. */
#define OVW_ERR_NONE 0
#define OVW_ERR_BAD_REQUEST 1
#define OVW_ERR_NO_MAP 2
#define OVW_ERR_READ_ONLY 3
#define OVW_ERR_NO_RECORD 4
#define OVW_ERR_STORE 5
#define OVW_ERR_EXISTS 6
#define OVW_ERR_INJECTED 7
#define OVW_ERR_NOT_JOINED 100      /* no session: _OVwInit first */
#define OVW_ERR_NO_PLATFORM 101     /* the platform is not running, or went away */
#define OVW_ERR_BAD_ARGUMENT 102
#define OVW_ERR_JOINED 103          /* _OVwInit a second time */

typedef struct OVwMapInfo {
    char* map_name;
    int permissions;          /* OVW_MAP_READ_ONLY or OVW_MAP_READ_WRITE */
    unsigned int map_stamp;   /* differs between two maps made under one name */
} OVwMapInfo;

typedef struct OVwSubmapInfo {
    OVwSubmapId submap_id;
    unsigned int flags;
} OVwSubmapInfo;

typedef struct OVwSubmapList {
    int count;
    OVwSubmapInfo* submaps;
} OVwSubmapList;

typedef struct OVwAppList {
    int count;
    char** names;
} OVwAppList;

typedef struct OVwSymbolInfo {
    OVwSymbolId symbol_id;
    OVwSubmapId submap_id;
    OVwObjectId object_id;
    char* label;
    int status_source;        /* OVW_STATUS_OBJECT, OVW_STATUS_SYMBOL, or another (compound) */
    int status;
    char* symbol_type;
    OVwAppList apps;          /* the applications the symbol carries */
} OVwSymbolInfo;

typedef struct OVwSymbolList {
    int count;
    OVwSymbolInfo* symbols;
} OVwSymbolList;

typedef struct OVwObjectIdList {
    int count;
    OVwObjectId* object_ids;
} OVwObjectIdList;

typedef struct OVwFieldValue {
    int is_list;
    int type;                 /* OVW_FIELD_... */
    int int_value;            /* boolean (0/1) and enumeration */
    char* text_value;         /* a text field */
    int text_count;           /* a list of texts */
    char** texts;
} OVwFieldValue;

typedef struct OVwSubmapChange {
    OVwSubmapInfo submap;
    unsigned int mask;
} OVwSubmapChange;

typedef struct OVwSubmapChangeList {
    int count;
    OVwSubmapChange* entries;
} OVwSubmapChangeList;

typedef struct OVwSymbolChange {
    OVwSymbolInfo symbol;
    unsigned int mask;
} OVwSymbolChange;

typedef struct OVwSymbolChangeList {
    int count;
    OVwSymbolChange* entries;
} OVwSymbolChangeList;

/* An event handler: map is the open map (session end: the last one, or a
 * record with an empty name); change_list is an OVwSubmapChangeList or
 * OVwSymbolChangeList for the change events, null otherwise. */
typedef void (*OVwCallbackProc)(void* user_data, int event, OVwMapInfo* map, void* change_list, int qualifier);

/* An action handler: the action's name, the application's, the selected
 * objects, two values kept for compatibility (0 and null), the open map. */
typedef void (*OVwActionCallbackProc)(void* user_data, const char* action, const char* app_name,
                                      OVwObjectIdList* selections, int argc, char** argv, OVwMapInfo* map);

/* The session. */
OVW_API int _OVwInit(int version);
OVW_API int OVwDbInit(void);
OVW_API int OVwDbDone(void);
OVW_API int OVwDone(void);
OVW_API const char* OVwGetAppName(void);      /* the library's text; null without a session */
OVW_API const char* OVwSessionId(void);       /* "STATION:ovw"; null without a session */
OVW_API int OVwError(void);
OVW_API const char* OVwErrorMsg(int error);
OVW_API int OVwAddCallback(int event, int reserved, OVwCallbackProc proc, void* user_data);
OVW_API int OVwAddActionCallback(const char* action, OVwActionCallbackProc proc, void* user_data);

/* The open map. */
OVW_API OVwMapInfo* OVwGetMapInfo(void);
OVW_API void OVwFreeMapInfo(OVwMapInfo* map);
OVW_API int OVwBeginMapSync(OVwMapInfo* map);
OVW_API int OVwEndMapSync(OVwMapInfo* map);
OVW_API OVwSubmapList* OVwListSubmaps(OVwMapInfo* map, int reserved1, int reserved2, int reserved3);
OVW_API OVwSubmapInfo* OVwGetSubmapInfo(OVwMapInfo* map, OVwSubmapId submap);
OVW_API void OVwFreeSubmapList(OVwSubmapList* list);
OVW_API void OVwFreeSubmapInfo(OVwSubmapInfo* submap);
/* include: kept for compatibility (7); app_name: only symbols carrying it, or all with null. */
OVW_API OVwSymbolList* OVwListSymbols(OVwMapInfo* map, OVwSubmapId submap, int include, const char* app_name);
/* A page of that list (an addition of this platform): at most most (1 to
 * 8192) symbols with ids above after, in id order; left gets how many more
 * follow them. A big submap is read a page at a time, each call short. */
OVW_API OVwSymbolList* OVwListSymbolsAfter(OVwMapInfo* map, OVwSubmapId submap, const char* app_name,
                                           OVwSymbolId after, int most, int* left);
/* The symbols of several objects in one call (an addition of this
 * platform): lists gets one list for each object, in order, each freed with
 * OVwFreeSymbolList (an object without symbols gets an empty list). At most
 * 4096 objects a call. 0, or -1 with the error set and nothing handed out. */
OVW_API int OVwGetSymbolsByObjects(OVwMapInfo* map, const OVwObjectId* objects, int object_count,
                                   OVwSymbolList** lists);
OVW_API OVwSymbolList* OVwGetSymbolsByObject(OVwMapInfo* map, OVwObjectId object);
OVW_API OVwSymbolInfo* OVwGetSymbolInfo(OVwMapInfo* map, OVwSymbolId symbol);
OVW_API void OVwFreeSymbolList(OVwSymbolList* list);
OVW_API void OVwFreeSymbolInfo(OVwSymbolInfo* symbol);

/* The object database. */
OVW_API OVwObjectId OVwDbHostnameToObjectId(const char* host_name);
OVW_API OVwFieldId OVwDbFieldNameToFieldId(const char* field_name);
OVW_API OVwFieldValue* OVwDbGetFieldValue(OVwObjectId object, OVwFieldId field);
OVW_API void OVwDbFreeFieldValue(OVwFieldValue* value);
/* Several fields of several objects in one call (an addition of this
 * platform: one request instead of one per value). values gets
 * object_count * field_count entries, object by object, each a value to free
 * with OVwDbFreeFieldValue, or NULL where the object has no such field. At
 * most 8192 values a call. 0, or -1 with the error set and nothing handed out. */
OVW_API int OVwDbGetFieldValues(const OVwObjectId* objects, int object_count, const OVwFieldId* fields,
                                int field_count, OVwFieldValue** values);

/* Symbol changes (the map must be open read-write). */
OVW_API int OVwSetSymbolApp(OVwMapInfo* map, OVwSymbolId symbol);
OVW_API int OVwClearSymbolApp(OVwMapInfo* map, OVwSymbolId symbol);
OVW_API int OVwSetSymbolBehavior(OVwMapInfo* map, OVwSymbolId symbol, int behavior, const char* app_name,
                                 const char* action, OVwObjectIdList* targets);
OVW_API int OVwSetSymbolType(OVwMapInfo* map, OVwSymbolId symbol, const char* type_name, int reserved);
OVW_API int OVwSetStatusOnObject(OVwMapInfo* map, OVwObjectId object, int status);
OVW_API int OVwSetStatusOnSymbol(OVwMapInfo* map, OVwSymbolId symbol, int status);

/* The event browser. */
OVW_API int OVwAlertMsg(int severity, const char* text);

/* For tests: records handed out and not yet given back, and pointers given
 * back that were not (or no longer) handed out. */
OVW_API void OVwTestRecordCounts(int* live, int* bad_frees);

#ifdef __cplusplus
}
#endif

#endif
