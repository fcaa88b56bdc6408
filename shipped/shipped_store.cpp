// Writing the store of shipped items: a session as the yol command runs it
// (the modules loaded through the class catalog), asking for check values,
// with every item built and persisted through the session's path manager
// into a library assigned to a fresh directory; the finished store file then
// replaces the old one.
#include "shipped/shipped_store.h"

#include <string>
#include <system_error>

#include "host/classes.h"
#include "host/libraries.h"
#include "host/log.h"
#include "host/tasks.h"
#include "shipped/shipped_builder.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

namespace shipped {
namespace fs = std::filesystem;

namespace {
constexpr char kLibrary[] = "SHIPOUT";
constexpr char kMember[] = "TMPLMST";

// Writes every item into the store of the library's directory; "" or the
// first failure.
std::string write_items(const std::vector<Item>& items) {
  ClassRecord* root = nullptr;
  if (failed(host_find_class("yol", "yol", &root))) return "the main module could not be loaded";
  TaskContext* context = host_current_context();
  SessionControlBlock* block = yolv::yoltini(context);
  TaskControlBlock* task = block ? yolv::yolilcb(context, tcbkind::procedure) : nullptr;
  if (!block || !block->path_manager || !task || !task->string_manager) return "the session could not be started";
  // Shipped templates carry the check value a verifying session compares.
  block->options |= sessopt::verify_generate;
  std::string logged;
  host_log_capture(&logged);
  std::string problem;
  {
    Builder builder(task->string_manager, block->path_manager, kLibrary, kMember);
    for (const Item& item : items) {
      std::string error;
      if (!builder.write(item, &error) || !logged.empty()) {
        if (error.empty()) error = logged.substr(0, logged.find_last_not_of('\n') + 1);
        problem = item.name + " (line " + std::to_string(item.line) + "): " + error;
        break;
      }
    }
  }
  host_log_capture(nullptr);
  return problem;
}
}  // namespace

std::string write_store(const std::vector<Item>& items, const fs::path& directory) {
  std::error_code ec;
  fs::create_directories(directory, ec);
  const fs::path fresh = directory / ".new";
  fs::remove_all(fresh, ec);
  if (!fs::create_directory(fresh, ec)) return "cannot make " + fresh.string() + ": " + ec.message();
  if (failed(host_library_assign(kLibrary, fresh.string(), false))) return "cannot assign the output library";
  Session* session = host_session_begin("SHIPPED");
  std::string problem = write_items(items);
  host_session_end(session);
  host_classes_reset();
  host_libraries_end();
  if (problem.empty()) {
    fs::rename(fresh / kStoreFile, directory / kStoreFile, ec);
    if (ec) problem = "cannot move the store into " + directory.string() + ": " + ec.message();
  }
  fs::remove_all(fresh, ec);
  return problem;
}
}  // namespace shipped
