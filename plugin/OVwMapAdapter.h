// The open map for Mapwick's core, on the platform's client library: the
// symbols of an object and of the plug-in, their printer look and status,
// a printer's names, and the alert lines, written to the event browser or
// sent to the management station as SNMPv2 notifications. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MapwickCore.h"
#include "OVwMap.h"

class COVwMapAdapter : public IMapwickMap {
public:
    // a_station gives the management station's address (empty: none).
    explicit COVwMapAdapter(std::function<std::string()> a_station) : m_station(std::move(a_station)) {}

    void ForSymbolsOfObject(std::uint32_t a_nObject, const std::function<void(IMapSymbol&)>& a_each) override;
    std::vector<CPrinter> AppSymbols() override;
    std::vector<std::string> AlertNames(std::uint32_t a_nObject) override;
    std::string StationAddress() override { return m_station ? m_station() : std::string(); }
    void WriteAlertLine(std::int32_t a_nCode, const std::string& a_strName, const std::string& a_strText) override;
    void SendEvent(const std::string& a_strStation, std::int32_t a_nCode, const std::string& a_strName,
                   const std::string& a_strText) override;

    // The objects' symbols and their fields looked up at once, with the
    // open map's record, for the calls that follow until Forget(): a burst
    // of results from the workers costs a few requests, not a few for each
    // printer. An object whose symbols one call changed is looked up anew
    // by the next call that acts on it.
    void LookUp(const std::vector<std::uint32_t>& a_objects);
    // AppSymbols in two steps, for a caller that reads the printers a slice
    // at a time: the plug-in's symbols, then the printers of a_nCount of
    // them from a_nFirst on (their fields read then).
    static bool ListAppSymbols(COVwSymbolList& a_symbols);
    static std::vector<CPrinter> Printers(COVwSymbolList& a_symbols, std::size_t a_nFirst, std::size_t a_nCount);
    void Forget();

private:
    struct CLookUps {
        COVwMap map;
        std::map<std::uint32_t, std::unique_ptr<COVwSymbolList>> symbols;  // by object
        std::set<std::uint32_t> changed;  // objects a call acted on already
    };
    // The symbols looked up for the object, or null.
    COVwSymbolList* LookedUp(std::uint32_t a_nObject) const;

    std::function<std::string()> m_station;
    std::unique_ptr<CLookUps> m_pLookUps;
};

class COVwMapView;
class COVwSymbol;

// A symbol of the open map as the core acts on it.
class COVwMapSymbol : public IMapSymbol {
public:
    COVwMapSymbol(const COVwMapView& a_map, const COVwSymbol& a_symbol) : m_map(a_map), m_symbol(a_symbol) {}
    std::uint32_t GetObjectId() const override;
    bool IsOwn() const override;
    void MarkPrinter(std::int32_t a_nMarkTech) override;
    void ResetPrinter() override;
    void SetStatus(std::int32_t a_nStatus) override;

private:
    const COVwMapView& m_map;
    const COVwSymbol& m_symbol;
};
