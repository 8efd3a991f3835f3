// Mapwick's view of the platform's map: wrappers of the map, submap and
// symbol records the platform library hands out, lists of them, and the
// printer look of a symbol. Used on the main thread only.
//
// Ownership is in the type: COVwMap and the two lists own what the platform
// handed out and free it once (they cannot be copied; Append moves a list's
// duty to the list appended to); COVwMapView, COVwSubmap and COVwSymbol are
// views of records someone else owns, copied freely and never freeing.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "OVw.h"
#include "SymbolRules.h"

class COVwSymbolList;
class COVwSubmapList;

// The platform library's last error in the main trace, under a_pszName.
void TraceOVwError(const char* a_pszName);

// The application name the platform gave the plug-in (process-wide; set
// once the session is joined).
const std::string& MapwickAppName();
void SetMapwickAppName(std::string a_strName);

// A map record someone else owns (one passed to a platform callback, or an
// owner's): copying it copies the view, and nothing is ever freed by it.
class COVwMapView {
public:
    COVwMapView() = default;
    explicit COVwMapView(OVwMapInfo* a_pMap) : m_pMap(a_pMap) {}

    OVwMapInfo* GetRecord() const { return m_pMap; }

    std::string GetName() const;
    std::uint32_t GetStamp() const;
    bool IsWritable() const;
    // Same stamp and same name (case-sensitive).
    bool IsSameMap(const COVwMapView& a_other) const;

    bool ListSubmaps(COVwSubmapList& a_submaps) const;
    // The symbols of every submap of a_submaps (only those carrying
    // a_pszApp when given), appended to a_symbols. Always true.
    bool ListSymbols(COVwSymbolList& a_symbols, const COVwSubmapList& a_submaps, const char* a_pszApp) const;
    bool ListAllSymbols(COVwSymbolList& a_symbols) const;
    bool ListAppSymbols(COVwSymbolList& a_symbols, const char* a_pszApp) const;

protected:
    OVwMapInfo* m_pMap = nullptr;
};

// The open map's record, owned: freed when replaced or destroyed. Not
// copyable; what it lends out is a view.
class COVwMap : public COVwMapView {
public:
    COVwMap() = default;
    ~COVwMap() { Release(); }
    COVwMap(const COVwMap&) = delete;
    COVwMap& operator=(const COVwMap&) = delete;

    // Frees the record held, then holds the open map's. False (traced)
    // when there is none.
    bool OVwCopyMapInfo();

private:
    void Release();
};

// A submap record a list owns: a view, copied freely, never freeing.
class COVwSubmap {
public:
    COVwSubmap() = default;
    explicit COVwSubmap(OVwSubmapInfo* a_pSubmap) : m_pSubmap(a_pSubmap) {}

    OVwSubmapInfo* GetRecord() const { return m_pSubmap; }
    std::uint32_t GetId() const { return m_pSubmap ? m_pSubmap->submap_id : 0; }
    // Flags bit 0x100: left out of automatic searches.
    bool IsExcludedFromSearch() const;
    // The submap's symbols (only those carrying a_pszApp when given) into
    // a_symbols, replacing its content. False (traced) on failure.
    bool ListSymbols(COVwSymbolList& a_symbols, const COVwMapView& a_map, const char* a_pszApp) const;

private:
    OVwSubmapInfo* m_pSubmap = nullptr;
};

// The fields Mapwick reads of a symbol's object, read for many objects in
// one request each few hundred objects, so that going through a list of
// symbols costs a request per slice instead of several per symbol. Values
// are as the platform had them when read: a cache lives as long as the
// handler that made it.
class COVwFieldCache {
public:
    static constexpr std::array<const char*, 7> kFields = {
        "isNode", "isIP", "isIPX", "isSNMPSupported", "IP Status", "TopM Interface List", "IP Hostname"};

    COVwFieldCache() = default;
    ~COVwFieldCache();
    COVwFieldCache(const COVwFieldCache&) = delete;
    COVwFieldCache& operator=(const COVwFieldCache&) = delete;

    // The objects' fields; false (traced) when the platform refused, and
    // then those objects' fields are read one by one as before.
    bool Read(const std::vector<std::uint32_t>& a_objects);
    // The object's value of the field as read: null when it was not read
    // (a_bRead false) or the object has no such field (a_bRead true).
    const OVwFieldValue* Find(std::uint32_t a_nObject, const char* a_pszField, bool& a_bRead) const;

private:
    std::unordered_map<std::uint32_t, std::array<OVwFieldValue*, kFields.size()>> m_values;
};

// A symbol record a list owns (or a callback's change list): a view,
// copied freely, never freeing.
class COVwSymbol {
public:
    COVwSymbol() = default;
    explicit COVwSymbol(OVwSymbolInfo* a_pSymbol, const COVwFieldCache* a_pFields = nullptr)
        : m_pSymbol(a_pSymbol), m_pFields(a_pFields)
    {
    }
    OVwSymbolInfo* GetRecord() const { return m_pSymbol; }
    std::uint32_t GetId() const { return m_pSymbol ? m_pSymbol->symbol_id : 0; }
    std::uint32_t GetObjectId() const { return m_pSymbol ? m_pSymbol->object_id : 0; }
    std::uint32_t GetSubmapId() const { return m_pSymbol ? m_pSymbol->submap_id : 0; }

    // The object's boolean fields: true only when present and nonzero.
    bool IsNode() const { return ReadBoolean("isNode"); }
    bool IsIP() const { return ReadBoolean("isIP"); }
    bool IsIPX() const { return ReadBoolean("isIPX"); }
    bool IsSNMPSupported() const { return ReadBoolean("isSNMPSupported"); }
    // 1 IP, 2 IPX, 3 neither.
    std::int32_t GetAddressKind() const;
    // The address of the symbol's kind from its interface list, or empty.
    std::string GetAddress() const;
    // The address of a kind from the interface list, whatever the symbol's kind.
    std::string GetAddressOf(symbols::AddressKind a_kind) const;
    std::string GetHostName() const;
    // The symbol type the record shows ("Computer:Generic").
    std::string GetType() const { return m_pSymbol && m_pSymbol->symbol_type ? m_pSymbol->symbol_type : ""; }
    std::string GetLabel() const;
    void GetApps(std::vector<std::string>& a_apps) const;
    bool HasApp(const std::string& a_strApp) const;
    // The symbol status "IP Status" stands for; 1 when it cannot be read.
    std::int32_t GetStatusDefault() const;
    bool IsStatusNormal() const { return GetStatusDefault() == OVW_STATUS_NORMAL; }

    // Changes; each false without a map or a symbol record, or when the
    // platform refuses (traced).
    bool SetApp(const COVwMapView& a_map) const;
    bool ClearApp(const COVwMapView& a_map) const;
    bool SetBehavior(const COVwMapView& a_map, std::int32_t a_nBehavior, const char* a_pszApp, const char* a_pszAction) const;
    bool SetExecutable(const COVwMapView& a_map) const;
    bool SetExpldable(const COVwMapView& a_map) const;
    bool SetType(const COVwMapView& a_map, const char* a_pszType) const;
    // On the object (status source 1) or on the symbol (3); any other
    // source: false without a call. A status the record already shows is
    // no change: true without a call.
    bool SetStatus(const COVwMapView& a_map, std::int32_t a_nStatus) const;
    // "IP Status" given back as the status; false when it cannot be read.
    bool ResetStatus(const COVwMapView& a_map) const;

private:
    bool ReadBoolean(const char* a_pszField) const;
    // "IP Status"; false (traced) when it cannot be read.
    bool ReadIpStatus(std::int32_t& a_nStatus) const;
    bool ReadTexts(const char* a_pszField, std::vector<std::string>& a_texts) const;
    bool CanChange(const COVwMapView& a_map) const { return a_map.GetRecord() && m_pSymbol; }
    // Calls a_use with the object's value of the field (null when it has
    // none), from the cache when it holds it.
    template <class TUse>
    auto WithField(const char* a_pszField, TUse a_use) const;

    OVwSymbolInfo* m_pSymbol = nullptr;
    const COVwFieldCache* m_pFields = nullptr;
};

class COVwSubmapList {
public:
    COVwSubmapList() = default;
    // The records of a change list whose change mask shares a bit with
    // a_nMask; the change list is not kept.
    COVwSubmapList(const OVwSubmapChangeList* a_pChanges, unsigned int a_nMask);
    ~COVwSubmapList() { RemoveAll(); }
    COVwSubmapList(const COVwSubmapList&) = delete;
    COVwSubmapList& operator=(const COVwSubmapList&) = delete;

    // Empties the list, keeps a_pList for freeing and adds its records.
    void Set(OVwSubmapList* a_pList);
    void RemoveAll();
    std::size_t GetCount() const { return m_elements.size(); }
    const COVwSubmap& operator[](std::size_t a_n) const { return m_elements[a_n]; }
    std::vector<std::uint32_t> GetIds() const;

private:
    std::vector<OVwSubmapList*> m_platformLists;
    std::vector<COVwSubmap> m_elements;
};

class COVwSymbolList {
public:
    COVwSymbolList() = default;
    COVwSymbolList(const OVwSymbolChangeList* a_pChanges, unsigned int a_nMask);
    ~COVwSymbolList() { RemoveAll(); }
    COVwSymbolList(const COVwSymbolList&) = delete;
    COVwSymbolList& operator=(const COVwSymbolList&) = delete;

    void Set(OVwSymbolList* a_pList);
    void RemoveAll();
    // The object's symbols; false (not traced) when the platform has none.
    bool SetByObject(const COVwMapView& a_map, std::uint32_t a_nObject);
    // The symbols of each selected object, in selection order.
    bool SetBySelection(const COVwMapView& a_map, const std::vector<std::uint32_t>& a_objects);
    // a_other's elements added at the end; the platform lists it kept are
    // now this list's to free.
    void Append(COVwSymbolList& a_other);
    // Some element is a node with an address and a normal status.
    bool HasSearchableNode() const;
    // The fields of every element's object read now, a few hundred objects
    // a request; the elements read them from there from now on.
    void ReadFields();
    // Those of a_nCount elements from a_nFirst on (as many as there are).
    void ReadFields(std::size_t a_nFirst, std::size_t a_nCount);
    // The elements read their objects' fields from a_pFields from now on.
    void UseFields(const std::shared_ptr<const COVwFieldCache>& a_pFields);
    std::size_t GetCount() const { return m_elements.size(); }
    const COVwSymbol& operator[](std::size_t a_n) const { return m_elements[a_n]; }

private:
    std::vector<OVwSymbolList*> m_platformLists;
    std::vector<COVwSymbol> m_elements;
    std::vector<std::shared_ptr<const COVwFieldCache>> m_fields;
};

// The symbols of some submaps (only those carrying an application when one
// is named), read a page at a time: a big map then costs many short calls
// between the main thread's other messages instead of one long one. A
// submap whose page the platform refuses is left there (traced), as a
// submap that cannot be listed is left out of a whole list.
class COVwSymbolPager {
public:
    COVwSymbolPager(const std::vector<std::uint32_t>& a_submaps, std::string a_strApp);

    // The first page of every submap appended to a_symbols: how many
    // symbols there are in all, those read included.
    std::size_t Prime(const COVwMapView& a_map, COVwSymbolList& a_symbols, std::size_t a_nMost);
    // The next page, at most a_nMost symbols, appended to a_symbols.
    void Next(const COVwMapView& a_map, COVwSymbolList& a_symbols, std::size_t a_nMost);
    bool Done() const { return m_todo.empty(); }

private:
    struct CPlace {
        std::uint32_t nSubmap;
        std::uint32_t nAfter;  // the last symbol read of it, 0 before the first
    };
    // A page of the first submap to read, and (a_nLeft) how many of its
    // symbols follow the page; false when the platform refused. A submap
    // read to its end or refused leaves the list.
    bool Read(const COVwMapView& a_map, COVwSymbolList& a_symbols, std::size_t a_nMost, std::size_t& a_nLeft);

    std::string m_strApp;
    std::deque<CPlace> m_todo;
};

// The symbols of each object, a list each, told to a_each in order; the
// platform is asked for up to 4096 objects at a time. How many objects were
// told: fewer than all when the platform refused (its error is kept).
std::size_t ListSymbolsOfObjects(const COVwMapView& a_map, const std::vector<std::uint32_t>& a_objects,
                                 const std::function<void(std::uint32_t, COVwSymbolList&)>& a_each);

// The open map's record wrapped without owning; false without one.
bool IsCurrentMap(OVwMapInfo* a_pMap);
// The symbol carries the plug-in's application.
bool IsOwnSymbol(const COVwSymbol& a_symbol);
// The object of the first of the plug-in's symbols whose address of that
// kind is the given address; 0 when none is, or the text is no address.
std::uint32_t FindOwnObjectByIp(const std::string& a_strAddress);
std::uint32_t FindOwnObjectByIpx(const std::string& a_strAddress);

// The look for a marking technology; on a failure the symbol is made a
// plain computer again as far as the platform allows, and false returned.
// A symbol that has the look already (the plug-in's application and the
// technology's type; the double click comes with them) is left alone.
bool ApplyPrinterSymbol(const COVwMapView& a_map, const COVwSymbol& a_symbol, std::int32_t a_nMarkTech);
// Back to a plain computer with its IP status.
bool ResetPrinterSymbol(const COVwMapView& a_map, const COVwSymbol& a_symbol);
