// The platform's calls answered from the map store in a folder of the test:
// maps made, opened and refused; nodes and symbols added and changed, each
// change on disk at once (a new platform on the same folder sees it); a
// read-only map left alone; field values, look-ups and the event browser;
// a call made to fail through the test seam; requests without their items.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "Platform.h"

namespace {

namespace fs = std::filesystem;

// Sends one request and checks the answer's framing: the answer's kind is the request's op with
// kAnswer set, and its sequence is the request's. Every test below reads the answer's item 0 as
// the result code, item 1 as the failure text and items from 2 on as what the call returns.
ovw::CMessage Call(ovw::CPlatform& a_platform, std::uint16_t a_nOp, std::vector<ovw::CItem> a_items = {})
{
    // Shared by every call in the test program, across tests and platforms, so each request
    // carries a sequence no earlier one had and an answer that echoed an older request would fail
    // the check below.
    static std::uint32_t s_nSequence = 0;
    ovw::CMessage request;
    request.nKind = a_nOp;
    request.nSequence = ++s_nSequence;
    request.items = std::move(a_items);
    ovw::CMessage answer = a_platform.Handle(request);
    EXPECT_EQ(answer.nKind, a_nOp | ovw::kAnswer);
    EXPECT_EQ(answer.nSequence, request.nSequence);
    return answer;
}

// Item 0 of an answer is its result code, 0 on success and one of the err values otherwise.
std::int32_t Result(const ovw::CMessage& a_answer)
{
    // Starts at -1, which is what comes back if Int leaves it as it is, and -1 is no result code
    // the tests expect.
    std::int32_t n = -1;
    a_answer.Int(0, n);
    return n;
}

std::string TextAt(const ovw::CMessage& a_answer, std::size_t a_n)
{
    // Stays empty if Text leaves it as it is, so a missing text item compares as "".
    std::string text;
    a_answer.Text(a_n, text);
    return text;
}

class Platform : public ::testing::Test {
protected:
    // Each test gets an empty folder named after itself, and every map the platform makes lives in
    // it.
    void SetUp() override
    {
        // A folder per test: ctest runs the tests of this file side by side.
        m_dir = fs::path(testing::TempDir()) /
                (std::string("platform_test-") + testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removing first clears what an earlier, interrupted run left behind; a leftover map would
        // turn the first opCreateMap into errExists.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    // Removing the folder here means every test starts again from no maps at all.
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

TEST_F(Platform, AMapMadeChangedAndFoundAgainOnDisk)
{
    ovw::CPlatform platform(m_dir.string());
    // Making the same name a second time is refused with errExists, so the map made just above
    // stays as it is.
    EXPECT_EQ(Result(Call(platform, ovw::opCreateMap, {std::string("Default"), std::int32_t{2}})), 0);
    EXPECT_EQ(Result(Call(platform, ovw::opCreateMap, {std::string("Default"), std::int32_t{2}})), ovw::errExists);
    // Each of these names is empty or holds a path part (a parent step, a slash, or a drive and a
    // backslash); all four are refused as errBadRequest and none of them is made.
    for (const char* pszBad : {"../up", "", "a/b", "c:\\d"})
        EXPECT_EQ(Result(Call(platform, ovw::opCreateMap, {std::string(pszBad), std::int32_t{2}})), ovw::errBadRequest);
    // The list answer's item 2 is the first map name, and only "Default" was made.
    EXPECT_EQ(TextAt(Call(platform, ovw::opListMaps), 2), "Default");
    // Without an open map, a call on map contents answers errNoMap.
    EXPECT_EQ(Result(Call(platform, ovw::opDump)), ovw::errNoMap);
    // Mode 2 opens the map for changes; the read-only open further down uses mode 1.
    ASSERT_EQ(Result(Call(platform, ovw::opOpenMap, {std::string("Default"), std::int32_t{2}})), 0);

    // The new submap's id comes back as item 2.
    const ovw::CMessage submap = Call(platform, ovw::opAddSubmap, {std::string("Floor 2"), std::int32_t{0x100}});
    std::int32_t nSubmap = 0;
    ASSERT_TRUE(submap.Int(2, nSubmap));
    // Items are the submap, label, hostname, the status the second test reads back as "IP Status",
    // and the interface list, one interface per line. The answer carries the new object's id as
    // item 2 and its symbol's id as item 3.
    const ovw::CMessage node = Call(platform, ovw::opAddNode,
                                    {nSubmap, std::string("laser"), std::string("laser.example"), std::int32_t{2},
                                     std::string("lan0 up 127.0.0.11\nipx0 up 0 0 1A:00A0C9123456"), std::int32_t{1},
                                     std::int32_t{1}, std::int32_t{1}});
    std::int32_t nObject = 0, nSymbol = 0;
    ASSERT_TRUE(node.Int(2, nObject) && node.Int(3, nSymbol));

    // Each of these four changes shows in the dump line below: app from here, type and behavior
    // from the next two calls, and status 4 from the last.
    EXPECT_EQ(Result(Call(platform, ovw::opSetSymbolApp, {nSymbol, std::string("Mapwick")})), 0);
    EXPECT_EQ(Result(Call(platform, ovw::opSetSymbolType, {nSymbol, std::string("Printer:ORVAN Laser")})), 0);
    EXPECT_EQ(Result(Call(platform, ovw::opSetSymbolBehavior,
                          {nSymbol, std::int32_t{2}, std::string("Mapwick"), std::string("Detail")})), 0);
    EXPECT_EQ(Result(Call(platform, ovw::opSetStatusOnSymbol, {nSymbol, std::int32_t{4}})), 0);
    // One line per symbol: its id, submap and object, then label, type, status, apps and behavior
    // in that order, each text in quotes.
    const std::string dump = "symbol " + std::to_string(nSymbol) + " submap " + std::to_string(nSubmap) + " object " +
                             std::to_string(nObject) +
                             " label \"laser\" type \"Printer:ORVAN Laser\" status 4 apps \"Mapwick\" behavior 2 "
                             "\"Mapwick\" \"Detail\"\n";
    EXPECT_EQ(TextAt(Call(platform, ovw::opDump), 2), dump);

    // What a platform started again (after a crash) finds in the folder.
    ovw::CPlatform again(m_dir.string());
    ASSERT_EQ(Result(Call(again, ovw::opOpenMap, {std::string("Default"), std::int32_t{2}})), 0);
    EXPECT_EQ(TextAt(Call(again, ovw::opDump), 2), dump);
    // Item 2 of the map info is the name of the map that is open.
    const ovw::CMessage info = Call(again, ovw::opGetMapInfo);
    EXPECT_EQ(TextAt(info, 2), "Default");

    // Read-only: changes are refused and the file stays as it was.
    ASSERT_EQ(Result(Call(again, ovw::opOpenMap, {std::string("Default"), std::int32_t{1}})), 0);
    // The change is refused as errReadOnly, and the next dump shows it never reached the file.
    EXPECT_EQ(Result(Call(again, ovw::opSetSymbolType, {nSymbol, std::string("Computer:Generic")})), ovw::errReadOnly);
    EXPECT_EQ(TextAt(Call(again, ovw::opDump), 2), dump);

    // The map is deleted through the first platform; after that, opening it by name answers
    // errNoMap.
    EXPECT_EQ(Result(Call(platform, ovw::opDeleteMap, {std::string("Default")})), 0);
    EXPECT_EQ(Result(Call(platform, ovw::opOpenMap, {std::string("Default"), std::int32_t{2}})), ovw::errNoMap);
}

TEST_F(Platform, FieldsLookupsEventsAndFailures)
{
    ovw::CPlatform platform(m_dir.string());
    ASSERT_EQ(Result(Call(platform, ovw::opCreateMap, {std::string("M"), std::int32_t{2}})), 0);
    ASSERT_EQ(Result(Call(platform, ovw::opOpenMap, {std::string("M"), std::int32_t{2}})), 0);
    // Submap 1 is used without being added, so a map that was just made already has it. The fourth
    // item, 6, is what "IP Status" reads back below.
    const ovw::CMessage node = Call(platform, ovw::opAddNode,
                                    {std::int32_t{1}, std::string("host"), std::string("host.example"), std::int32_t{6},
                                     std::string("lan0 up 10.0.0.5\nlan1 up 10.0.1.5"), std::int32_t{1},
                                     std::int32_t{0}, std::int32_t{0}});
    std::int32_t nObject = 0, nSymbol = 0;
    ASSERT_TRUE(node.Int(2, nObject) && node.Int(3, nSymbol));

    // A field answer carries the field's type as item 2, a list flag as item 3, an int value as
    // item 4 and a text value as item 5.
    const ovw::CMessage list = Call(platform, ovw::opFieldValue, {nObject, std::string("TopM Interface List")});
    std::int32_t nType = 0, nList = 0;
    ASSERT_TRUE(list.Int(2, nType) && list.Int(3, nList));
    EXPECT_EQ(nType, ovw::fieldText);
    // The interface list is flagged as a list, and its text comes back exactly as AddNode gave it.
    EXPECT_EQ(nList, 1);
    EXPECT_EQ(TextAt(list, 5), "lan0 up 10.0.0.5\nlan1 up 10.0.1.5");
    const ovw::CMessage status = Call(platform, ovw::opFieldValue, {nObject, std::string("IP Status")});
    std::int32_t nValue = 0;
    ASSERT_TRUE(status.Int(4, nValue));
    // 6 is the fourth item given to AddNode above.
    EXPECT_EQ(nValue, 6);
    // A field name the object lacks answers errNoRecord, not an empty value.
    EXPECT_EQ(Result(Call(platform, ovw::opFieldValue, {nObject, std::string("nonesuch")})), ovw::errNoRecord);
    // The items are object, field name, field type and value; the value set here is read back as
    // item 4 right after.
    EXPECT_EQ(Result(Call(platform, ovw::opSetField, {nObject, std::string("isSNMPSupported"),
                                                      std::int32_t{ovw::fieldBoolean}, std::int32_t{1}})), 0);
    ASSERT_TRUE(Call(platform, ovw::opFieldValue, {nObject, std::string("isSNMPSupported")}).Int(4, nValue));
    EXPECT_EQ(nValue, 1);

    std::int32_t nFound = 0;
    // The lookup answers with the object whose hostname was given to AddNode.
    ASSERT_TRUE(Call(platform, ovw::opHostnameToObject, {std::string("host.example")}).Int(2, nFound));
    EXPECT_EQ(nFound, nObject);
    std::int32_t nCount = -1;
    // An application name lists only the symbols carrying it; none does until the opSetSymbolApp
    // further down, so the count is 0.
    ASSERT_TRUE(Call(platform, ovw::opListSymbols, {std::int32_t{1}, std::string("Mapwick")}).Int(2, nCount));
    EXPECT_EQ(nCount, 0);
    // An empty application name lists every symbol on the submap: the count is item 2, and the
    // records follow from item 3.
    const ovw::CMessage listed = Call(platform, ovw::opListSymbols, {std::int32_t{1}, std::string()});
    ASSERT_TRUE(listed.Int(2, nCount));
    ASSERT_EQ(nCount, 1);
    ovw::CSymbol record;
    ASSERT_TRUE(ovw::ReadSymbolRecord(listed, 3, record));
    EXPECT_EQ(record.nId, static_cast<std::uint32_t>(nSymbol));
    EXPECT_EQ(record.nObject, static_cast<std::uint32_t>(nObject));
    EXPECT_EQ(record.strLabel, "host");
    // The symbol shows the object's status, 6 from AddNode, without any opSetStatusOnSymbol.
    EXPECT_EQ(record.nStatus, 6);
    // The object's status shows on a symbol whose status is the object's.
    EXPECT_EQ(Result(Call(platform, ovw::opSetStatusOnObject, {nObject, std::int32_t{3}})), 0);
    EXPECT_EQ(Result(Call(platform, ovw::opSetSymbolApp, {nSymbol, std::string("Mapwick")})), 0);
    // opSymbolInfo puts the single record at item 2, one place earlier than a list does, since a
    // list has a count before its records.
    ASSERT_TRUE(ovw::ReadSymbolRecord(Call(platform, ovw::opSymbolInfo, {nSymbol}), 2, record));
    // 3 is the object status set two calls up, so a later object change still reaches the symbol.
    EXPECT_EQ(record.nStatus, 3);
    EXPECT_EQ(record.apps, (std::set<std::string>{"Mapwick"}));

    // Severity 4 and the text appear in the event browser's text as " severity 4 Cover open" on a
    // line of their own.
    EXPECT_EQ(Result(Call(platform, ovw::opAlertMsg, {std::int32_t{4}, std::string("Cover open")})), 0);
    const std::string events = TextAt(Call(platform, ovw::opEvents), 2);
    EXPECT_NE(events.find(" severity 4 Cover open\n"), std::string::npos) << events;

    // The seam: one failure with its text, then the call works again.
    platform.FailNext(ovw::opSetSymbolType, "OVw: the map is locked");
    // Only this one call of opSetSymbolType fails: it returns errInjected, and the text given to
    // FailNext comes back as item 1.
    const ovw::CMessage failed = Call(platform, ovw::opSetSymbolType, {nSymbol, std::string("Printer:X")});
    EXPECT_EQ(Result(failed), ovw::errInjected);
    EXPECT_EQ(TextAt(failed, 1), "OVw: the map is locked");
    // The same request now succeeds, because the failure set up through the seam was used up by
    // one call.
    EXPECT_EQ(Result(Call(platform, ovw::opSetSymbolType, {nSymbol, std::string("Printer:X")})), 0);

    // Requests without their items, or with items of another kind.
    const struct {
        // The op to send, given as its raw number so that an unknown one can be sent too.
        std::uint16_t nOp;
        // The items, each case missing one the op needs or giving a text where it needs an int.
        std::vector<ovw::CItem> items;
    } bad[] = {
        {ovw::opAddNode, {std::int32_t{1}}},
        {ovw::opSetSymbolType, {std::string("1"), std::string("x")}},
        {ovw::opFieldValue, {nObject}},
        {ovw::opAlertMsg, {std::string("4")}},
        {999, {}},
    };
    // Every case answers errBadRequest; the op number is printed so that a failing case can be
    // told apart.
    for (const auto& c : bad)
        EXPECT_EQ(Result(Call(platform, c.nOp, c.items)), ovw::errBadRequest) << c.nOp;
    // A well-formed request naming a symbol that does not exist answers errNoRecord, not
    // errBadRequest.
    EXPECT_EQ(Result(Call(platform, ovw::opSymbolInfo, {std::int32_t{424242}})), ovw::errNoRecord);
}

} // namespace

namespace {

// Reads any int item of a message, not only the result at item 0, and gives -1 if Int leaves it as
// it is.
std::int32_t IntAt(const ovw::CMessage& a_message, std::size_t a_n)
{
    std::int32_t n = -1;
    a_message.Int(a_n, n);
    return n;
}

// What one listening session receives: event code, qualifier, map name, ids, masks.
struct CReceived {
    // Item 0 of an evEvent message.
    std::int32_t nEvent;
    // Item 1; the test below expects 5 for the session's own change and 3 for one made by another
    // connection.
    std::int32_t nQualifier;
    // Item 2, the name of the map the event belongs to.
    std::string strMap;
    // Item 5, the ids of what changed.
    std::vector<std::uint32_t> ids;
    // Item 6, one mask per id.
    std::vector<std::uint32_t> masks;
    // The defaulted comparison covers all five members, which lets whole event lists be checked
    // with one EXPECT_EQ.
    bool operator==(const CReceived&) const = default;
};

std::vector<CReceived> EventsOf(ovw::CPlatform& a_platform, std::uint32_t a_nSession)
{
    std::vector<CReceived> received;
    // TakeOutbox hands over everything queued, so messages for other sessions or of other kinds
    // are dropped here and never seen by a later call.
    for (const ovw::COutgoing& out : a_platform.TakeOutbox()) {
        if (out.nSession != a_nSession || out.message.nKind != ovw::evEvent)
            continue;
        // Items 3 and 4 are not read.
        CReceived r{IntAt(out.message, 0), IntAt(out.message, 1), TextAt(out.message, 2), {}, {}};
        out.message.List(5, r.ids);
        out.message.List(6, r.masks);
        received.push_back(r);
    }
    return received;
}

} // namespace

// Sessions: what each one asked for reaches it, its own changes come back
// with the own-change qualifier, actions reach the applications that
// registered them, and a session speaks only for itself.
TEST_F(Platform, SessionsGetTheirEventsAndActions)
{
    ovw::CPlatform platform(m_dir.string());
    platform.SetStation("127.0.0.5");
    ASSERT_EQ(Result(Call(platform, ovw::opCreateMap, {std::string("M"), std::int32_t{2}})), 0);
    // Joining with an empty name gives a new session: its id is item 2, a product text is item 3,
    // and the station with ":ovw" is item 4.
    const ovw::CMessage joined = Call(platform, ovw::opJoin, {std::string()});
    const std::int32_t nPlugin = IntAt(joined, 2);
    EXPECT_EQ(TextAt(joined, 3), "Lumet for OpenView");
    EXPECT_EQ(TextAt(joined, 4), "127.0.0.5:ovw");
    const std::int32_t nOther = IntAt(Call(platform, ovw::opJoin, {std::string("Other")}), 2);
    ASSERT_GT(nPlugin, 0);
    ASSERT_NE(nPlugin, nOther);
    const auto plugin = static_cast<std::uint32_t>(nPlugin);
    // Handle's second argument is the connection the request comes from; here it is the plugin
    // session itself. Events 1, 3, 32 and 33 are the only codes the plugin receives below.
    for (std::int32_t nEvent : {1, 3, 32, 33})
        EXPECT_EQ(Result(platform.Handle({ovw::opAddCallback, 1, {nPlugin, nEvent}}, plugin)), 0);
    // Event code 7 is refused with errNoRecord.
    EXPECT_EQ(Result(platform.Handle({ovw::opAddCallback, 1, {nPlugin, std::int32_t{7}}}, plugin)), ovw::errNoRecord);
    // Another connection cannot register for this session.
    EXPECT_EQ(Result(platform.Handle({ovw::opAddCallback, 1, {nPlugin, std::int32_t{3}}}, 0)), ovw::errNoRecord);
    EXPECT_EQ(Result(platform.Handle({ovw::opAddAction, 1, {nPlugin, std::string("Detail")}}, plugin)), 0);

    // Opening the map is the first event the plugin receives: code 3 with qualifier 0.
    ASSERT_EQ(Result(Call(platform, ovw::opOpenMap, {std::string("M"), std::int32_t{2}})), 0);
    const std::int32_t nSubmap = IntAt(Call(platform, ovw::opAddSubmap, {std::string("S"), std::int32_t{0}}), 2);
    const ovw::CMessage node = Call(platform, ovw::opAddNode,
                                    {nSubmap, std::string("p"), std::string("p"), std::int32_t{2},
                                     std::string("lan0 up 127.0.0.11"), std::int32_t{1}, std::int32_t{0},
                                     std::int32_t{1}});
    const auto object = static_cast<std::uint32_t>(IntAt(node, 2));
    const auto symbol = static_cast<std::uint32_t>(IntAt(node, 3));
    const auto submap = static_cast<std::uint32_t>(nSubmap);
    // Opening the map, adding the submap and adding the node give events 3, 32 and 33 in that
    // order. The submap event carries the submap id with mask 0x40, and the symbol event carries
    // the symbol id with mask 0x1000.
    EXPECT_EQ(EventsOf(platform, plugin), (std::vector<CReceived>{
                                              {3, 0, "M", {}, {}},
                                              {32, 2, "M", {submap}, {0x40}},
                                              {33, 2, "M", {symbol}, {0x1000}},
                                          }));
    // Its own change comes back with qualifier 5; one made elsewhere with 3.
    EXPECT_EQ(Result(platform.Handle({ovw::opSetSymbolType, 1, {static_cast<std::int32_t>(symbol), std::string("T")}},
                                     plugin)), 0);
    EXPECT_EQ(Result(Call(platform, ovw::opSetSymbolApp, {static_cast<std::int32_t>(symbol), std::string("A")})), 0);
    EXPECT_EQ(Result(Call(platform, ovw::opSetStatusOnSymbol, {static_cast<std::int32_t>(symbol), std::int32_t{4}})), 0);
    // The submap change reaches the plugin as event 32 with qualifier 3 and mask 0x80, after the
    // symbol events.
    EXPECT_EQ(Result(Call(platform, ovw::opSetSubmap, {nSubmap, std::int32_t{0x100}})), 0);
    EXPECT_EQ(EventsOf(platform, plugin), (std::vector<CReceived>{
                                              {33, 5, "M", {symbol}, {0x800}},
                                              {33, 3, "M", {symbol}, {0x200}},
                                              {32, 3, "M", {submap}, {0x80}},
                                          }));

    // The same look again changes nothing: nobody is told.
    EXPECT_EQ(Result(Call(platform, ovw::opSetSymbolType, {static_cast<std::int32_t>(symbol), std::string("T")})), 0);
    EXPECT_TRUE(EventsOf(platform, plugin).empty());

    // An action reaches the session that registered it, with the selection.
    const ovw::CMessage told =
        Call(platform, ovw::opInvokeAction, {std::string("Detail"), std::vector<std::uint32_t>{object}, std::string()});
    // Item 2 is 1 here, matching the single evAction message found in the outbox.
    EXPECT_EQ(IntAt(told, 2), 1);
    std::vector<ovw::COutgoing> out = platform.TakeOutbox();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].nSession, plugin);
    EXPECT_EQ(out[0].message.nKind, ovw::evAction);
    std::vector<std::uint32_t> selected;
    // The evAction message carries the selection as item 1 and the map name as item 2.
    ASSERT_TRUE(out[0].message.List(1, selected));
    EXPECT_EQ(selected, (std::vector<std::uint32_t>{object}));
    EXPECT_EQ(TextAt(out[0].message, 2), "M");
    // The third item names the application "Other", the session that registered no action, so
    // nothing receives it and the call answers errNoRecord.
    EXPECT_EQ(Result(Call(platform, ovw::opInvokeAction,
                          {std::string("Detail"), std::vector<std::uint32_t>{}, std::string("Other")})),
              ovw::errNoRecord);

    // The session ends: told once, and no one may join afterwards.
    EXPECT_EQ(Result(Call(platform, ovw::opEndSession)), 0);
    EXPECT_EQ(EventsOf(platform, plugin), (std::vector<CReceived>{{1, 0, "M", {}, {}}}));
    EXPECT_TRUE(platform.SessionEnded());
    // A second end still answers 0 but queues no second event.
    EXPECT_EQ(Result(Call(platform, ovw::opEndSession)), 0);
    EXPECT_TRUE(EventsOf(platform, plugin).empty());
    // After the end, a join is refused with a result other than 0.
    EXPECT_NE(Result(Call(platform, ovw::opJoin, {std::string()})), 0);
    // Once the plugin session is dropped, the action it registered has no receiver, and invoking
    // it answers errNoRecord.
    platform.DropSession(plugin);
    EXPECT_EQ(Result(Call(platform, ovw::opInvokeAction,
                          {std::string("Detail"), std::vector<std::uint32_t>{}, std::string()})),
              ovw::errNoRecord);
}

// The test seam named by the client library's call names.
TEST_F(Platform, AFailureInjectedByCallName)
{
    ovw::CPlatform platform(m_dir.string());
    // The seam is also reachable as a request, with the call named as the client library names it.
    EXPECT_EQ(Result(Call(platform, ovw::opFailNext, {std::string("OVwGetMapInfo"), std::string("down")})), 0);
    const ovw::CMessage failed = Call(platform, ovw::opGetMapInfo);
    EXPECT_EQ(Result(failed), ovw::errInjected);
    EXPECT_EQ(TextAt(failed, 1), "down");
    // The failure was used up by one call; the next one answers as it would have without it,
    // errNoMap, because no map was opened.
    EXPECT_EQ(Result(Call(platform, ovw::opGetMapInfo)), ovw::errNoMap);
    // A call name the platform does not know is refused with errNoRecord.
    EXPECT_EQ(Result(Call(platform, ovw::opFailNext, {std::string("OVwNothing"), std::string("x")})), ovw::errNoRecord);
}

// A submap read a page at a time gives what one list gives, in the same
// order, each page saying how many follow it; with an application, only its
// symbols are counted and paged.
TEST_F(Platform, ASubmapReadAPageAtATime)
{
    ovw::CPlatform platform(m_dir.string());
    ASSERT_EQ(Result(Call(platform, ovw::opCreateMap, {std::string("M"), std::int32_t{2}})), 0);
    ASSERT_EQ(Result(Call(platform, ovw::opOpenMap, {std::string("M"), std::int32_t{2}})), 0);
    // Seven nodes on submap 1; the symbols for i = 1 and i = 4 (i % 3 == 1) get "Mapwick", so the
    // application's list should hold 2 of the 7.
    for (int i = 0; i < 7; ++i) {
        const std::string strName = "h" + std::to_string(i);
        std::int32_t nSymbol = 0;
        ASSERT_TRUE(Call(platform, ovw::opAddNode,
                         {std::int32_t{1}, strName, strName, std::int32_t{1}, std::string(), std::int32_t{1},
                          std::int32_t{0}, std::int32_t{0}})
                        .Int(3, nSymbol));
        if (i % 3 == 1) {
            ASSERT_EQ(Result(Call(platform, ovw::opSetSymbolApp, {nSymbol, std::string("Mapwick")})), 0);
        }
    }
    // A page puts the number left as item 2 and its count as item 3, so its records start at item
    // 4 and are kSymbolItems items apart.
    auto ids = [](const ovw::CMessage& a_answer, std::size_t a_nCount) {
        std::vector<std::uint32_t> found;
        for (std::size_t i = 0; i < a_nCount; ++i) {
            ovw::CSymbol symbol;
            EXPECT_TRUE(ovw::ReadSymbolRecord(a_answer, 4 + i * ovw::kSymbolItems, symbol));
            found.push_back(symbol.nId);
        }
        return found;
    };
    for (const std::string strApp : {"", "Mapwick"}) {
        const ovw::CMessage whole = Call(platform, ovw::opListSymbols, {std::int32_t{1}, strApp});
        std::int32_t nWhole = 0;
        ASSERT_TRUE(whole.Int(2, nWhole));
        std::vector<std::uint32_t> expected;
        for (std::int32_t i = 0; i < nWhole; ++i) {
            ovw::CSymbol symbol;
            ASSERT_TRUE(ovw::ReadSymbolRecord(whole, 3 + static_cast<std::size_t>(i) * ovw::kSymbolItems, symbol));
            expected.push_back(symbol.nId);
        }
        ASSERT_EQ(expected.size(), strApp.empty() ? 7u : 2u);
        std::vector<std::uint32_t> paged;
        // nLeft starts at 1 only to enter the loop, and nAfter 0 asks for the first page.
        std::int32_t nLeft = 1, nCount = 0, nAfter = 0;
        while (nLeft > 0) {
            // The extra items are the id to read after and the page size, at most 2. For 7 symbols
            // the pages hold 2, 2, 2 and 1 with 5, 3, 1 and 0 left; for "Mapwick" a single page of
            // 2 leaves 0.
            const ovw::CMessage page = Call(platform, ovw::opListSymbols, {std::int32_t{1}, strApp, nAfter, std::int32_t{2}});
            ASSERT_EQ(Result(page), 0);
            ASSERT_TRUE(page.Int(2, nLeft) && page.Int(3, nCount));
            ASSERT_LE(nCount, 2);
            const std::vector<std::uint32_t> got = ids(page, static_cast<std::size_t>(nCount));
            paged.insert(paged.end(), got.begin(), got.end());
            EXPECT_EQ(static_cast<std::size_t>(nLeft), expected.size() - paged.size()) << strApp;
            // got.back() below needs at least one record; a page that held none while symbols were
            // left would otherwise repeat the same request forever.
            ASSERT_FALSE(got.empty());
            // The next page starts after the last id this page held.
            nAfter = static_cast<std::int32_t>(got.back());
        }
        EXPECT_EQ(paged, expected) << strApp;
    }
    // A page size of 0, a negative one, or one more than kMaxSymbolInfos is refused as
    // errBadRequest.
    for (const std::int32_t nMost : {0, -1, static_cast<std::int32_t>(ovw::kMaxSymbolInfos) + 1})
        EXPECT_EQ(Result(Call(platform, ovw::opListSymbols, {std::int32_t{1}, std::string(), std::int32_t{0}, nMost})),
                  ovw::errBadRequest) << nMost;
}
