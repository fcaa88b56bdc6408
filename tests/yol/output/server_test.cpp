// YOL.SERVER: its life, step start and end with their owner, the ownership
// claim, and opening, changing and closing destinations through `presentation`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/yol/output/routing_fixture.h"
#include "yol/core/graphics_switch.h"
#include "support/temp_libraries.h"
#include "hostcm/translation_tables.h"
#include "host/core/encodings.h"
#include "host/stores/registry.h"
#include "host/stores/filerefs.h"
#include "yol/output/server/server_templates.h"

using namespace testing_support;
using namespace testing_support::routing;

namespace {
using Strings = std::vector<std::string>;

// Drives a real server object through its selectors and checks three things: the records in its
// data, the calls the recording adapters heard, and the log text. Opening with a keyword makes a
// destination record, passes a list of options on to the adapter, and sets a bit for its kind in
// the session block. Steps and ownership claims go through the same server, so an owner set by one
// call decides whether the next is accepted. Several tests also change the preference list or the
// static graph document in the session block, which the server reads at a later broadcast or run
// end.
class Server : public RoutingSession {
 protected:
  Status init(const char* procedure, int64_t owner) {
    // The items are found by position, all with id 0: the procedure name, an empty pointer, then
    // the owner.
    AttributeItem items[] = {item_text(0, procedure), item_ptr(0, nullptr), item_i64(0, owner)};
    return send(server_, sel::init, std::span<AttributeItem>(items));
  }
  std::string procedure() { return std::string(data()->procedure.text, data()->procedure.length); }
  int32_t destinations() {
    int32_t n = 0;
    // Counts by walking the linked records, so it also shows whether a refused open left one
    // behind.
    for (DestinationRecord* r = data()->destinations; r; r = r->next) ++n;
    return n;
  }
};

TEST_F(Server, ARunModeThatCannotBeReadMeansNoResultsWindow) {
  EXPECT_EQ(data()->run_mode, 0);
  EXPECT_EQ(data()->subset_count, -1);
  EXPECT_EQ(data()->overall.empty_match, 1);
  EXPECT_NE(block_->path_manager, nullptr);
}

TEST_F(Server, AStepOfAnotherOwnerFailsAndChangesNothing) {
  ASSERT_EQ(init("DOCUMENT", 7), 0);
  // Owner 0 is not a free pass: while 7 owns the step, an init with owner 0 is refused like any
  // other owner.
  EXPECT_EQ(init("PRINT", 0), servstatus::owned_elsewhere);
  EXPECT_EQ(procedure(), "DOCUMENT");
  EXPECT_EQ(data()->owner, 7);
  // The same owner and name keep the saved name; another name is saved.
  ASSERT_EQ(init("document", 7), 0);
  EXPECT_EQ(data()->saved_procedure.length, 0);
  ASSERT_EQ(init("MEANS", 7), 0);
  // The saved name is the one being replaced, spelled as the first init gave it, not the later
  // "document".
  EXPECT_EQ(std::string(data()->saved_procedure.text), "DOCUMENT");
  EXPECT_EQ(procedure(), "MEANS");
}

TEST_F(Server, TheOwnershipClaim) {
  // The claim carries a name and the owner in the third item. Owner 7 may claim again, owner 8 may
  // not, and until unlock even a step start with owner 0 is refused.
  ASSERT_EQ(send(server_, sel::lockit, item_text(0, "REPLAY"), item_i32(0, 0), item_i64(0, 7)), 0);
  EXPECT_EQ(send(server_, sel::lockit, item_text(0, "OTHER"), item_i32(0, 0), item_i64(0, 8)),
            servstatus::owned_elsewhere);
  EXPECT_EQ(send(server_, sel::lockit, item_text(0, "REPLAY"), item_i32(0, 0), item_i64(0, 7)), 0);
  EXPECT_EQ(init("PRINT", 0), servstatus::owned_elsewhere);
  ASSERT_EQ(send(server_, sel::unlock), 0);
  EXPECT_EQ(init("PRINT", 0), 0);
}

TEST_F(Server, OneKeywordTwiceIsOneDestinationThatHearsAgain) {
  const int64_t a = open("HTML");
  const int64_t b = open("HTML");
  // The second open finds the record of the first and returns its identity, yet the adapter is
  // sent a second presentation.
  EXPECT_EQ(a, b);
  EXPECT_EQ(destinations(), 1);
  EXPECT_EQ(calls(sel::presentation).size(), 2u);
  // The pass-on list starts with the destination's own list; the session's
  // character set (2020, UTF-8) ends it.
  EXPECT_EQ(recorder().calls[0], "HTML#" + std::to_string(a) + " 525 0 2701 897 2020");
}

TEST_F(Server, AKeptDestinationOpensAnewGetsItsIdAndSurvivesCloseAll) {
  // Unlike a plain keyword, a repeated open with keep_open makes a second record, so a and b
  // differ.
  const int64_t a = open("HTML", {item_flag(attr::keep_open, 1)});
  const int64_t b = open("HTML", {item_flag(attr::keep_open, 1)});
  const int64_t c = open("PDF");
  EXPECT_NE(a, b);
  // Compared with the list of a plain open, 427 comes in ahead of the defaults and 507 is added at
  // the very end.
  EXPECT_EQ(recorder().calls[0], "HTML#" + std::to_string(a) + " 525 0 427 2701 897 2020 507");
  ASSERT_EQ(send(server_, sel::presentation, item_flag(attr::close_all, 1)), 0);
  // Three were open; closing all removes only the PDF, which was opened without keep_open, and
  // leaves two.
  EXPECT_EQ(destinations(), 2);
  EXPECT_EQ(find_destination(data(), c, {}), nullptr);
}

TEST_F(Server, AKindBitGoesWithTheLastDestinationOfItsKind) {
  const int64_t a = open("HTML");
  // A name of its own keeps this from being taken as the first HTML destination again.
  const int64_t b = open("HTML", {item_text(attr::dest_name, "second")});
  EXPECT_NE(a, b);
  EXPECT_TRUE(block_->options & destkind::markup_html);
  ASSERT_EQ(close(a), 0);
  // The bit must outlast a, because b is of the same kind and still open.
  EXPECT_TRUE(block_->options & destkind::markup_html);
  ASSERT_EQ(close(b), 0);
  EXPECT_FALSE(block_->options & destkind::markup_html);
  EXPECT_EQ(data()->open_count, 0);
  EXPECT_EQ(calls(sel::release_context).size(), 2u);
}

// Each adapter lives in a host context named after its keyword, shared by
// the destinations of that keyword; closing the last of them ends it.
TEST_F(Server, ClosingTheLastDestinationOfAContextEndsIt) {
  using Names = std::vector<std::string>;
  const Names before = adapter_contexts();
  const int64_t a = open("HTML");
  const int64_t b = open("HTML", {item_text(attr::dest_name, "second")});
  const int64_t c = open("PDF");
  auto added = [&] {
    Names now = adapter_contexts();
    // Takes away one copy of each earlier name, so a context that this test adds still shows even
    // if one of that name was there before.
    for (const std::string& n : before) now.erase(std::find(now.begin(), now.end(), n));
    std::sort(now.begin(), now.end());
    return now;
  };
  // Three destinations make two contexts, as both HTML ones share theirs.
  EXPECT_EQ(added(), (Names{"HTML", "PDF"}));
  ASSERT_EQ(close(c), 0);
  EXPECT_EQ(added(), (Names{"HTML"}));
  ASSERT_EQ(close(a), 0);
  EXPECT_EQ(added(), (Names{"HTML"})) << "the second HTML destination still lives in it";
  EXPECT_NE(find_destination(data(), b, {}), nullptr);
  ASSERT_EQ(close(b), 0);
  EXPECT_EQ(added(), Names{});
}

TEST_F(Server, TheKindComesFromThePackage) {
  // Several packages share a kind: PML and MARKUP give 0x8000, DATA and FILE give 8. A package
  // with no kind, here XML, gives 0 and so sets no bit.
  const struct {
    const char* package;
    int32_t kind;
  } cases[] = {{"HTML", 2},    {"PDF", 0x2000}, {"PML", 0x8000},  {"MONO", 4},    {"MARKUP", 0x8000},
               {"MEAS", 0x80000}, {"DOCUMENT", 64}, {"DATA", 8}, {"FILE", 8}, {"LAYOUT", 16},
               {"RTF", 0x10000}, {"XML", 0}};
  for (const auto& c : cases) EXPECT_EQ(kind_from_package(c.package), c.kind) << c.package;
}

TEST_F(Server, AnInstanceIdOfFortyCharactersIsCut) {
  const std::string id(40, 'i');
  // The id of 40 characters is cut to 32 in the record name, but the open goes through; the log
  // message quotes all 40.
  open("HTML", {item_text(attr::instance_id, id)});
  ASSERT_NE(data()->destinations, nullptr);
  EXPECT_EQ(record_name(data()->destinations), "HTML(" + id.substr(0, 32) + ")");
  EXPECT_NE(log_.find("ID name " + id + " is not valid."), std::string::npos) << log_;
}

TEST_F(Server, A36thPassOnEntryOpensNothing) {
  host_debug_log(true);
  std::vector<AttributeItem> items = {item_text(attr::keyword, "HTML")};
  // The keyword and 34 options with ids 3000 to 3033 make 35 items, which are still accepted.
  for (int16_t i = 0; i < 34; ++i) items.push_back(item_i32(static_cast<int16_t>(3000 + i), i));
  EXPECT_EQ(send(server_, sel::presentation, std::span<AttributeItem>(items)), 0);
  EXPECT_EQ(destinations(), 1);
  items.push_back(item_i32(3100, 1));
  // Without another name this request would reach the HTML destination already open, and the count
  // of 1 below would not show that a new one was refused.
  items.push_back(item_text(attr::dest_name, "other"));
  EXPECT_EQ(send(server_, sel::presentation, std::span<AttributeItem>(items)), st::reported);
  host_debug_log(false);
  EXPECT_EQ(destinations(), 1);
  EXPECT_NE(log_.find("YOL Server PBLOCK overflow on OM_PRESENTATION."), std::string::npos) << log_;
}

TEST_F(Server, NamesLongerThanTheirFieldsAreRefused) {
  const struct {
    // Both texts are one character too long: 33 for a translation table, and 9 for a target, where
    // "FILEREF8" with exactly 8 is accepted further down.
    int16_t id;
    std::string text;
  } cases[] = {{attr::trantab, std::string(33, 't')}, {attr::target, "TOOLONGNM"}};
  for (const auto& c : cases) {
    EXPECT_EQ(send(server_, sel::presentation, item_text(attr::keyword, "HTML"), item_text(c.id, c.text)),
              st::reported);
    // The refusal comes with no record left behind, so the next case starts from an empty list.
    EXPECT_EQ(destinations(), 0);
  }
  // One message for each of the two refused names.
  EXPECT_EQ(count_in_log("ERROR: The "), 2u) << log_;
  EXPECT_EQ(send(server_, sel::presentation, item_text(attr::keyword, "HTML"), item_text(attr::target, "FILEREF8")),
            0);
  EXPECT_EQ(destinations(), 1);
}

// Options checked against the host: an unknown translation table or encoding
// is reported and left out; a fileref's encoding, and the character set of the
// encoding, reach a new destination.
TEST_F(Server, HostCheckedOptionsAndTheFilerefsEncoding) {
  TempLibraries libraries("server-trantab");
  // The 5 is the length of the name; the bytes after "MYTAB" stay zero.
  TableName table{5, {}};
  std::memcpy(table.name, "MYTAB", 5);
  const std::vector<uint8_t> bytes(256, 'x');
  ASSERT_EQ(zputtab(&table, bytes.data(), nullptr), 0);
  // The fileref name is padded with blanks to its full eight characters and has no terminating
  // zero.
  char out[8] = {'O', 'U', 'T', ' ', ' ', ' ', ' ', ' '};
  ASSERT_EQ(xxrasgn(out, "/tmp/never-written.html"), 0);
  int32_t latin1 = 0;
  // Turns the encoding name, given with its length of 6, into the number that the fileref call
  // below takes.
  ASSERT_EQ(wztxcei("latin1", 6, &latin1), 0);
  ASSERT_EQ(host_fileref_set_encoding(out, latin1), 0);
  // Each list is compared in full, so order counts as well as content. "mytab" finds the table
  // stored as "MYTAB", and 2020 then drops out. A target adds 526, and the encoding of its fileref
  // shows as 2578 behind 2701; an encoding given in the request moves 2578 ahead of it.
  const struct {
    std::vector<AttributeItem> items;
    std::string ids;  // of the pass-on list after entry 0
    std::string log;
  } cases[] = {
      {{item_text(attr::trantab, "NOSUCH")}, "2701 897 2020", "No translation table NOSUCH was found"},
      {{item_text(attr::trantab, "mytab")}, "898 2701 3489 897", ""},
      {{item_text(attr::encoding, "klingon")}, "2701 897 2020", "klingon is not a known encoding"},
      {{item_text(attr::target, "OUT")}, "526 2701 2578 897 2020", ""},
      {{item_text(attr::target, "OUT"), item_text(attr::charset, " ")}, "526 3489 2701 2578 897", ""},
      {{item_text(attr::target, "OUT"), item_text(attr::encoding, "utf-8")}, "526 2578 2701 897 2020", ""},
      {{item_text(attr::target, "OBJECTSERVER")}, "526 2701 897 2020", ""},
  };
  for (const auto& c : cases) {
    // Calls and log are emptied for each case, so calls[0] is this open and a message from an
    // earlier case cannot satisfy the search.
    recorder().calls.clear();
    log_.clear();
    std::vector<AttributeItem> items = c.items;
    const int64_t id = open("HTML", items);
    ASSERT_FALSE(recorder().calls.empty());
    EXPECT_EQ(recorder().calls[0], "HTML#" + std::to_string(id) + " 525 0 " + c.ids) << c.ids;
    if (!c.log.empty()) {
      EXPECT_NE(log_.find(c.log), std::string::npos) << log_;
    }
    // Closing matters for the next case: a plain HTML open would otherwise find this destination
    // instead of making a new one.
    ASSERT_EQ(close(id), 0);
  }
  xxrdasg(out);
}

TEST_F(Server, AnAdapterThatRefusesItsPresentationIsDeleted) {
  // Script 1 belongs to the first adapter made, the one recorded below as HTML#1.
  recorder().scripts[1].answers[sel::presentation] = st::reported;
  EXPECT_EQ(send(server_, sel::presentation, item_text(attr::keyword, "HTML")), st::reported);
  EXPECT_EQ(destinations(), 0);
  // The last thing the adapter hears is its own delete, so a failed open leaves neither a record
  // nor an adapter object.
  EXPECT_EQ(recorder().calls.back(), "HTML#1 delete");
}

TEST_F(Server, ANewDestinationJoinsTheRunningStep) {
  // The step has to be running before the open. The adapter's presentation is then calls[0], and
  // the start of the step follows as calls[1].
  ASSERT_EQ(init("PRINT", 0), 0);
  const int64_t a = open("HTML");
  EXPECT_EQ(recorder().calls[1], "HTML#" + std::to_string(a) + " 298 138 139");
}

TEST_F(Server, PreferredDestinationsOpenMonospaceFirstAndOnlyOnce) {
  add_recording_adapter("MONOSPACE");
  AttributeItem html[] = {item_text(attr::keyword, "HTML")};
  AttributeItem mono[] = {item_text(attr::keyword, "MONOSPACE")};
  // HTML is listed first on purpose, so that the order of opening cannot come from the order of
  // the list.
  PreferenceEntry entries[] = {{1, 1, html}, {1, 1, mono}};
  // The entries are local to this test, so the block has to get its own list back before they go
  // away.
  const PreferenceList saved = block_->destination_preferences;
  block_->destination_preferences = PreferenceList{2, 2, entries};
  // -1 stands until the preferences have been applied; the broadcast turns it into 0.
  EXPECT_EQ(data()->preference_state, -1);
  broadcast(sel::add_output, nullptr);  // the first broadcast applies them
  EXPECT_EQ(data()->preference_state, 0);
  EXPECT_EQ(calls(sel::presentation), Strings({"MONOSPACE#1", "HTML#2"}));
  // Destinations opened from preferences go to the front of the list, so
  // they come before any opened earlier, the last opened first.
  EXPECT_EQ(calls(sel::add_output), Strings({"HTML#2", "MONOSPACE#1"}));
  // Reset: the next broadcast opens only what is not open.
  ASSERT_EQ(send(server_, sel::preferences), 0);
  // Identity 2 is the HTML destination. MONOSPACE#1 stays open, so the broadcast after the reset
  // opens HTML alone, with the next identity, 3.
  ASSERT_EQ(close(2), 0);
  recorder().calls.clear();
  broadcast(sel::add_output, nullptr);
  EXPECT_EQ(calls(sel::presentation), Strings({"HTML#3"}));
  block_->destination_preferences = saved;
}

// A destination the preferences open takes its entry's options behind the
// list's first entry, checked as given ones are, then 3414; its keyword and
// empty instance items stay out. Options the statement gave win.
TEST_F(Server, PreferredOptionsAreMergedIntoThePassOnList) {
  struct Case {
    const char* name;
    std::vector<AttributeItem> entry;  // behind the keyword "HTML"
    std::string ids;                   // of the pass-on list, behind "525 0"
    const char* log;
  };
  // In the first case the two ids ahead of 3414 are the options with a value: 897 for the line end
  // and 380 for the style.
  const Case cases[] = {
      {"options and the instance items", {item_text(attr::tagset, ""), item_text(attr::dest_name, ""),
        item_text(attr::line_end, "\r\n"), item_text(attr::style, "Journal")},
       "897 380 3414 103 2701 559 2020", ""},  // the merged line end stands for the default
      {"an unknown translation table is left out", {item_text(attr::trantab, "NOSUCH")},
       "3414 2701 559 897 2020", "NOSUCH"},
      {"an empty character set means none", {item_text(attr::charset, "")}, "3489 3414 2701 559 897", ""},
  };
  const PreferenceList saved = block_->destination_preferences;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<AttributeItem> items{item_text(attr::keyword, "HTML")};
    items.insert(items.end(), c.entry.begin(), c.entry.end());
    // Both counts are the number of items, with the keyword included.
    PreferenceEntry entry{static_cast<int16_t>(items.size()), static_cast<int16_t>(items.size()), items.data()};
    block_->destination_preferences = PreferenceList{1, 1, &entry};
    ASSERT_EQ(send(server_, sel::preferences), 0);
    // Back to the state before preferences are applied, so that this round's broadcast opens the
    // destination from this round's entry.
    data()->preference_state = -1;
    recorder().calls.clear();
    log_.clear();
    broadcast(sel::add_output, nullptr);
    ASSERT_FALSE(recorder().calls.empty());
    const std::string& first = recorder().calls[0];
    // Identities grow from case to case, so the comparison starts at the first blank, behind the
    // "HTML#n" part.
    EXPECT_EQ(first.substr(first.find(' ')), " 525 0 " + c.ids);
    if (*c.log) {
      EXPECT_NE(log_.find(c.log), std::string::npos) << log_;
    }
    // With the destination still open, the next round would find HTML present and open nothing
    // from its entry.
    ASSERT_EQ(send(server_, sel::presentation, item_flag(attr::close_all, 1)), 0);
  }
  block_->destination_preferences = saved;
}

// The path default the registry gives the destination follows the merged options.
TEST_F(Server, ThePreferredPathComesLast) {
  TempLibraries libraries{"merge"};
  int32_t line = -1;
  // Loads a registry path for HTML destinations, which none of the other preference cases has.
  ASSERT_EQ(host_registry_load_text("", "YOL\\DESTINATIONS\\HTML\nPATH = given\n", &line), 0) << line;
  AttributeItem items[] = {item_text(attr::keyword, "HTML"), item_text(attr::style, "Journal")};
  PreferenceEntry entry{2, 2, items};
  const PreferenceList saved = block_->destination_preferences;
  block_->destination_preferences = PreferenceList{1, 1, &entry};
  broadcast(sel::add_output, nullptr);
  ASSERT_FALSE(recorder().calls.empty());
  const std::string& first = recorder().calls[0];
  // The registry path appears as 1870, behind the merged style (380) and 3414 but ahead of the
  // defaults from 2701 on.
  EXPECT_EQ(first.substr(first.find(' ')), " 525 0 380 3414 1870 2701 559 897 2020");
  ASSERT_EQ(send(server_, sel::presentation, item_flag(attr::close_all, 1)), 0);
  block_->destination_preferences = saved;
  // The lookup of the path must have closed each registry key it opened.
  EXPECT_EQ(host_registry_open_keys(), 0);
}

// The session's static graph document starts afresh when a run ends while
// nobody uses it, and when a connection goes unless exactly one user keeps it.
TEST_F(Server, TheStaticGraphDocumentIsRenewedAtARunsEndAndADisconnection) {
  // Switching the option on opens a document, and its identity is how the test tells a renewed one
  // from one that was kept.
  ASSERT_EQ(yolgrph(block_, grswitch::on, sessopt::static_graph), 0);
  const int64_t first = block_->static_graph->identity;
  ASSERT_NE(first, 0);
  ASSERT_EQ(send(server_, sel::end_run), 0);
  const int64_t second = block_->static_graph->identity;
  // Nobody uses the document yet, so the end of the run closes it and opens another with a new
  // identity.
  EXPECT_NE(second, first);
  EXPECT_EQ(find_destination(data(), first, {}), nullptr) << "the first one was closed";
  EXPECT_NE(find_destination(data(), second, {}), nullptr);
  EXPECT_TRUE(block_->options & sessopt::static_graph);
  // In use: a run's end keeps it; a disconnection keeps it only at exactly one user.
  block_->static_graph->use_count = 1;
  ASSERT_EQ(send(server_, sel::end_run), 0);
  ASSERT_EQ(send(server_, sel::disconnect, item_i64(0, 12345)), 0);
  EXPECT_EQ(block_->static_graph->identity, second);
  // With two users the disconnection renews the document, although the single user just before
  // kept it.
  block_->static_graph->use_count = 2;
  ASSERT_EQ(send(server_, sel::disconnect, item_i64(0, 12345)), 0);
  EXPECT_NE(block_->static_graph->identity, second);
  block_->static_graph->use_count = 0;
  // Without the document nothing is opened.
  ASSERT_EQ(yolgrph(block_, grswitch::off, sessopt::static_graph), 0);
  // Counted after the document has been switched off, so an unchanged number shows that the run's
  // end opened no new one.
  const int32_t open = destinations();
  ASSERT_EQ(send(server_, sel::end_run), 0);
  EXPECT_EQ(destinations(), open);
  EXPECT_EQ(block_->static_graph->identity, 0);
}

TEST_F(Server, AnUnknownKeywordIsAnErrorAndLeavesNoRecord) {
  EXPECT_TRUE(failed(send(server_, sel::presentation, item_text(attr::keyword, "NOSUCH"))));
  EXPECT_EQ(destinations(), 0);
  EXPECT_NE(log_.find("ERROR: "), std::string::npos) << log_;
}

TEST_F(Server, ADataSetEntryWithABadNameChangesNothing) {
  const int64_t ds = open("DOCUMENT", {item_text(attr::dest_name, "DS")});
  ASSERT_EQ(send(server_, sel::dataset, item_text(attr::name, "Good")), 0);
  // Taken once the good name has made its entry; the checks below then look at this same list
  // after each bad name.
  SelectionList& list = find_destination(data(), ds, {})->list;
  SelectionEntry* before = list.first;
  ASSERT_NE(before, nullptr);
  // One name is nothing but blanks, the other is 33 characters long; both end in the same status.
  for (const std::string& bad : {std::string("   "), std::string(33, 'n')}) {
    log_.clear();
    EXPECT_EQ(send(server_, sel::dataset, item_text(attr::name, bad)), pathstatus::bad_name);
    EXPECT_NE(log_.find("ERROR: "), std::string::npos) << log_;
    EXPECT_EQ(list.first, before);
    EXPECT_EQ(before->next, nullptr);
  }
  // Only "Good" reached the adapter, so the names are checked before the request is passed on.
  EXPECT_EQ(calls(sel::dataset).size(), 1u);
}

// No manager at all, a server in its place, or a server beside it: each lookup answers with null
// instead of failing. The last argument is the length of "x".
TEST_F(Server, LookupsThroughTheServerNeedAStringManager) {
  EXPECT_EQ(yolgstl(nullptr, nullptr, nullptr, "x", 1), nullptr);
  EXPECT_EQ(yolgstl(server_, nullptr, nullptr, "x", 1), nullptr);
  EXPECT_EQ(yolgtag(server_, server_, nullptr, "x", 1), nullptr);
}
}  // namespace
