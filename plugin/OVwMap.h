// Mapwick's view of the platform's map: wrappers of the map, submap and
// symbol records the platform library hands out, lists of them, and the
// printer look of a symbol. Used on the main thread only.
//
// Ownership: a wrapper whose owned flag is set frees its record with the
// platform's free call when it is emptied or destroyed; otherwise the record
// belongs to someone else (a platform list kept by a list wrapper, or a
// record passed to a platform callback). List elements always borrow; a
// list frees each platform list it keeps exactly once, and Append moves
// that duty to the list appended to.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "OVw.h"
#include "SymbolRules.h"

class CSymbolSearch;
class COVwSymbolList;
class COVwSubmapList;

// The platform library's last error in the main trace, under a_pszName.
void TraceOVwError(const char* a_pszName);

// The application name the platform gave the plug-in (process-wide; set
// once the session is joined).
const std::string& MapwickAppName();
void SetMapwickAppName(std::string a_strName);

class COVwMap {
public:
    COVwMap() = default;
    // Wraps a record it does not own (one passed to a callback).
    explicit COVwMap(OVwMapInfo* a_pBorrowed) : m_pMap(a_pBorrowed) {}
    ~COVwMap() { Release(); }
    COVwMap(const COVwMap&) = delete;
    COVwMap& operator=(const COVwMap&) = delete;

    // Frees an owned record, then owns a_pMap or, without one, the open
    // map's record. False (traced) when there is none.
    bool OVwCopyMapInfo(OVwMapInfo* a_pMap = nullptr);
    OVwMapInfo* GetRecord() const { return m_pMap; }

    std::string GetName() const;
    std::uint32_t GetStamp() const;
    bool IsWritable() const;
    // Same stamp and same name (case-sensitive).
    bool IsSameMap(const COVwMap& a_other) const;

    bool ListSubmaps(COVwSubmapList& a_submaps) const;
    // The symbols of every submap of a_submaps (only those carrying
    // a_pszApp when given), appended to a_symbols. Always true.
    bool ListSymbols(COVwSymbolList& a_symbols, const COVwSubmapList& a_submaps, const char* a_pszApp) const;
    bool ListAllSymbols(COVwSymbolList& a_symbols) const;
    bool ListAppSymbols(COVwSymbolList& a_symbols, const char* a_pszApp) const;

private:
    void Release();

    OVwMapInfo* m_pMap = nullptr;
    bool m_bOwned = false;
};

class COVwSubmap {
public:
    COVwSubmap() = default;
    COVwSubmap(OVwSubmapInfo* a_pSubmap, bool a_bOwned) : m_pSubmap(a_pSubmap), m_bOwned(a_bOwned) {}
    // A copy borrows.
    COVwSubmap(const COVwSubmap& a_other) : m_pSubmap(a_other.m_pSubmap) {}
    COVwSubmap& operator=(const COVwSubmap& a_other);
    ~COVwSubmap() { Release(); }

    OVwSubmapInfo* GetRecord() const { return m_pSubmap; }
    std::uint32_t GetId() const { return m_pSubmap ? m_pSubmap->submap_id : 0; }
    // Flags bit 0x100: left out of automatic searches.
    bool IsExcludedFromSearch() const;
    // The submap's symbols (only those carrying a_pszApp when given) into
    // a_symbols, replacing its content. False (traced) on failure.
    bool ListSymbols(COVwSymbolList& a_symbols, const COVwMap& a_map, const char* a_pszApp) const;

private:
    void Release();

    OVwSubmapInfo* m_pSubmap = nullptr;
    bool m_bOwned = false;
};

class COVwSymbol {
public:
    COVwSymbol() = default;
    COVwSymbol(OVwSymbolInfo* a_pSymbol, bool a_bOwned) : m_pSymbol(a_pSymbol), m_bOwned(a_bOwned) {}
    // A copy borrows.
    COVwSymbol(const COVwSymbol& a_other) : m_pSymbol(a_other.m_pSymbol) {}
    COVwSymbol& operator=(const COVwSymbol& a_other);
    ~COVwSymbol() { Release(); }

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
    std::string GetLabel() const;
    void GetApps(std::vector<std::string>& a_apps) const;
    bool HasApp(const std::string& a_strApp) const;
    // The symbol status "IP Status" stands for; 1 when it cannot be read.
    std::int32_t GetStatusDefault() const;
    bool IsStatusNormal() const { return GetStatusDefault() == OVW_STATUS_NORMAL; }

    // Changes; each false without a map or a symbol record, or when the
    // platform refuses (traced).
    bool SetApp(const COVwMap& a_map) const;
    bool ClearApp(const COVwMap& a_map) const;
    bool SetBehavior(const COVwMap& a_map, std::int32_t a_nBehavior, const char* a_pszApp, const char* a_pszAction) const;
    bool SetExecutable(const COVwMap& a_map) const;
    bool SetExpldable(const COVwMap& a_map) const;
    bool SetType(const COVwMap& a_map, const char* a_pszType) const;
    // On the object (status source 1) or on the symbol (3); any other
    // source: false without a call.
    bool SetStatus(const COVwMap& a_map, std::int32_t a_nStatus) const;
    // "IP Status" given back as the status; false when it cannot be read.
    bool ResetStatus(const COVwMap& a_map) const;

private:
    bool ReadBoolean(const char* a_pszField) const;
    // "IP Status"; false (traced) when it cannot be read.
    bool ReadIpStatus(std::int32_t& a_nStatus) const;
    bool ReadTexts(const char* a_pszField, std::vector<std::string>& a_texts) const;
    bool CanChange(const COVwMap& a_map) const { return a_map.GetRecord() && m_pSymbol; }
    void Release();

    OVwSymbolInfo* m_pSymbol = nullptr;
    bool m_bOwned = false;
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
    bool SetByObject(const COVwMap& a_map, std::uint32_t a_nObject);
    // The symbols of each selected object, in selection order.
    bool SetBySelection(const COVwMap& a_map, const std::vector<std::uint32_t>& a_objects);
    // a_other's elements added at the end; the platform lists it kept are
    // now this list's to free.
    void Append(COVwSymbolList& a_other);
    // Some element is a node with an address and a normal status.
    bool HasSearchableNode() const;
    std::size_t GetCount() const { return m_elements.size(); }
    const COVwSymbol& operator[](std::size_t a_n) const { return m_elements[a_n]; }

private:
    std::vector<OVwSymbolList*> m_platformLists;
    std::vector<COVwSymbol> m_elements;
};

// The open map's record wrapped without owning; false without one.
bool IsCurrentMap(OVwMapInfo* a_pMap);
// The symbol carries the plug-in's application.
bool IsOwnSymbol(const COVwSymbol& a_symbol);
// The object of the first of the plug-in's symbols whose address of that
// kind is the given address; 0 when none is, or the text is no address.
std::uint32_t FindOwnObjectByIp(const std::string& a_strAddress);
std::uint32_t FindOwnObjectByIpx(const std::string& a_strAddress);

// The printer look: the plug-in's application, double click "Detail", the
// printer type of the marking technology stored for the object's first
// device (1 with no device). a_lockDatabase guards a_symbols.
bool MarkPrinterSymbol(const COVwMap& a_map, const COVwSymbol& a_symbol, std::mutex& a_lockDatabase,
                       const CSymbolSearch& a_symbols);
// The look for a marking technology; on a failure the symbol is made a
// plain computer again as far as the platform allows, and false returned.
bool ApplyPrinterSymbol(const COVwMap& a_map, const COVwSymbol& a_symbol, std::int32_t a_nMarkTech);
// Back to a plain computer with its IP status.
bool ResetPrinterSymbol(const COVwMap& a_map, const COVwSymbol& a_symbol);
