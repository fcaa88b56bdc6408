// The document-event contract: the definition file against GENDOC.DOCUMENT's
// method table, every concrete document class against the definition, and
// the typed views' answers to a missing or wrongly typed item.
#include <set>
#include <string>

#include "destinations/generic/include/gendoc/event_views.h"
#include "destinations/generic/include/tables/cell_record.h"
#include "host/core/log.h"
#include "html_fixture.h"

namespace {
using namespace html_test;

ClassRecord* class_of(std::string_view package, std::string_view name) {
  ClassRecord* cls = nullptr;
  EXPECT_EQ(host_find_class(package, name, &cls), 0) << package << "." << name;
  return cls;
}

// The class's entry of a selector (its own or copied in from its parents), or null.
const MethodEntry* entry_of(const ClassRecord* cls, int32_t selector) {
  for (const MethodEntry* e = cls->buckets[selector & cls->hash_mask]; e; e = e->next)
    if (e->selector == selector) return e;
  return nullptr;
}

class EventContract : public HtmlTest {};

TEST_F(EventContract, DefinitionIsTheBaseClassTable) {
  ClassRecord* base = class_of("GENDOC", "DOCUMENT");
  ASSERT_NE(base, nullptr);
  std::set<std::string_view> texts;
  for (const ev::EventName& e : ev::event_names()) {
    SCOPED_TRACE(std::string(e.text));
    EXPECT_TRUE(texts.insert(e.text).second) << "one name an event";
    EXPECT_EQ(wobsels(e.selector), e.text) << "traces name the event as the definition does";
    EXPECT_EQ(ev::event_name(e.selector), &e);
    EXPECT_NE(e.levels & ev::doc, 0) << "the document answers every event";
    const MethodEntry* entry = entry_of(base, e.selector);
    ASSERT_NE(entry, nullptr) << "GENDOC.DOCUMENT declares it";
    if (e.bind == ev::BindAs::base) {
      EXPECT_NE(entry->callable, nullptr) << "the base class answers it";
    } else if (entry->callable) {
      EXPECT_NE(entry->context, base) << "declared for the concrete documents, not bound by the base";
    }
  }
  // Every method the base class binds or declares is in the definition, but
  // the class methods that make a document.
  for (int32_t b = 0; b <= base->hash_mask; ++b) {
    for (const MethodEntry* e = base->buckets[b]; e; e = e->next) {
      if ((e->context == base || !e->callable) && e->selector != sel::new_ && e->selector != sel::init) {
        EXPECT_NE(ev::event_name(e->selector), nullptr) << wobsels(e->selector) << " is missing from the definition";
      }
    }
  }
  EXPECT_EQ(ev::event_name(sel::new_page), nullptr) << "only paginating documents answer new_page";
}

// A `declared` event each concrete document leaves to the declaration (it
// answers 0), with the reason.
struct Inherited {
  std::string_view cls;
  int32_t selector;
};
constexpr Inherited kKnowinglyInherited[] = {
    // The text-output document is the parent of the markup documents: the
    // content events are theirs to write.
    {"GENIO.DOCUMENT", sel::break_line},   {"GENIO.DOCUMENT", sel::document_ref},
    {"GENIO.DOCUMENT", sel::image},        {"GENIO.DOCUMENT", sel::href},
    {"GENIO.DOCUMENT", sel::line},         {"GENIO.DOCUMENT", sel::paragraph},
    {"GENIO.DOCUMENT", sel::format_text},  {"GENIO.DOCUMENT", sel::pre_start},
    {"GENIO.DOCUMENT", sel::pre_end},      {"GENIO.DOCUMENT", sel::get_space},
};

bool knowingly_inherited(std::string_view cls, int32_t selector) {
  for (const Inherited& k : kKnowinglyInherited)
    if (k.cls == cls && k.selector == selector) return true;
  return false;
}

TEST_F(EventContract, ConcreteDocumentsBindTheDeclaredEvents) {
  ClassRecord* base = class_of("GENDOC", "DOCUMENT");
  ASSERT_NE(base, nullptr);
  for (const auto& [package, name] : {std::pair{"GENIO", "DOCUMENT"}, std::pair{"HTML", "DOCUMENT"}}) {
    const std::string cls_name = std::string(package) + "." + name;
    ClassRecord* cls = class_of(package, name);
    ASSERT_NE(cls, nullptr) << cls_name;
    for (const ev::EventName& e : ev::event_names()) {
      SCOPED_TRACE(cls_name + " " + std::string(e.text));
      const MethodEntry* entry = entry_of(cls, e.selector);
      ASSERT_NE(entry, nullptr);
      if (e.bind == ev::BindAs::base) {
        EXPECT_NE(entry->callable, nullptr);
      } else if (e.bind == ev::BindAs::declared) {
        const bool bound = entry->callable != nullptr;
        EXPECT_NE(bound, knowingly_inherited(cls_name, e.selector))
            << (bound ? "bound though listed as inherited" : "neither bound nor listed as knowingly inherited");
      } else {
        EXPECT_EQ(entry->callable, nullptr) << "only a paginated document binds it";
      }
    }
  }
}

// Positional items, the first of an id along the chain, and an item of the
// wrong type.
TEST_F(EventContract, ViewsReadTheirItemsInOneWalk) {
  AttributeItem caller[] = {item_i32(attr::caption_option, 4), item_i32(attr::caption_position, 'T')};
  AttributeItem own[] = {item_i32(attr::caption_option, 2), gen_continue(2, caller)};
  const auto caption = ev::read<ev::caption_start>(2, own);
  EXPECT_EQ(caption.status, 0);
  EXPECT_EQ(caption.caption_option.i32(), 2) << "the first along the chain";
  EXPECT_EQ(caption.caption_position.i32(), 'T') << "behind the continuation";

  AttributeItem image[] = {item_text(0, "a.png"), item_i32(attr::width, 20), gen_continue(2, caller)};
  const auto img = ev::read<ev::image>(3, image);
  EXPECT_EQ(img.status, 0);
  EXPECT_EQ(img.url.text(), "a.png");
  EXPECT_EQ(img.width.i32(), 20);
  EXPECT_FALSE(img.height);

  // A content event reads its own array only.
  AttributeItem lines[] = {gen_continue(1, caller)};
  AttributeItem sized[] = {item_i32(attr::node_size, 3)};
  lines[0] = gen_continue(1, sized);
  EXPECT_FALSE(ev::read<ev::line>(1, lines).node_size);
  EXPECT_EQ(ev::read<ev::line>(1, sized).node_size.i32(), 3);
  EXPECT_EQ(ev::read<ev::break_line>(0, nullptr).status, 0);
}

// A cell's record handed on in a relay's list finds what the walk finds:
// the relay's own items in front, the caller's behind.
TEST_F(EventContract, ACellRecordIsTheViewOfTheWalk) {
  AttributeItem caller[] = {item_text(attr::cell_text, "a"), item_i32(attr::cell_col_span, 3),
                            item_i32(attr::span_rows, 7), item_text(attr::style, "Data")};
  AttributeItem sent[] = {item_i32(attr::span_rows, 2), item_i32(attr::table_section, 1), CellRecord::carrier(),
                          gen_continue(4, caller)};
  CellRecord local;
  CellRecord& rec = CellRecord::received(local, 4, caller);
  rec.hand_on(sent);
  ASSERT_EQ(CellRecord::of(4, sent), &rec);
  const auto walked = ev::read<ev::cell_start>(4, sent);
  const ev::cell_start& read = rec.in;
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(read.span_rows.item(), walked.span_rows.item());
  EXPECT_EQ(read.span_rows.i32(), 2) << "the relay's own item is the first of its id";
  EXPECT_EQ(read.cell_text.text(), "a");
  EXPECT_EQ(read.cell_col_span.i32(), 3);
  EXPECT_EQ(read.style.text(), "Data");
  EXPECT_EQ(read.table_section.i32(), 1);
  EXPECT_FALSE(read.no_bracket);

  // A wrong type along the chain fails the record however it is read.
  caller[0] = item_i32(attr::cell_text, 4);
  CellRecord again;
  EXPECT_TRUE(status_is(CellRecord::received(again, 4, caller).in.status, ev::item_type));
  EXPECT_TRUE(status_is(ev::read<ev::cell_start>(4, sent).status, ev::item_type));
}

TEST_F(EventContract, FaultyItemAnswersAStatusNamingEventAndItem) {
  AttributeItem wrong[] = {item_text(attr::caption_option, "two")};
  const auto caption = ev::read<ev::caption_start>(1, wrong);
  EXPECT_TRUE(status_is(caption.status, ev::item_type));
  EXPECT_EQ(host_status_text(caption.status), "The caption_option item of the caption_start event is not of its type.");

  ev::Item<ev::Kind::text> absent;
  EXPECT_EQ(absent.fault(ev::Need::optional), ev::kNoFault);
  const Status missing = ev::item_fault(sel::href, "item 1 (link)", absent.fault(ev::Need::required));
  EXPECT_TRUE(status_is(missing, ev::item_absent));
  EXPECT_EQ(host_status_text(missing), "The href event came without its item 1 (link) item.");

  // Through a document: the event fails with that status in the log, and nothing is asserted.
  Object* doc = document();
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(status_is(send(doc, sel::line, {item_text(attr::node_size, "thick")}), ev::item_type));
  // A cell whose text is a number: the table fails its start with the status, the cell is not made.
  ASSERT_EQ(send(doc, sel::table_start), 0) << log_;
  ASSERT_EQ(send(doc, sel::row_start), 0) << log_;
  const Status cell = send(doc, sel::cell_start, {item_i32(attr::cell_text, 5)});
  EXPECT_TRUE(status_is(cell, ev::item_type)) << log_;
  EXPECT_EQ(host_status_text(cell), "The cell_text item of the cell_start event is not of its type.");
  host_delete(doc);
}
}  // namespace
