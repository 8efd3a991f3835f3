/*
 * Wraps the platform's map database: the open map, its submaps and symbols, batched field reads,
 * and edits of a symbol's application, behavior, type and status. List types own the platform
 * lists they were filled from, free them in RemoveAll and hand them over on Append. COVwFieldCache
 * reads a fixed field set for many objects in slices, and a symbol given a cache looks there
 * before asking the platform. COVwSymbolPager reads submaps page by page in turn. Free functions
 * find the plugin's own printer symbols and mark or unmark them.
 */
#include "OVwMap.h"

#include <algorithm>
#include <string_view>

#include "AddressNet.h"
#include "PrinterIdent.h"
#include "SymbolRules.h"
#include "Trace.h"

namespace {

// Empty until SetMapwickAppName is called; IsOwnSymbol and the behavior setters use it as it
// stands.
std::string g_strAppName;

// The object's value of a field; null when the field is unknown or the
// object has none. The caller frees it.
OVwFieldValue* FieldValue(std::uint32_t a_nObject, const char* a_pszField)
{
    const OVwFieldId nField = OVwDbFieldNameToFieldId(a_pszField);
    // A field id of 0 means the name is unknown, so no per-object read is tried.
    return nField == 0 ? nullptr : OVwDbGetFieldValue(a_nObject, nField);
}

// Objects whose fields one request reads.
constexpr std::size_t kFieldSlice = 512;

} // namespace

// --- COVwFieldCache --------------------------------------------------------

COVwFieldCache::~COVwFieldCache()
{
    // Frees every value the cache took in Read, including those of slices copied before a later
    // slice failed.
    for (auto& [nObject, values] : m_values)
        for (OVwFieldValue* pValue : values)
            OVwDbFreeFieldValue(pValue);
}

bool COVwFieldCache::Read(const std::vector<std::uint32_t>& a_objects)
{
    // Ids go in kFields order, which fixes each value's slot in an object's array.
    std::array<OVwFieldId, kFields.size()> ids{};
    for (std::size_t i = 0; i < kFields.size(); ++i)
        ids[i] = OVwDbFieldNameToFieldId(kFields[i]);
    std::vector<std::uint32_t> wanted;
    // Objects already cached or repeated in a_objects are skipped, so each object is read at most
    // once per cache; new entries start with all slots null.
    for (std::uint32_t nObject : a_objects)
        if (!m_values.count(nObject)) {
            m_values.emplace(nObject, std::array<OVwFieldValue*, kFields.size()>{});
            wanted.push_back(nObject);
        }
    // One buffer sized for a whole slice is reused; results come back object by object,
    // kFields.size() values each.
    std::vector<OVwFieldValue*> values(kFieldSlice * kFields.size());
    for (std::size_t nFirst = 0; nFirst < wanted.size(); nFirst += kFieldSlice) {
        // For example, 1200 wanted objects go as slices of 512, 512 and 176.
        const std::size_t nCount = std::min(kFieldSlice, wanted.size() - nFirst);
        if (OVwDbGetFieldValues(wanted.data() + nFirst, static_cast<int>(nCount), ids.data(),
                                static_cast<int>(ids.size()), values.data()) != 0) {
            TraceOVwError("OVwDbGetFieldValues()");
            // The failed slice and every later object are dropped, so Find reports them unread;
            // earlier slices stay cached.
            for (std::size_t i = nFirst; i < wanted.size(); ++i)
                m_values.erase(wanted[i]);
            return false;
        }
        // Object i's values start at i * kFields.size() in the buffer; from here the cache frees
        // them.
        for (std::size_t i = 0; i < nCount; ++i)
            std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(i * kFields.size()), kFields.size(),
                        m_values[wanted[nFirst + i]].begin());
    }
    return true;
}

const OVwFieldValue* COVwFieldCache::Find(std::uint32_t a_nObject, const char* a_pszField, bool& a_bRead) const
{
    // a_bRead separates a field the cache read but found empty (true, null returned) from one it
    // never read (false), such as an uncached object or a field outside kFields.
    a_bRead = false;
    const auto it = m_values.find(a_nObject);
    if (it == m_values.end())
        return nullptr;
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (std::string_view(kFields[i]) == a_pszField) {
            a_bRead = true;
            return it->second[i];
        }
    return nullptr;
}

void TraceOVwError(const char* a_pszName)
{
    // The error text is fetched only while tracing is on.
    if (!MainTraceLog().IsOn())
        return;
    const char* pszText = OVwErrorMsg(OVwError());
    Trace("%s\r\n%s\n", a_pszName, pszText ? pszText : "");
}

const std::string& MapwickAppName()
{
    return g_strAppName;
}

void SetMapwickAppName(std::string a_strName)
{
    g_strAppName = std::move(a_strName);
}

// --- COVwMap -------------------------------------------------------------

void COVwMap::Release()
{
    // Nulled so that Release can be called again without freeing twice.
    if (m_pMap)
        OVwFreeMapInfo(m_pMap);
    m_pMap = nullptr;
}

bool COVwMap::OVwCopyMapInfo()
{
    // The previous copy is freed first; after a failed fetch the view holds no map.
    Release();
    m_pMap = OVwGetMapInfo();
    if (!m_pMap) {
        TraceOVwError("OVwCopyMapInfo()");
        return false;
    }
    return true;
}

std::string COVwMapView::GetName() const
{
    return m_pMap && m_pMap->map_name ? m_pMap->map_name : "";
}

std::uint32_t COVwMapView::GetStamp() const
{
    return m_pMap ? m_pMap->map_stamp : 0;
}

bool COVwMapView::IsWritable() const
{
    return m_pMap && m_pMap->permissions == OVW_MAP_READ_WRITE;
}

bool COVwMapView::IsSameMap(const COVwMapView& a_other) const
{
    // Stamp and name together identify a map; two views with no map compare equal (stamp 0, empty
    // name).
    return GetStamp() == a_other.GetStamp() && GetName() == a_other.GetName();
}

bool COVwMapView::ListSubmaps(COVwSubmapList& a_submaps) const
{
    // A view without a map record fails like a refused listing and is traced the same way.
    OVwSubmapList* pList = m_pMap ? OVwListSubmaps(m_pMap, 0, 0, 0) : nullptr;
    if (!pList) {
        TraceOVwError("OVwListSubmaps()");
        return false;
    }
    a_submaps.Set(pList);
    return true;
}

bool COVwMapView::ListSymbols(COVwSymbolList& a_symbols, const COVwSubmapList& a_submaps, const char* a_pszApp) const
{
    // A submap whose symbols cannot be listed is skipped, so this always returns true, possibly
    // with fewer symbols.
    for (std::size_t i = 0; i < a_submaps.GetCount(); ++i) {
        COVwSymbolList symbols;
        if (a_submaps[i].ListSymbols(symbols, *this, a_pszApp))
            a_symbols.Append(symbols);
    }
    return true;
}

bool COVwMapView::ListAllSymbols(COVwSymbolList& a_symbols) const
{
    COVwSubmapList submaps;
    // Fails only when the submaps cannot be listed.
    return ListSubmaps(submaps) && ListSymbols(a_symbols, submaps, nullptr);
}

bool COVwMapView::ListAppSymbols(COVwSymbolList& a_symbols, const char* a_pszApp) const
{
    COVwSubmapList submaps;
    return ListSubmaps(submaps) && ListSymbols(a_symbols, submaps, a_pszApp);
}

// --- COVwSubmap ----------------------------------------------------------

bool COVwSubmap::IsExcludedFromSearch() const
{
    // A view without a submap counts as not excluded.
    return m_pSubmap && (m_pSubmap->flags & OVW_SUBMAP_NO_AUTO_SEARCH) != 0;
}

bool COVwSubmap::ListSymbols(COVwSymbolList& a_symbols, const COVwMapView& a_map, const char* a_pszApp) const
{
    OVwSymbolList* pList =
        m_pSubmap && a_map.GetRecord() ? OVwListSymbols(a_map.GetRecord(), m_pSubmap->submap_id, 7, a_pszApp) : nullptr;
    if (!pList) {
        TraceOVwError("OVwListSymbols()");
        return false;
    }
    a_symbols.Set(pList);
    return true;
}

// --- COVwSymbol ----------------------------------------------------------

template <class TUse>
auto COVwSymbol::WithField(const char* a_pszField, TUse a_use) const
{
    bool bRead = false;
    // Only a symbol given a cache consults it; without one, every read goes to the platform.
    const OVwFieldValue* pCached = m_pFields ? m_pFields->Find(m_pSymbol->object_id, a_pszField, bRead) : nullptr;
    // A field the cache found missing is asked for again: the platform's
    // own error then goes into the trace as before.
    if (pCached)
        return a_use(pCached);
    // The per-object value is freed once a_use returns, so a_use must not keep the pointer.
    struct Free {
        void operator()(OVwFieldValue* a_p) const { OVwDbFreeFieldValue(a_p); }
    };
    const std::unique_ptr<OVwFieldValue, Free> pValue(FieldValue(m_pSymbol->object_id, a_pszField));
    return a_use(pValue.get());
}

bool COVwSymbol::ReadBoolean(const char* a_pszField) const
{
    // A symbol without a record reads every field as absent.
    if (!m_pSymbol)
        return false;
    return WithField(a_pszField, [](const OVwFieldValue* a_pValue) {
        // A missing, list-valued or non-boolean field reads as false, with no trace.
        return a_pValue && !a_pValue->is_list && a_pValue->type == OVW_FIELD_BOOLEAN && a_pValue->int_value != 0;
    });
}

bool COVwSymbol::ReadIpStatus(std::int32_t& a_nStatus) const
{
    if (!m_pSymbol)
        return false;
    return WithField("IP Status", [&](const OVwFieldValue* a_pValue) {
        // Only a missing value is traced; a list or non-enum value just fails.
        if (!a_pValue) {
            TraceOVwError("OVwDbGetFieldValue()");
            return false;
        }
        const bool bRead = !a_pValue->is_list && a_pValue->type == OVW_FIELD_ENUM;
        if (bRead)
            a_nStatus = a_pValue->int_value;
        return bRead;
    });
}

bool COVwSymbol::ReadTexts(const char* a_pszField, std::vector<std::string>& a_texts) const
{
    // Cleared first, so a_texts is empty after any failure.
    a_texts.clear();
    if (!m_pSymbol)
        return false;
    return WithField(a_pszField, [&](const OVwFieldValue* a_pValue) {
        if (!a_pValue) {
            TraceOVwError("OVwDbGetFieldValue()");
            return false;
        }
        const bool bRead = a_pValue->type == OVW_FIELD_TEXT;
        // A text list gives one entry per element and a single text gives one entry; null texts
        // become empty strings.
        if (bRead && a_pValue->is_list) {
            for (int i = 0; i < a_pValue->text_count; ++i)
                a_texts.emplace_back(a_pValue->texts[i] ? a_pValue->texts[i] : "");
        } else if (bRead) {
            a_texts.emplace_back(a_pValue->text_value ? a_pValue->text_value : "");
        }
        return bRead;
    });
}

std::int32_t COVwSymbol::GetAddressKind() const
{
    // IP wins when a symbol is both: 1 means IP, 2 means IPX, 3 means neither.
    return IsIP() ? 1 : IsIPX() ? 2 : 3;
}

std::string COVwSymbol::GetAddress() const
{
    const std::int32_t nKind = GetAddressKind();
    if (nKind == 3)
        return {};
    return GetAddressOf(nKind == 1 ? symbols::kindIp : symbols::kindIpx);
}

std::string COVwSymbol::GetAddressOf(symbols::AddressKind a_kind) const
{
    std::vector<std::string> interfaces;
    // Both kinds come from the same interface list field; AddressFromInterfaceList picks the
    // requested kind.
    if (!ReadTexts("TopM Interface List", interfaces))
        return {};
    return symbols::AddressFromInterfaceList(interfaces, a_kind);
}

std::string COVwSymbol::GetHostName() const
{
    std::vector<std::string> texts;
    // Only the first text counts when the field is a list.
    return ReadTexts("IP Hostname", texts) && !texts.empty() ? texts.front() : std::string();
}

std::string COVwSymbol::GetLabel() const
{
    return m_pSymbol && m_pSymbol->label ? m_pSymbol->label : "";
}

void COVwSymbol::GetApps(std::vector<std::string>& a_apps) const
{
    a_apps.clear();
    if (!m_pSymbol)
        return;
    // A null application name is kept as an empty entry.
    for (int i = 0; i < m_pSymbol->apps.count; ++i)
        a_apps.emplace_back(m_pSymbol->apps.names[i] ? m_pSymbol->apps.names[i] : "");
}

bool COVwSymbol::HasApp(const std::string& a_strApp) const
{
    std::vector<std::string> apps;
    GetApps(apps);
    // An exact, case-sensitive comparison.
    for (const std::string& app : apps)
        if (app == a_strApp)
            return true;
    return false;
}

std::int32_t COVwSymbol::GetStatusDefault() const
{
    std::int32_t nIpStatus = 0;
    // Unknown when the IP status cannot be read, after tracing the object.
    if (!ReadIpStatus(nIpStatus)) {
        Trace("COVwSymbol::GetStatusDefault(), cannot get status, object id: %d, name: %s\n",
              static_cast<int>(GetObjectId()), GetLabel().c_str());
        return OVW_STATUS_UNKNOWN;
    }
    return symbols::StatusFromIpStatus(nIpStatus);
}

bool COVwSymbol::SetApp(const COVwMapView& a_map) const
{
    // When CanChange refuses, nothing is written and false is returned; every setter below starts
    // the same way.
    if (!CanChange(a_map))
        return false;
    if (OVwSetSymbolApp(a_map.GetRecord(), m_pSymbol->symbol_id) != 0) {
        TraceOVwError("OVwSetSymbolApp()");
        return false;
    }
    return true;
}

bool COVwSymbol::ClearApp(const COVwMapView& a_map) const
{
    if (!CanChange(a_map))
        return false;
    if (OVwClearSymbolApp(a_map.GetRecord(), m_pSymbol->symbol_id) != 0) {
        TraceOVwError("OVwClearSymbolApp()");
        return false;
    }
    return true;
}

bool COVwSymbol::SetBehavior(const COVwMapView& a_map, std::int32_t a_nBehavior, const char* a_pszApp,
                             const char* a_pszAction) const
{
    if (!CanChange(a_map))
        return false;
    OVwObjectId nObject = m_pSymbol->object_id;
    // A one-element target list that points at the local object id, valid for this call.
    OVwObjectIdList targets{1, &nObject};
    if (OVwSetSymbolBehavior(a_map.GetRecord(), m_pSymbol->symbol_id, a_nBehavior, a_pszApp, a_pszAction, &targets) !=
        0) {
        TraceOVwError("OVwSetSymbolBehavior()");
        return false;
    }
    return true;
}

bool COVwSymbol::SetExecutable(const COVwMapView& a_map) const
{
    // Executable symbols get the plugin's "Detail" action; SetExpldable passes none.
    return SetBehavior(a_map, OVW_BEHAVIOR_EXECUTABLE, MapwickAppName().c_str(), "Detail");
}

bool COVwSymbol::SetExpldable(const COVwMapView& a_map) const
{
    return SetBehavior(a_map, OVW_BEHAVIOR_EXPLODABLE, MapwickAppName().c_str(), nullptr);
}

bool COVwSymbol::SetType(const COVwMapView& a_map, const char* a_pszType) const
{
    if (!CanChange(a_map))
        return false;
    if (OVwSetSymbolType(a_map.GetRecord(), m_pSymbol->symbol_id, a_pszType, 0) != 0) {
        TraceOVwError("OVwSetSymbolType()");
        return false;
    }
    return true;
}

bool COVwSymbol::SetStatus(const COVwMapView& a_map, std::int32_t a_nStatus) const
{
    if (!CanChange(a_map))
        return false;
    const bool bSource = m_pSymbol->status_source == OVW_STATUS_OBJECT || m_pSymbol->status_source == OVW_STATUS_SYMBOL;
    // A symbol already at the wanted status needs no write and counts as success.
    if (bSource && m_pSymbol->status == a_nStatus)
        return true;
    // The status is written where the symbol takes it from: its object or the symbol itself.
    if (m_pSymbol->status_source == OVW_STATUS_OBJECT) {
        if (OVwSetStatusOnObject(a_map.GetRecord(), m_pSymbol->object_id, a_nStatus) != 0) {
            TraceOVwError("OVwSetStatusOnObject()");
            return false;
        }
        return true;
    }
    if (m_pSymbol->status_source == OVW_STATUS_SYMBOL) {
        if (OVwSetStatusOnSymbol(a_map.GetRecord(), m_pSymbol->symbol_id, a_nStatus) != 0) {
            TraceOVwError("OVwSetStatusOnSymbol()");
            return false;
        }
        return true;
    }
    // A compound status is the platform's to work out.
    return false;
}

bool COVwSymbol::ResetStatus(const COVwMapView& a_map) const
{
    std::int32_t nIpStatus = 0;
    if (!ReadIpStatus(nIpStatus))
        return false;
    // SetStatus's outcome is ignored: true means only that the IP status was read.
    SetStatus(a_map, nIpStatus);
    return true;
}

// --- Lists ---------------------------------------------------------------

COVwSubmapList::COVwSubmapList(const OVwSubmapChangeList* a_pChanges, unsigned int a_nMask)
{
    // Borrows the entries whose mask shares a bit with a_nMask; the change list is neither owned
    // nor freed here, so it must outlive this list.
    for (int i = 0; a_pChanges && i < a_pChanges->count; ++i)
        if (a_pChanges->entries[i].mask & a_nMask)
            m_elements.emplace_back(&a_pChanges->entries[i].submap);
}

void COVwSubmapList::Set(OVwSubmapList* a_pList)
{
    RemoveAll();
    if (!a_pList)
        return;
    // Elements point into this platform list, which stays alive until RemoveAll frees it.
    m_platformLists.push_back(a_pList);
    for (int i = 0; i < a_pList->count; ++i)
        m_elements.emplace_back(&a_pList->submaps[i]);
}

void COVwSubmapList::RemoveAll()
{
    // Elements go first, since they point into the lists freed next.
    m_elements.clear();
    for (OVwSubmapList* pList : m_platformLists)
        OVwFreeSubmapList(pList);
    m_platformLists.clear();
}

std::vector<std::uint32_t> COVwSubmapList::GetIds() const
{
    std::vector<std::uint32_t> ids;
    for (const COVwSubmap& submap : m_elements)
        ids.push_back(submap.GetId());
    return ids;
}

COVwSymbolList::COVwSymbolList(const OVwSymbolChangeList* a_pChanges, unsigned int a_nMask)
{
    for (int i = 0; a_pChanges && i < a_pChanges->count; ++i)
        if (a_pChanges->entries[i].mask & a_nMask)
            m_elements.emplace_back(&a_pChanges->entries[i].symbol);
}

void COVwSymbolList::Set(OVwSymbolList* a_pList)
{
    RemoveAll();
    if (!a_pList)
        return;
    m_platformLists.push_back(a_pList);
    for (int i = 0; i < a_pList->count; ++i)
        m_elements.emplace_back(&a_pList->symbols[i]);
}

void COVwSymbolList::RemoveAll()
{
    m_elements.clear();
    for (OVwSymbolList* pList : m_platformLists)
        OVwFreeSymbolList(pList);
    m_platformLists.clear();
    // The field caches go too, since the symbols that used them are gone.
    m_fields.clear();
}

void COVwSymbolList::ReadFields()
{
    ReadFields(0, m_elements.size());
}

void COVwSymbolList::ReadFields(std::size_t a_nFirst, std::size_t a_nCount)
{
    // Clamped to the list: with 10 symbols, first 8 and count 5 end at 10, and a first past the
    // end reads nothing.
    const std::size_t nEnd = std::min(m_elements.size(), a_nFirst + std::min(a_nCount, m_elements.size()));
    std::vector<std::uint32_t> objects;
    // Symbols without a record are not read but still get the new cache below.
    for (std::size_t i = a_nFirst; i < nEnd; ++i)
        if (m_elements[i].GetRecord())
            objects.push_back(m_elements[i].GetObjectId());
    if (objects.empty())
        return;
    auto pFields = std::make_shared<COVwFieldCache>();
    // Objects whose read failed are left out of the cache, so their fields are then read one by
    // one.
    pFields->Read(objects);
    for (std::size_t i = a_nFirst; i < nEnd; ++i)
        m_elements[i] = COVwSymbol(m_elements[i].GetRecord(), pFields.get());
    // Kept so the raw pointer handed to each symbol stays valid as long as this list.
    m_fields.push_back(std::move(pFields));
}

void COVwSymbolList::UseFields(const std::shared_ptr<const COVwFieldCache>& a_pFields)
{
    for (COVwSymbol& symbol : m_elements)
        symbol = COVwSymbol(symbol.GetRecord(), a_pFields.get());
    // Held for the same reason as in ReadFields.
    m_fields.push_back(a_pFields);
}

bool COVwSymbolList::SetByObject(const COVwMapView& a_map, std::uint32_t a_nObject)
{
    RemoveAll();
    OVwSymbolList* pList = a_map.GetRecord() ? OVwGetSymbolsByObject(a_map.GetRecord(), a_nObject) : nullptr;
    // An object with no symbols counts as a failure, and its empty list is freed at once.
    if (pList && pList->count == 0) {
        OVwFreeSymbolList(pList);
        pList = nullptr;
    }
    if (!pList)
        return false;
    Set(pList);
    return true;
}

bool COVwSymbolList::SetBySelection(const COVwMapView& a_map, const std::vector<std::uint32_t>& a_objects)
{
    RemoveAll();
    // Symbols of objects covered by the batched look-up are appended in order; nTold is how many
    // objects it covered.
    const std::size_t nTold = ListSymbolsOfObjects(a_map, a_objects, [&](std::uint32_t, COVwSymbolList& a_symbols) {
        Append(a_symbols);
    });
    // One by one, as a platform without the call would.
    for (std::size_t i = nTold; i < a_objects.size(); ++i) {
        COVwSymbolList symbols;
        if (symbols.SetByObject(a_map, a_objects[i]))
            Append(symbols);
    }
    // Success even when no object had a symbol.
    return true;
}

void COVwSymbolList::Append(COVwSymbolList& a_other)
{
    // Appending the list to itself would insert its own range into itself, so it is refused.
    if (&a_other == this)
        return;
    m_elements.insert(m_elements.end(), a_other.m_elements.begin(), a_other.m_elements.end());
    // Platform lists and field caches move here; a_other keeps its elements, which stay valid only
    // while this list lives.
    m_platformLists.insert(m_platformLists.end(), a_other.m_platformLists.begin(), a_other.m_platformLists.end());
    a_other.m_platformLists.clear();
    for (auto& pFields : a_other.m_fields)
        m_fields.push_back(std::move(pFields));
    a_other.m_fields.clear();
}

bool COVwSymbolList::HasSearchableNode() const
{
    for (const COVwSymbol& symbol : m_elements)
        if (symbol.IsNode() && !symbol.GetAddress().empty() && symbol.IsStatusNormal())
            return true;
    return false;
}

// --- COVwSymbolPager -----------------------------------------------------

COVwSymbolPager::COVwSymbolPager(const std::vector<std::uint32_t>& a_submaps, std::string a_strApp)
    : m_strApp(std::move(a_strApp))
{
    // Every submap starts with a cursor of 0.
    for (std::uint32_t nSubmap : a_submaps)
        m_todo.push_back({nSubmap, 0});
}

bool COVwSymbolPager::Read(const COVwMapView& a_map, COVwSymbolList& a_symbols, std::size_t a_nMost,
                           std::size_t& a_nLeft)
{
    a_nLeft = 0;
    // Needs at least one submap left; Next checks Done before calling.
    CPlace& place = m_todo.front();
    // For example, 0 asks for 1 symbol and 10000 for 8192.
    const int nMost = static_cast<int>(std::clamp<std::size_t>(a_nMost, 1, 8192));
    int nLeft = 0;
    OVwSymbolList* pList =
        a_map.GetRecord() ? OVwListSymbolsAfter(a_map.GetRecord(), place.nSubmap,
                                                m_strApp.empty() ? nullptr : m_strApp.c_str(), place.nAfter, nMost,
                                                &nLeft)
                          : nullptr;
    if (!pList) {
        TraceOVwError("OVwListSymbolsAfter()");
        // A refused submap is dropped and never retried.
        m_todo.pop_front();
        return false;
    }
    COVwSymbolList page;
    page.Set(pList);
    if (page.GetCount() > 0)
        place.nAfter = page[page.GetCount() - 1].GetId();
    a_symbols.Append(page);
    a_nLeft = static_cast<std::size_t>(nLeft);
    // A finished submap leaves the queue; one with more left stays at the front.
    if (nLeft == 0)
        m_todo.pop_front();
    return true;
}

std::size_t COVwSymbolPager::Prime(const COVwMapView& a_map, COVwSymbolList& a_symbols, std::size_t a_nMost)
{
    const std::size_t nBefore = a_symbols.GetCount();
    // Each submap's first page; one with more comes round again after the
    // last.
    std::size_t nLeftInAll = 0;
    // Each submap present at the start is read once; rotating it to the back keeps the loop from
    // reading the same one twice.
    for (std::size_t n = m_todo.size(); n > 0; --n) {
        // A submap read to its end, or refused, is gone from the list.
        std::size_t nLeft = 0;
        if (!Read(a_map, a_symbols, a_nMost, nLeft) || nLeft == 0)
            continue;
        nLeftInAll += nLeft;
        m_todo.push_back(m_todo.front());
        m_todo.pop_front();
    }
    // Symbols read plus those still left: pages of 100 (50 left) and 30 (none left) give 180, with
    // only the first submap still queued.
    return a_symbols.GetCount() - nBefore + nLeftInAll;
}

void COVwSymbolPager::Next(const COVwMapView& a_map, COVwSymbolList& a_symbols, std::size_t a_nMost)
{
    std::size_t nLeft = 0;
    // Each call reads one page of the front submap.
    if (!Done())
        Read(a_map, a_symbols, a_nMost, nLeft);
}

// --- Free operations -----------------------------------------------------

std::size_t ListSymbolsOfObjects(const COVwMapView& a_map, const std::vector<std::uint32_t>& a_objects,
                                 const std::function<void(std::uint32_t, COVwSymbolList&)>& a_each)
{
    // The platform's bound for one look-up of several objects.
    constexpr std::size_t kObjectsAtOnce = 4096;
    std::vector<OVwSymbolList*> lists;
    std::size_t nFirst = 0;
    // A missing map record reads nothing and reports 0.
    for (; a_map.GetRecord() && nFirst < a_objects.size(); nFirst += kObjectsAtOnce) {
        const std::size_t nCount = std::min(kObjectsAtOnce, a_objects.size() - nFirst);
        lists.assign(nCount, nullptr);
        // A refused batch stops the walk; the objects from nFirst on are reported as not covered.
        if (OVwGetSymbolsByObjects(a_map.GetRecord(), a_objects.data() + nFirst, static_cast<int>(nCount),
                                   lists.data()) != 0)
            break;
        for (std::size_t i = 0; i < nCount; ++i) {
            COVwSymbolList symbols;
            // Each object's list is handed over even when null and is freed with symbols unless
            // a_each appends it elsewhere.
            symbols.Set(lists[i]);
            a_each(a_objects[nFirst + i], symbols);
        }
    }
    // nFirst overshoots after the last batch: 5000 objects end with nFirst 8192, reported as 5000.
    return std::min(nFirst, a_objects.size());
}

bool IsCurrentMap(OVwMapInfo* a_pMap)
{
    if (!a_pMap)
        return false;
    const COVwMapView received(a_pMap);
    COVwMap open;
    // A received map counts only when it matches the map open now.
    return open.OVwCopyMapInfo() && received.IsSameMap(open);
}

bool IsOwnSymbol(const COVwSymbol& a_symbol)
{
    return a_symbol.HasApp(MapwickAppName());
}

namespace {

std::uint32_t FindOwnObject(const std::string& a_strAddress, bool a_bIpx)
{
    COVwMap map;
    if (!map.OVwCopyMapInfo())
        return 0;
    COVwSymbolList symbols;
    map.ListAppSymbols(symbols, MapwickAppName().c_str());
    // Fields of all the plugin's symbols are read in batches before the scan.
    symbols.ReadFields();
    for (std::size_t i = 0; i < symbols.GetCount(); ++i) {
        const COVwSymbol& symbol = symbols[i];
        // Addresses are compared as formatted strings, which is why the callers format theirs
        // first; 0 means no own symbol has the address.
        if ((a_bIpx ? symbol.IsIPX() : symbol.IsIP()) &&
            symbol.GetAddressOf(a_bIpx ? symbols::kindIpx : symbols::kindIp) == a_strAddress)
            return symbol.GetObjectId();
    }
    return 0;
}

} // namespace

std::uint32_t FindOwnObjectByIp(const std::string& a_strAddress)
{
    const CAddressIp address(a_strAddress);
    // An unparsable address finds nothing.
    return address.IsValid() ? FindOwnObject(address.Format(), false) : 0;
}

std::uint32_t FindOwnObjectByIpx(const std::string& a_strAddress)
{
    const CAddressIpx address(a_strAddress);
    return address.IsValid() ? FindOwnObject(address.Format(), true) : 0;
}

bool ApplyPrinterSymbol(const COVwMapView& a_map, const COVwSymbol& a_symbol, std::int32_t a_nMarkTech)
{
    // A symbol that is already the plugin's, with the right type, needs no edit.
    if (a_map.GetRecord() && a_symbol.GetRecord() && IsOwnSymbol(a_symbol) &&
        a_symbol.GetType() == SymbolType(a_nMarkTech))
        return true;
    const char* pszFailed = nullptr;
    // The steps stop at the first failure, and later ones are not tried.
    if (!a_symbol.SetApp(a_map))
        pszFailed = "COVwSymbol::SetApp()";
    else if (!a_symbol.SetExecutable(a_map))
        pszFailed = "COVwSymbol::SetExecutable()";
    else if (!a_symbol.SetType(a_map, SymbolType(a_nMarkTech)))
        pszFailed = "COVwSymbol::SetType()";
    if (!pszFailed)
        return true;
    TraceOVwError(pszFailed);
    // Turns a half-marked symbol back into a generic explodable one; failures in this rollback are
    // not reported.
    if (a_symbol.ClearApp(a_map)) {
        a_symbol.SetExpldable(a_map);
        a_symbol.SetType(a_map, kSymbolTypeGeneric);
    }
    return false;
}

bool ResetPrinterSymbol(const COVwMapView& a_map, const COVwSymbol& a_symbol)
{
    const char* pszFailed = nullptr;
    if (!a_symbol.ClearApp(a_map))
        pszFailed = "COVwSymbol::ClearApp()";
    else if (!a_symbol.SetExpldable(a_map))
        pszFailed = "COVwSymbol::SetExpldable()";
    else if (!a_symbol.SetType(a_map, kSymbolTypeGeneric))
        pszFailed = "COVwSymbol::SetType()";
    if (pszFailed) {
        TraceOVwError(pszFailed);
        return false;
    }
    // The status is set back from the IP status only after all three steps succeed, and its
    // outcome does not change the result.
    a_symbol.ResetStatus(a_map);
    return true;
}
