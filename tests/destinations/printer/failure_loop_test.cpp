// The allocation-failure loop over the printer adapter, document and colour:
// each is made, used and deleted with its Nth pool allocation failing, until
// it gets through (see support/failure_loop.h).
#include <filesystem>

#include "destinations/generic/quvmrk.h"
#include "destinations/oda/quvoda.h"
#include "destinations/printer/quvpso.h"
#include "host/graphics_control.h"
#include "host/printer_device.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "yol/include/routing_records.h"
#include "../rtf/rtf_fixture.h"

using namespace testing_support;

namespace {

struct Env : SessionEnv {
  Env() {
    host_log_capture(&log);
    yolilcb(session->context, tcbkind::procedure);  // the task's string store
    host_register_module("quvmrk", quvmrk);
    host_register_module("quvoda", quvoda);
    host_register_module("quvpso", quvpso);
    host_printer_describe(PrinterDescription{});
    rtf_test::add_style_class();
    real_server = rtf_test::add_server_double();
    dir = std::filesystem::temp_directory_path() / ("yol_pso_loop_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    EXPECT_EQ(host_new_inst("TRTF", "STYLE", &style, nullptr, 0, nullptr), 0);
    ClassRecord* built = nullptr;
    for (auto [package, name] : {std::pair{"printer", "document"}, {"printer", "oda"}, {"printer", "env_mgr"},
                                 {"printer", "environment"}, {"printer", "color"}})
      EXPECT_EQ(host_find_class(package, name, &built), 0) << name;
    EXPECT_NE(gzcomget(), nullptr);
  }
  ~Env() {
    host_delete(style);
    host_log_capture(nullptr);
    rtf_test::remove_server_double(real_server);
    std::filesystem::remove_all(dir);
  }
  Object* style = nullptr;
  Object* real_server = nullptr;
  std::filesystem::path dir;
  std::string log;
};

Env* current = nullptr;

Status document_life(Env& e) {
  current = &e;
  const std::string file = (e.dir / "d.pdf").string();
  return object_life("printer", "document",
                     {item_obj(attr::style, e.style), item_text(attr::file_path, file), item_i32(attr::pdf, 1)},
                     [](Object* doc) {
                       Status r = send(doc, sel::doc_start, item_text(attr::style, "Body"));
                       if (!failed(r)) r = send(doc, sel::renew, item_i32(attr::stride, 1));
                       if (!failed(r)) r = send(doc, sel::doc_end);
                       return r;
                     });
}

Status adapter_life(Env& e) {
  current = &e;
  return object_life("printer", "oda", {}, [](Object* oda) {
    SelectionList selection{};
    const std::string file = (current->dir / "a.pdf").string();
    return send(oda, sel::presentation, item_ptr(0, &selection), item_text(attr::file_path, file),
                item_i32(attr::pdf, 1), item_obj(attr::style, current->style));
  });
}

const FailureCase<Env> kCases[] = {
    {"PRINTER.DOCUMENT", document_life, nullptr, nullptr, false, true},
    {"PRINTER.ODA", adapter_life, nullptr, nullptr, false, true},
};
YOL_FAILURE_LOOP(PrinterLoop, Env, kCases);
}  // namespace
