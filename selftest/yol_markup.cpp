// markup1: an HTML document of the open HTML destination written in
// sections, with text inserted at insertion points after it was written.
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "selftest/say.h"
#include "selftest/yol_cases.h"
#include "selftest/yol_frame.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

namespace {
Status put(Object* doc, std::string_view text) {
  return send(doc, sel::put_string, item_text(attr::cell_text, text), item_i32(attr::end_line, 1));
}

// Each call is paired with an end_insertion before the next one. The first point is used twice in
// write_sections, with keep_key set both times.
Status goto_point(Object* doc, int64_t point) {
  return send(doc, sel::start_insertion, item_i64(0, point), item_i32(attr::keep_key, 1));
}

// The document's lines, in the order they are sent.
Status write_sections(Object* doc) {
  // The call writes its answers back into these items: the section number in the first, the
  // insertion point in the second.
  AttributeItem first[] = {short_of(attr::hold, 0), item_i64(attr::reference_out, 0)};
  int64_t second_point = 0;
  Status s = send(doc, sel::env_start, item_i32(attr::element_kind, sel::doc_start));
  s = step(s, [&] { return put(doc, "BEGIN: standard out"); });
  s = step(s, [&] { return send(doc, sel::new_section, std::span<AttributeItem>(first)); });
  const int16_t section = first[0].v.i16;
  const int64_t point = first[1].v.i64;
  s = step(s, [&] { return put(doc, "after insert 1"); });
  s = step(s, [&] { return put(doc, "} SECTION 1"); });
  s = step(s, [&] { return send(doc, sel::new_section); });
  s = step(s, [&] { return put(doc, "SECTION 2: {"); });
  s = step(s, [&] { return send(doc, sel::copy_section, short_of(0, section)); });
  s = step(s, [&] { return goto_point(doc, point); });
  s = step(s, [&] { return put(doc, "  INSERT 1: {"); });
  s = step(s, [&] { return put(doc, "  insertion text"); });
  s = step(s, [&] { return put(doc, "  insertion text"); });
  // The point is taken inside the first insertion, after its two text lines and before its closing
  // line, so INSERT 2 belongs between them although it is sent later.
  s = step(s, [&] {
    AttributeItem out = item_i64(0, 0);
    const Status r = send(doc, sel::insertion_point, out);
    // The item ends with this lambda, so the point is copied out for the later steps.
    second_point = out.v.i64;
    return r;
  });
  s = step(s, [&] { return put(doc, "  } INSERT 1"); });
  s = step(s, [&] { return send(doc, sel::end_insertion); });
  s = step(s, [&] { return goto_point(doc, second_point); });
  s = step(s, [&] { return put(doc, "    INSERT 2:{}"); });
  s = step(s, [&] { return send(doc, sel::end_insertion); });
  // A second visit to the first point, after its earlier insertion was ended, to add one more
  // line.
  s = step(s, [&] { return goto_point(doc, point); });
  s = step(s, [&] { return put(doc, "  insertion text"); });
  s = step(s, [&] { return send(doc, sel::end_insertion); });
  s = step(s, [&] { return put(doc, "} SECTION 2"); });
  s = step(s, [&] { return put(doc, "END: standard out"); });
  return step(s, [&] { return send(doc, sel::close); });
}
}  // namespace

// Looks up the open HTML destination and a style, makes a document from both and writes the
// sections through it. When either is missing without a failing status, a note is logged and the
// status stands, so that alone does not fail the case.
Status yol_markup1(const CaseCall&) {
  YolFrame f;
  Status s = f.begin(true);
  SessionControlBlock* session = s < 0 ? nullptr : yolv::yoltini(host_current_context());
  AttributeItem oda[] = {item_text(0, "HTML"), item_obj_out(0)};
  s = step(s, [&] { return send(f.manager, sel::get_oda, std::span<AttributeItem>(oda)); });
  if (s >= 0 && !oda[1].v.obj) {
    say("Sorry. No HTML ODA is active.");
  } else if (s >= 0) {
    constexpr std::string_view kStyle = "Styles.Default";
    Object* server = session ? session->server.object : nullptr;
    Object* style = server ? yolv::yolgstl(server, f.strings, nullptr, kStyle.data(), size32(kStyle.size()))
                           : nullptr;
    // Null when there is no session, no server object in it, or no style from yolgstl.
    if (!style) {
      say("Sorry. Could not get Styles.Default.");
    } else {
      Object* doc = nullptr;
      // A failed make leaves doc null. Otherwise the frame tracks it, and dropping it below also
      // keeps the destructor from deleting it again.
      s = f.make(nullptr, "html", "document", &doc,
                 {item_text(attr::fileref, "B1"), item_obj(attr::adapter, oda[1].v.obj), item_obj(attr::style, style)});
      s = step(s, [&] { return write_sections(doc); });
      // The restored style is the case's own and the document only refers to
      // it: the document goes first, on every path.
      if (doc) f.drop(doc);
      host_delete(style);
    }
  }
  log_final(s);
  return s;
}
