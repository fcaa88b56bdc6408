// The generic document classes through the allocation-failure loop: each
// class's new, its main method and its delete, with every pool allocation in
// turn failing.
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "tests/destinations/generic/gendoc/gendoc_fixture.h"

namespace testing_support {
namespace {

// Runs the generic document classes through creation, typical use and deletion while pool
// allocations fail in turn. Each entry of kCases pairs a name with a function that drives one
// object and returns the first failing status, and the macro at the end turns the table into
// tests. Env prepares the session the cases run in: it registers the modules, captures the log and
// looks up the string manager, which stays null when there is no procedure block.
struct Env : SessionEnv {
  Env() {
    host_register_module("quvmrk", quvmrk);
    add_test_package("PRINTER");
    host_log_capture(&log);
    TaskControlBlock* block = yolilcb(session->context, tcbkind::procedure);
    strings = block ? block->string_manager : nullptr;
  }
  // The capture writes into the log member, so it is switched off here, before the members are
  // destroyed.
  ~Env() { host_log_capture(nullptr); }
  Object* strings = nullptr;
  std::string log;
};

// Opens an outer bracket that is never closed, then opens and closes three cell brackets inside
// it, so the manager is deleted with one bracket still open. An end is sent only after a start
// that succeeded.
Status brackets(Object* target) {
  AttributeItem body[2] = {item_text(attr::style, "Body"), item_i32(attr::no_cache, 1)};
  Status s = wobmth(target, nullptr, sel::env_start, 2, body);
  for (int32_t i = 0; i < 3 && !failed(s); ++i) {
    // The font sizes run 10, 11, 10, so the third bracket repeats the first one's items.
    AttributeItem cell[2] = {item_i32(attr::element_kind, sel::cell_start), item_i32(attr::font_size, 10 + i % 2)};
    s = wobmth(target, nullptr, sel::env_start, 2, cell);
    if (!failed(s)) s = wobmth(target, nullptr, sel::env_end, 0, nullptr);
  }
  return s;
}

const FailureCase<Env> kCases[] = {
    {"GENDOC.ENVIRONMENT",
     [](Env& e) {
       AttributeItem overlay[2] = {item_text(attr::font_face, "Times"), item_i32(attr::font_size, 12)};
       return object_life("gendoc", "environment",
                          {item_obj(attr::env_string_manager, e.strings), item_list(attr::overlay_list, overlay, 2)},
                          [](Object* o) {
                            // A second overlay on the finished object, so failures are also met
                            // outside creation.
                            AttributeItem more = item_i32(attr::border_width, 2);
                            return wobmth(o, nullptr, sel::overlay, 1, &more);
                          });
     }},
    {"GENDOC.ENV_MGR", [](Env&) { return object_life("gendoc", "env_mgr", {}, brackets); }},
    {"GENDOC.DOCUMENT",
     [](Env&) {
       return object_life("gendoc", "document", {}, [](Object* doc) {
         AttributeItem body = item_text(attr::style, "Body");
         Status s = wobmth(doc, nullptr, sel::doc_start, 1, &body);
         for (int32_t i = 0; i < 2 && !failed(s); ++i) {
           AttributeItem text = item_text(attr::style, "UserText");
           s = wobmth(doc, nullptr, sel::format_paragraph, 1, &text);
         }
         // Skipped once a step has failed, so the document is then deleted without having been
         // ended.
         if (!failed(s)) s = wobmth(doc, nullptr, sel::doc_end, 0, nullptr);
         return s;
       });
     }},
    {"GENDOC.DOCUMENT with a layout",
     [](Env&) {
       return object_life("gendoc", "document", {}, [](Object* doc) {
         AttributeItem body = item_text(attr::style, "Body");
         Status s = wobmth(doc, nullptr, sel::doc_start, 1, &body);
         // A grid of two by two has four places and only three regions are started, so the layout
         // is still unfilled when the document ends.
         AttributeItem grid[2] = {item_i32(attr::layout_columns, 2), item_i32(attr::layout_rows, 2)};
         if (!failed(s)) s = wobmth(doc, nullptr, sel::layout_start, 2, grid);
         for (int32_t i = 0; i < 3 && !failed(s); ++i) s = wobmth(doc, nullptr, sel::region, 0, nullptr);
         // The end of the document closes the layout left open.
         if (!failed(s)) s = wobmth(doc, nullptr, sel::doc_end, 0, nullptr);
         return s;
       });
     }},
    {"GENDOC.DOCUMENT create_global",
     [](Env&) {
       return object_life("gendoc", "document", {}, [](Object* doc) {
         AttributeItem pdf[2] = {item_flag(attr::pdf, 1), item_flag(attr::contents_flag, 1)};
         return wobmth(doc, nullptr, sel::create_global, 2, pdf);
       });
     },
     nullptr,
     nullptr,
     false,
     true},  // a default colour that cannot be made stays null
    {"document factory init",
     [](Env&) {
       ClassRecord* cls = nullptr;
       Status s = host_find_class("gendoc", "document", &cls);
       if (failed(s)) return s;
       AttributeItem items[3] = {item_obj_out(0), item_text(0, "pdf"), item_text(attr::style, "NoSuchStyle")};
       // init goes to the class itself, as no instance exists yet; the class record stands in as
       // the target and the new object comes back in the first item.
       s = wobmth(reinterpret_cast<Object*>(cls), cls, sel::init, 3, items);
       // Tested apart from the status, because an object may have been handed back even when init
       // failed, and it must be deleted then too. A failed delete is reported only if init
       // succeeded, so the first failure is the one returned.
       if (items[0].v.obj) {
         const Status deleted = host_delete(items[0].v.obj);
         if (!failed(s)) s = deleted;
       }
       return s;
     }},
};
YOL_FAILURE_LOOP(GendocLoop, Env, kCases);

}  // namespace
}  // namespace testing_support
