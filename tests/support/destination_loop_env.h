// The state one attempt of a destination family's allocation-failure loop
// starts from (support/failure_loop.h): a session with the task's string
// store, the family's modules and doubles, a style object, a scratch folder
// and the log captured. A family describes itself once:
//
//   const LoopFamily kFamily = {"rtf", "TRTF", {{"rtf", "document"}, {"rtf", "oda"}},
//                               prepare_rtf, rtf_test::add_server_double, rtf_test::remove_server_double};
//   struct Env : DestinationLoopEnv { Env() : DestinationLoopEnv(kFamily) {} };
//
// and its rows make their objects with `document_life` and `adapter_life`,
// which give the document its style and file and the adapter its presentation.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/graphics/graphics_control.h"
#include "host/core/log.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "yol/include/routing_records.h"

namespace testing_support {

struct LoopFamily {
  const char* name;           // names the scratch folder: yol_<name>_loop_<pid>
  const char* style_package;  // the package of the test style class `prepare` adds
  // The classes built before the loop: the loop is about the objects.
  std::vector<std::pair<const char*, const char*>> classes;
  void (*prepare)();                     // registers the modules, adds the style class
  Object* (*add_server)();               // the server double; answers the real server
  void (*remove_server)(Object* real);  // puts the real server back
};

struct DestinationLoopEnv : SessionEnv {
  explicit DestinationLoopEnv(const LoopFamily& family) : family_(family) {
    host_log_capture(&log);
    yolilcb(session->context, tcbkind::procedure);  // the task's string store
    family.prepare();
    real_server = family.add_server();
    dir = std::filesystem::temp_directory_path() /
          (std::string("yol_") + family.name + "_loop_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    EXPECT_EQ(host_new_inst(family.style_package, "STYLE", &style, nullptr, 0, nullptr), 0);
    ClassRecord* built = nullptr;
    for (const auto& [package, name] : family.classes)
      EXPECT_EQ(host_find_class(package, name, &built), 0) << package << "." << name;
    // The task's graphics control block lives as long as the task, like the classes.
    EXPECT_NE(gzcomget(), nullptr);
  }
  ~DestinationLoopEnv() {
    host_delete(style);
    host_log_capture(nullptr);
    family_.remove_server(real_server);
    std::filesystem::remove_all(dir);
  }

  std::string file(const char* name) const { return (dir / name).string(); }

  // The life of the family's document on a file of the scratch folder, with
  // the style and the items given.
  Status document_life(const char* package, const char* name, std::vector<AttributeItem> more,
                       const std::function<Status(Object*)>& main) {
    const std::string path = file(name);
    std::vector<AttributeItem> items = {item_obj(attr::style, style), item_text(attr::file_path, path)};
    items.insert(items.end(), more.begin(), more.end());
    return object_life(package, "document", items, main);
  }

  // The life of the family's adapter: its presentation on a file of the
  // scratch folder with the style and the items given, then `main`.
  Status adapter_life(const char* package, const char* name, std::vector<AttributeItem> more,
                      const std::function<Status(Object*)>& main = nullptr) {
    const std::string path = file(name);
    return object_life(package, "oda", {}, [&](Object* oda) {
      SelectionList selection{};
      std::vector<AttributeItem> items = {item_ptr(0, &selection), item_text(attr::file_path, path)};
      items.insert(items.end(), more.begin(), more.end());
      items.push_back(item_obj(attr::style, style));
      Status s = send(oda, sel::presentation, std::span<AttributeItem>(items));
      return failed(s) || !main ? s : main(oda);
    });
  }

  Object* style = nullptr;
  Object* real_server = nullptr;
  std::filesystem::path dir;
  std::string log;

 private:
  const LoopFamily& family_;
};

}  // namespace testing_support
