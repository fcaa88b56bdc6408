// The document-event contract over every concrete document class, each found
// in its family's module as the yol command loads it: a `declared` event is
// bound or knowingly left to the declaration, a `paged` event is bound by the
// paginated document only, and a `base` event is answered. What a handler
// reads of a cell's start is the typed record's members, which the event's
// row in the definition lists (a member it does not list does not compile).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "destinations/generic/include/gendoc/event_views.h"
#include "double_family.h"
#include "host/classes/classes.h"
#include "host/core/log.h"

namespace {

const MethodEntry* entry_of(const ClassRecord* cls, int32_t selector) {
  for (const MethodEntry* e = cls->buckets[selector & cls->hash_mask]; e; e = e->next)
    if (e->selector == selector) return e;
  return nullptr;
}

struct Document {
  std::string_view package;
  bool paged;  // the paginated family: binds the render events
};
constexpr Document kDocuments[] = {
    {"GENIO", false}, {"HTML", false}, {"MARKUP", false}, {"RTF", false}, {"PRINTER", true}, {"PMML", false},
};

// A `declared` event a concrete document leaves to the declaration (it
// answers 0), with the reason.
struct Inherited {
  std::string_view package;
  int32_t selector;
};
constexpr Inherited kKnowinglyInherited[] = {
    // The text-output document is the parent of the markup documents: the
    // content events are theirs to write.
    {"GENIO", sel::break_line},  {"GENIO", sel::document_ref}, {"GENIO", sel::image},
    {"GENIO", sel::href},        {"GENIO", sel::line},         {"GENIO", sel::paragraph},
    {"GENIO", sel::format_text}, {"GENIO", sel::pre_start},    {"GENIO", sel::pre_end},
    {"GENIO", sel::get_space},
    // The RTF document writes no anchors, rules or preformatted blocks yet.
    {"RTF", sel::document_ref},  {"RTF", sel::line},           {"RTF", sel::pre_start},
    {"RTF", sel::pre_end},
    // The printer writes no text stream (its file is the graphics device's,
    // opened and closed by its adapter), and no plain paragraphs or
    // preformatted blocks yet.
    {"PRINTER", sel::open},      {"PRINTER", sel::close},      {"PRINTER", sel::flush_buf},
    {"PRINTER", sel::paragraph}, {"PRINTER", sel::pre_start},  {"PRINTER", sel::pre_end},
};

bool knowingly_inherited(std::string_view package, int32_t selector) {
  for (const Inherited& k : kKnowinglyInherited)
    if (k.package == package && k.selector == selector) return true;
  return false;
}

TEST(DocumentContract, EveryConcreteDocumentKeepsTheDefinition) {
  std::string log;
  host_log_capture(&log);
  double_family::DoubleRoutes routes;  // PMML: the double, written from the guide alone
  for (const Document& d : kDocuments) {
    ClassRecord* cls = nullptr;
    ASSERT_EQ(host_find_class(d.package, "DOCUMENT", &cls), 0) << d.package << " " << log;
    for (const ev::EventName& e : ev::event_names()) {
      SCOPED_TRACE(std::string(d.package) + ".DOCUMENT " + std::string(e.text));
      const MethodEntry* entry = entry_of(cls, e.selector);
      ASSERT_NE(entry, nullptr);
      const bool bound = entry->callable != nullptr;
      switch (e.bind) {
        case ev::BindAs::base: EXPECT_TRUE(bound); break;
        case ev::BindAs::declared:
          EXPECT_NE(bound, knowingly_inherited(d.package, e.selector))
              << (bound ? "bound though listed as inherited" : "neither bound nor listed as knowingly inherited");
          break;
        case ev::BindAs::paged: EXPECT_EQ(bound, d.paged); break;
      }
    }
  }
  host_log_capture(nullptr);
}

}  // namespace
