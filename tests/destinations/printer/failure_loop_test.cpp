// The allocation-failure loop over the printer adapter, document and colour:
// each is made, used and deleted with its Nth pool allocation failing, until
// it gets through (see support/failure_loop.h).
#include "destinations/generic/quvmrk.h"
#include "destinations/oda/quvoda.h"
#include "destinations/printer/quvpso.h"
#include "host/printer_device.h"
#include "support/destination_loop_env.h"
#include "../rtf/rtf_fixture.h"

using namespace testing_support;

namespace {

void prepare() {
  host_register_module("quvmrk", quvmrk);
  host_register_module("quvoda", quvoda);
  host_register_module("quvpso", quvpso);
  host_printer_describe(PrinterDescription{});
  rtf_test::add_style_class();
}

const LoopFamily kFamily = {"pso",
                            "TRTF",
                            {{"printer", "document"},
                             {"printer", "oda"},
                             {"printer", "env_mgr"},
                             {"printer", "environment"},
                             {"printer", "color"}},
                            prepare,
                            rtf_test::add_server_double,
                            rtf_test::remove_server_double};

struct Env : DestinationLoopEnv {
  Env() : DestinationLoopEnv(kFamily) {}
};

Status document_life(Env& e) {
  return e.document_life("printer", "d.pdf", {item_i32(attr::pdf, 1)}, [](Object* doc) {
    Status r = send(doc, sel::doc_start, item_text(attr::style, "Body"));
    if (!failed(r)) r = send(doc, sel::renew, item_i32(attr::stride, 1));
    if (!failed(r)) r = send(doc, sel::doc_end);
    return r;
  });
}

Status adapter_life(Env& e) { return e.adapter_life("printer", "a.pdf", {item_i32(attr::pdf, 1)}); }

const FailureCase<Env> kCases[] = {
    {"PRINTER.DOCUMENT", document_life, nullptr, nullptr, false, true},
    {"PRINTER.ODA", adapter_life, nullptr, nullptr, false, true},
};
YOL_FAILURE_LOOP(PrinterLoop, Env, kCases);
}  // namespace
