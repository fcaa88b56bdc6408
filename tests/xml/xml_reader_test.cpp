// The XML reader and its event objects over the real XML library: the order
// of the events, the data the SAX and map objects answer, the options, a
// reader deleted in the middle of its document, and hostile documents, each
// of which ends with one logged ERROR and ENDDOCUMENT, nothing read from
// outside the text.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/yol/output/manager_fixture.h"
#include "xml/quvdsi.h"
#include "xml/xml_objects.h"

using namespace testing_support;
using namespace testing_support::routing;

namespace {
// Keeps every object made through make() in made_ and deletes it in TearDown, so a test that stops
// at a failed assertion still releases its readers and their tasks.
class XmlReader : public ManagerSession {
 protected:
  void SetUp() override {
    ManagerSession::SetUp();
    host_register_module("quvdsi", quvdsi);
  }
  // Readers go before the base class ends the session, because each may still have a task running
  // in it.
  void TearDown() override {
    for (Object* o : made_) host_delete(o);
    ManagerSession::TearDown();
  }
  // Makes an object over the document. The bytes must outlive the object when they go by pointer,
  // since they are then read in place; long_text itself is needed only during this call. A
  // document of 65535 bytes still goes as counted text, one of 65536 by pointer.
  Object* make(std::string_view package, std::string_view cls, std::string_view document) {
    // A document longer than a counted text holds comes by pointer.
    XmlLongText long_text{document.data(), static_cast<int64_t>(document.size())};
    AttributeItem text = document.size() > 0xFFFF ? item_ptr(attr::document_text, &long_text)
                                                  : item_text(attr::document_text, document);
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst(package, cls, &o, nullptr, 1, &text), 0) << log_;
    if (o) made_.push_back(o);
    return o;
  }
  // The map class lives in another package than the other classes, so the package is chosen from
  // the class name.
  Object* sax(std::string_view document, std::string_view cls = "saxparser") {
    return make(cls == "map" ? "xmlprsr" : "datastep", cls, document);
  }
  // The object leaves made_ before it is deleted, or TearDown would delete it a second time.
  void drop(Object* o) {
    std::erase(made_, o);
    host_delete(o);
  }
  // The event names until the end, then the answer after it.
  static std::vector<std::string> names(Object* o) {
    std::vector<std::string> out;
    for (int guard = 0; guard < 100000; ++guard) {
      AttributeItem name = item_of(0, ty::text);
      const Status s = send(o, sel::nextevent, name);
      if (s == 1) {
        out.push_back("=1");
        break;
      }
      out.emplace_back(name.text_view());
    }
    return out;
  }
  // Advances to the first event of the name.
  static void to(Object* o, std::string_view event) {
    for (int guard = 0; guard < 100; ++guard) {
      AttributeItem name = item_of(0, ty::text);
      if (send(o, sel::nextevent, name) != 0 || name.text_view() == event) return;
    }
  }
  std::vector<Object*> made_;
};

using V = std::vector<std::string>;

// The rows fix some less obvious rules: STARTDOCUMENT and DECLARATION come only when the text has
// an XML declaration, a comment is reported as SKIPPEDENTITY, blanks around a newline are
// IGNORABLEWHITESPACE while a lone tab is CHARACTERS, and an empty document still gives
// ENDDOCUMENT.
TEST_F(XmlReader, EventsComeInDocumentOrder) {
  const struct {
    const char* document;
    V events;
  } kCases[] = {
      {"<?xml version=\"1.0\"?><a>x</a>", {"STARTDOCUMENT", "DECLARATION", "STARTELEMENT", "CHARACTERS", "ENDELEMENT",
                                           "ENDDOCUMENT", "=1"}},
      {"<a/>", {"STARTELEMENT", "ENDELEMENT", "ENDDOCUMENT", "=1"}},
      {"<p:a xmlns:p=\"urn:p\"/>", {"STARTPREFIXMAPPING", "STARTELEMENT", "ENDELEMENT", "ENDPREFIXMAPPING",
                                    "ENDDOCUMENT", "=1"}},
      {"<a> \n </a>", {"STARTELEMENT", "IGNORABLEWHITESPACE", "ENDELEMENT", "ENDDOCUMENT", "=1"}},
      {"<a>\t</a>", {"STARTELEMENT", "CHARACTERS", "ENDELEMENT", "ENDDOCUMENT", "=1"}},
      {"<a><!--note--><?do it?></a>", {"STARTELEMENT", "SKIPPEDENTITY", "PROCESSINGINSTRUCTION", "ENDELEMENT",
                                       "ENDDOCUMENT", "=1"}},
      {"", {"ENDDOCUMENT", "=1"}},
  };
  for (const auto& c : kCases) EXPECT_EQ(names(sax(c.document)), c.events) << c.document;
  // After the end, every further call answers 1.
  Object* o = sax("<a/>");
  names(o);
  AttributeItem name = item_of(0, ty::text);
  EXPECT_EQ(send(o, sel::nextevent, name), 1);
  EXPECT_EQ(send(o, sel::nextevent, name), 1);
}

// Two items are refused before the reader moves on, so the next correct call still gets the first
// event, STARTELEMENT.
TEST_F(XmlReader, NextEventWantsExactlyOneItem) {
  for (const char* cls : {"saxparser", "map"}) {
    Object* o = sax("<a/>", cls);
    AttributeItem a = item_of(0, ty::text), b = item_of(0, ty::text);
    EXPECT_EQ(send(o, sel::nextevent, a, b), st::too_few_items) << cls;
    EXPECT_EQ(send(o, sel::nextevent, a), 0);
    EXPECT_EQ(a.text_view(), "STARTELEMENT") << "the refused call did not advance";
  }
}

// Walks the attributes of one element past the end and round again. The xmlns:p declaration is not
// counted as an attribute, so r has two: a and p:b. The answer 1 after the last also rewinds, and
// the following call gives a again.
TEST_F(XmlReader, AttributesCycle) {
  Object* o = sax("<r a=\"1\" p:b=\"2\" xmlns:p=\"urn:p\"><e/></r>");
  to(o, "STARTELEMENT");
  // Asks for all four items in one call and hands back three. The qualified name is checked here
  // because a successful call answers it as a single blank for either attribute.
  auto next = [&](std::string* value, std::string* local, std::string* ns) {
    AttributeItem v = item_of(attr::value, ty::text), l = item_of(attr::local_name, ty::text),
                  n = item_of(attr::namespace_text, ty::text), q = item_of(attr::qualified_name, ty::text);
    const Status s = send(o, sel::nextattr, v, l, n, q);
    *value = std::string(v.text_view()), *local = std::string(l.text_view()), *ns = std::string(n.text_view());
    if (s == 0) {
      EXPECT_EQ(q.text_view(), " ");
    }
    return s;
  };
  std::string v, l, n;
  EXPECT_EQ(next(&v, &l, &n), 0);
  EXPECT_EQ(V({v, l, n}), V({"1", "a", " "}));
  EXPECT_EQ(next(&v, &l, &n), 0);
  // For an attribute the namespace item holds the prefix p, not the address urn:p that
  // element_start answers for an element.
  EXPECT_EQ(V({v, l, n}), V({"2", "b", "p"}));
  EXPECT_EQ(next(&v, &l, &n), 1) << "after the last";
  EXPECT_EQ(next(&v, &l, &n), 0) << "then the first again";
  EXPECT_EQ(l, "a");
  AttributeItem none;
  // A call without any item is refused; it is not taken as a request to step to the next
  // attribute.
  EXPECT_EQ(send(o, sel::nextattr, std::span<AttributeItem>()), st::too_few_items);
  // Moving on to the next element replaces the attribute list, so e answers 1 at the first call.
  to(o, "STARTELEMENT");  // <e/>: no attributes
  none = item_of(attr::value, ty::text);
  EXPECT_EQ(send(o, sel::nextattr, none), 1);
}

// Compares a prefixed element with an inner one that has the same local name and no prefix. The
// outer answers p:row, row and urn:p; for the inner the namespace is a single blank, not an empty
// text.
TEST_F(XmlReader, ElementNamesAndPrefixes) {
  Object* o = sax("<p:row xmlns:p=\"urn:p\"><row/></p:row>");
  to(o, "STARTPREFIXMAPPING");
  AttributeItem prefix = item_of(attr::prefix, ty::text), uri = item_of(attr::namespace_name, ty::text);
  EXPECT_EQ(send(o, sel::start_prefix_mapping, prefix, uri), 0);
  EXPECT_EQ(prefix.text_view(), "p");
  EXPECT_EQ(uri.text_view(), "urn:p");
  to(o, "STARTELEMENT");
  AttributeItem q = item_of(attr::qualified_name, ty::text), l = item_of(attr::local_name, ty::text),
                n = item_of(attr::namespace_text, ty::text);
  EXPECT_EQ(send(o, sel::element_start, q, l, n), 0);
  EXPECT_EQ(V({std::string(q.text_view()), std::string(l.text_view()), std::string(n.text_view())}),
            V({"p:row", "row", "urn:p"}));
  to(o, "STARTELEMENT");
  EXPECT_EQ(send(o, sel::element_start, q, n), 0);
  EXPECT_EQ(q.text_view(), "row");
  EXPECT_EQ(n.text_view(), " ");
  // The item carries an id that element_start does not serve, so the call has nothing to fill and
  // is refused.
  AttributeItem bad = item_of(attr::bytes, ty::text);
  EXPECT_EQ(send(o, sel::element_start, bad), st::too_few_items);
}

// SAXPARSER fills 289 only when the caller gave it as an int32; MAP always,
// and sets 440 to 1.
TEST_F(XmlReader, CharactersDifferBetweenTheFamilies) {
  // given is the type the caller puts in the length item, type the one it must have afterwards,
  // and region the value expected in an item that starts as 7.
  const struct {
    const char* cls;
    uint16_t given;
    uint16_t type;
    int32_t region;
  } kCases[] = {{"saxparser", ty::dbl, ty::dbl, 7}, {"saxparser", ty::i32, ty::i32, 7}, {"map", ty::dbl, ty::i32, 1}};
  for (const auto& c : kCases) {
    Object* o = sax("<a>hello</a>", c.cls);
    to(o, "CHARACTERS");
    // The region starts as 7, a value the object would not write, so a 7 afterwards proves it was
    // left alone and a 1 that MAP filled it.
    AttributeItem text = item_of(attr::into_set, ty::text), length = item_of(attr::length, c.given),
                  region = item_i32(attr::region_start, 7);
    // The whole value is zeroed through its double, so the check below can tell an untouched
    // double from one that was written.
    length.v.d = 0;
    EXPECT_EQ(send(o, sel::characters, text, length, region), 0);
    EXPECT_EQ(text.text_view(), "hello");
    EXPECT_EQ(length.type, c.type) << c.cls;
    if (c.type == ty::i32) {
      EXPECT_EQ(length.v.i32, 5);
    } else {
      EXPECT_EQ(length.v.d, 0.0) << "a double stays untouched";
    }
    EXPECT_EQ(region.v.i32, c.region) << c.cls;
  }
}

// The comment's text comes through the name item of skipped_entity. The instruction is split at
// its first blank: "do it now" gives the target do and the data "it now".
TEST_F(XmlReader, CommentsAndInstructions) {
  Object* o = sax("<a><!--note--><?do it now?></a>");
  to(o, "SKIPPEDENTITY");
  AttributeItem text = item_of(attr::name, ty::text), chars = item_of(attr::into_set, ty::text);
  EXPECT_EQ(send(o, sel::skipped_entity, text), 0);
  EXPECT_EQ(text.text_view(), "note");
  EXPECT_EQ(send(o, sel::characters, chars), 0);
  EXPECT_EQ(chars.p.text, nullptr) << "no character data during a comment";
  to(o, "PROCESSINGINSTRUCTION");
  AttributeItem target = item_of(attr::event_target, ty::text), data = item_of(attr::bytes, ty::text);
  EXPECT_EQ(send(o, sel::processing_instruction, target, data), 0);
  EXPECT_EQ(target.text_view(), "do");
  EXPECT_EQ(data.text_view(), "it now");
}

// A record read after its event stays as it was, however far the reader could run.
TEST_F(XmlReader, RecordStaysStillUntilTheNextEvent) {
  Object* o = sax("<a>first</a><!-- trailing -->");
  to(o, "CHARACTERS");
  // Gives the reader's task time to run ahead into the trailing comment; if it could reuse the
  // current record, the text read below would no longer be "first".
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  AttributeItem text = item_of(attr::into_set, ty::text);
  EXPECT_EQ(send(o, sel::characters, text), 0);
  EXPECT_EQ(text.text_view(), "first");
}

// Words are matched without regard to case but answered back as they were given: "Compress" sets
// mode 3 and comes back as "Compress". A refused word leaves the mode at 0.
TEST_F(XmlReader, OptionWordsInAnyCase) {
  const struct {
    int16_t id;
    const char* word;
    Status status;
    int32_t mode;
  } kCases[] = {
      {attr::whitespace, "strip", 0, 2},          {attr::whitespace, "Compress", 0, 3},
      {attr::whitespace, "PRESERVE", 0, 1},       {attr::whitespace, "squeeze", st::too_few_items, 0},
      {attr::comments, "process", 0, 1},          {attr::comments, "IGNORE", 0, 0},
      {attr::instructions, "Process", 0, 1},      {attr::instructions, "maybe", st::too_few_items, 0},
  };
  for (const auto& c : kCases) {
    // Each row gets a new object, so a mode of 0 after a refused word is the starting value and
    // not left from the row before.
    Object* o = make("xmlobject", "xmlprsr", "<a/>");
    EXPECT_EQ(send(o, sel::set_attrs, item_text(c.id, c.word)), c.status) << c.word;
    // The mode is read from the object's own data, because get_attrs answers the word and not the
    // number it was turned into.
    XmlOptions& opt = xml_reader_data(o)->options;
    const int32_t mode = c.id == attr::whitespace ? opt.whitespace : c.id == attr::comments ? opt.comments
                                                                                             : opt.instructions;
    EXPECT_EQ(mode, c.mode) << c.word;
    AttributeItem back = item_of(c.id, ty::text);
    EXPECT_EQ(send(o, sel::get_attrs, back), 0);
    EXPECT_EQ(back.text_view(), c.status == 0 ? c.word : "") << "a refused word leaves the slot empty";
  }
  Object* o = make("xmlobject", "xmlprsr", "<a/>");
  EXPECT_EQ(send(o, sel::set_attrs, item_i32(attr::uniqueness, 5)), 0) << "664 is accepted";
}

// Deleting a reader in the middle of its document stops the task and waits
// for it (run under ASan and TSan).
TEST_F(XmlReader, DeleteMidDocument) {
  // Each e element gives a start, a text and an end, so even 500 events reach only the 167th of
  // 2000 elements and the reader still has most of the document ahead when it is deleted.
  std::string big = "<r>";
  for (int i = 0; i < 2000; ++i) big += "<e a=\"" + std::to_string(i) + "\">t</e>";
  big += "</r>";
  // 0 deletes the object before any event was asked for, 1 right after the first.
  for (int after : {0, 1, 7, 500}) {
    Object* o = sax(big);
    for (int i = 0; i < after; ++i) {
      AttributeItem name = item_of(0, ty::text);
      ASSERT_EQ(send(o, sel::nextevent, name), 0);
    }
    drop(o);
  }
  // Stopping early is not an error of the document, so nothing may be logged for it.
  EXPECT_EQ(count_in_log("ERROR"), 0) << log_;
}

// A long document given by pointer is read where the caller keeps it: the
// object answers the caller's own bytes for 772, not a copy; a counted text is
// copied.
TEST_F(XmlReader, ALongDocumentIsReadInPlaceAndAShortOneCopied) {
  // The big document is 3 + 65536 + 4 = 65543 bytes, just above the 65535 that a counted text
  // holds, so make() passes it by pointer; the short one is passed as text.
  std::string big = "<r>" + std::string(0x10000, ' ') + "</r>";
  for (const std::string& document : {big, std::string("<r/>")}) {
    Object* o = sax(document);
    AttributeItem text = item_of(attr::document_text, ty::text);
    ASSERT_EQ(send(o, sel::get_attrs, text), 0);
    EXPECT_EQ(text.p.text == document.data(), document.size() > 0xFFFF) << document.size();
    // Reading on to the end shows that the reader can work from the caller's memory and not merely
    // report its address. The string lives until the end of the loop body, after the object is
    // dropped.
    EXPECT_EQ(names(o).back(), "=1");
    drop(o);
  }
}

// Hostile and broken documents: each ends with one ERROR naming the line and
// the reason, then ENDDOCUMENT; the canary file is never read.
TEST_F(XmlReader, HostileDocumentsAreRefused) {
  const std::filesystem::path canary = std::filesystem::temp_directory_path() / "yol_xml_canary.txt";
  {
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before any reader could open it.
    std::ofstream(canary) << "CANARY";
  }
  const std::string file = "file://" + canary.string();
  // Each entity refers ten times to the one before: l1 stands for ten "ha", l9 for 10^9 of them,
  // about 2 GB. The expected reason names the declaration, so the document is refused before
  // anything is expanded.
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY l0 \"ha\">";
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><l>&l9;</l>";
  std::string deep;
  // The elements are never closed, yet the reason expected is the depth: the limit has to stop the
  // reader before it reaches the end of the text.
  for (int i = 0; i < 10000; ++i) deep += "<d>";
  const std::string huge = "<a>" + std::string(100'000'000, 'x') + "</a>";
  // reason is a piece of text that the logged ERROR must contain, so a row fails when its document
  // is refused on other grounds.
  const struct {
    const char* name;
    std::string document;
    const char* reason;
  } kCases[] = {
      {"billion laughs", laughs, "entity declaration"},
      {"external file entity", "<!DOCTYPE a [<!ENTITY x SYSTEM \"" + file + "\">]><a>&x;</a>", "entity declaration"},
      {"external http entity", "<!DOCTYPE a [<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">]><a>&x;</a>",
       "entity declaration"},
      {"external DTD", "<!DOCTYPE a SYSTEM \"" + file + "\"><a>&canary;</a>", "external DTD"},
      {"undeclared entity", "<a>&canary;</a>", "canary"},
      {"deep nesting", deep, "deeper than"},
      {"huge text", huge, "larger than"},
      {"not UTF-8", "<a>\xC3\x28\xFF</a>", "UTF-8"},
      {"truncated", "<?xml version=\"1.0\"?><a><b>text", "line 1"},
  };
  for (const auto& c : kCases) {
    // The log is emptied for each row; otherwise the count of one ERROR would include those of
    // earlier rows.
    log_.clear();
    Object* o = sax(c.document);
    const V events = names(o);
    // The next check looks at the last entry but one, so a shorter list has to stop the test here.
    ASSERT_GE(events.size(), 2u) << c.name;
    EXPECT_EQ(events[events.size() - 2], "ENDDOCUMENT") << c.name;
    EXPECT_EQ(events.back(), "=1") << c.name;
    EXPECT_EQ(count_in_log("ERROR"), 1) << c.name << "\n" << log_;
    EXPECT_NE(log_.find(c.reason), std::string::npos) << c.name << "\n" << log_;
    EXPECT_EQ(log_.find("CANARY"), std::string::npos) << c.name;
    drop(o);
  }
  std::filesystem::remove(canary);
}

// Creation itself fails when the library cannot be loaded, and the object pointer stays null, so
// there is nothing to delete.
TEST_F(XmlReader, ALibraryThatDoesNotLoadFailsNew) {
  host_xml_library_fail(true);
  AttributeItem text = item_text(attr::document_text, "<a/>");
  Object* o = nullptr;
  EXPECT_EQ(host_new_inst("datastep", "saxparser", &o, nullptr, 1, &text), st::entry_not_found);
  EXPECT_EQ(o, nullptr);
  // The switch belongs to the host and not to this fixture, so it must be set back or later tests
  // could not load the library.
  host_xml_library_fail(false);
}
}  // namespace
