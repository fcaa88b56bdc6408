// The allocation-failure loop over the RTF adapter and document: each is
// made, used and deleted with its Nth pool allocation (then item-store
// write) failing, until it gets through (see support/failure_loop.h).
#include <cstring>

#include "destinations/generic/include/generic_module.h"
#include "destinations/oda/quvoda.h"
#include "destinations/rtf/quvrtf.h"
#include "rtf_fixture.h"
#include "rtf_pictures.h"
#include "support/destination_loop_env.h"
#include "yol/include/output_paths.h"

using namespace testing_support;

namespace {

void prepare() {
  host_register_module("quvmrk", quvmrk);
  host_register_module("quvoda", quvoda);
  host_register_module("quvrtf", quvrtf);
  rtf_test::add_style_class();
}

const LoopFamily kFamily = {"rtf",
                            "TRTF",
                            {{"rtf", "document"}, {"rtf", "oda"}, {"rtf", "env_mgr"}, {"rtf", "environment"},
                             {"rtf", "table"}, {"rtf", "trow"}, {"rtf", "tcell"}, {"yol", "stream_flatfile"}},
                            prepare,
                            rtf_test::add_server_double,
                            rtf_test::remove_server_double};

struct Env : DestinationLoopEnv {
  Env() : DestinationLoopEnv(kFamily), picture(rtf_test::write_png(dir / "dot.png")) {}
  std::string picture;
};

Status document_life(Env& e) {
  return e.document_life("rtf", "d.rtf", {}, [&e](Object* doc) {
    Status r = send(doc, sel::doc_start, item_text(attr::style, "Body"));
    if (!failed(r)) r = send(doc, sel::put_string, item_text(0, "a{b}\xc3\xbc"));
    if (!failed(r)) r = send(doc, sel::paragraph);
    if (!failed(r)) r = send(doc, sel::paragraph_start, item_text(attr::cell_text, "p"));
    if (!failed(r)) r = send(doc, sel::paragraph_end);
    if (!failed(r)) r = send(doc, sel::href, item_text(0, "x"), item_text(0, "a.rtf#b"));
    if (!failed(r)) r = send(doc, sel::image, item_text(attr::kind, "PNG"), item_text(attr::name, e.picture));
    if (!failed(r)) r = send(doc, sel::doc_end);
    if (!failed(r)) r = send(doc, sel::close);
    return r;
  });
}

// A table with a cell over two rows, written at its end.
Status table_life(Env& e) {
  return e.document_life("rtf", "t.rtf", {}, [](Object* doc) {
    Status r = send(doc, sel::doc_start, item_text(attr::style, "Body"));
    if (!failed(r)) r = send(doc, sel::table_start);
    for (int32_t row = 0; row < 2 && !failed(r); ++row) {
      r = send(doc, sel::row_start);
      if (!failed(r) && row == 0)
        r = send(doc, sel::format_cell, item_text(attr::cell_text, "tall"),
                 item_i32(attr::cell_row_span, 2));
      if (!failed(r)) r = send(doc, sel::format_cell, item_text(attr::cell_text, "c{1}"));
      if (!failed(r)) r = send(doc, sel::row_end);
    }
    if (!failed(r)) r = send(doc, sel::table_end);
    if (!failed(r)) r = send(doc, sel::doc_end);
    if (!failed(r)) r = send(doc, sel::close);
    return r;
  });
}

Status adapter_life(Env& e) {
  return e.adapter_life("rtf", "a.rtf", {item_text(attr::anchor, "Tab7")}, [](Object* oda) {
    // A page start, a level's contents entry and an output's bookmark.
    alignas(OutputPathNode) char level[sizeof(OutputPathNode) + 8] = {};
    auto* node = reinterpret_cast<OutputPathNode*>(level);
    node->name_length = 4;
    node->depth = 1;
    std::memcpy(output_path_name(node), "Proc", 4);
    Status r = send(oda, sel::new_page, item_i32(attr::page_begin, 1));
    if (!failed(r)) r = send(oda, sel::make_dir, item_ptr(0, node));
    if (!failed(r)) r = send(oda, sel::add_object);
    if (!failed(r)) r = send(oda, sel::make_tocentry);
    return r;
  });
}

// The rows absorb some failures: the text-output level's open keeps the
// stream's file name (527) without answering a failure to copy it.
const FailureCase<Env> kCases[] = {
    {"RTF.DOCUMENT", document_life, nullptr, nullptr, false, true},
    {"RTF.ODA", adapter_life, nullptr, nullptr, false, true},
    {"RTF.TABLE", table_life, nullptr, nullptr, false, true},
};
YOL_FAILURE_LOOP(RtfLoop, Env, kCases);
}  // namespace
