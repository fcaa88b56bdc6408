// Writing the store of shipped items: a session as the yol command runs it
// (the modules loaded through the class catalog), asking for check values,
// whose template path holds only a fresh store in a library assigned to a
// fresh directory; every statement of the source files goes through the
// template procedure's entry, and the finished store file then replaces the
// old one.
#include "shipped/shipped_store.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "host/classes/classes.h"
#include "host/stores/itemstore.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/services/procedure_frame.h"
#include "host/parsing/source_name.h"
#include "host/core/tasks.h"
#include "host/parsing/tokens.h"
#include "shipped/source_statements.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

namespace shipped {
namespace fs = std::filesystem;

namespace {
constexpr char kLibrary[] = "SHIPOUT";
constexpr char kMember[] = "TMPLMST";

bool read_file(const fs::path& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

// The lines of a log that say more than a note, without their line ends.
std::string beyond_notes(const std::string& log) {
  std::string kept;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("NOTE: ", 0) != 0 && !line.empty()) kept += (kept.empty() ? "" : "\n") + line;
  return kept;
}

// Runs one statement through the template procedure; "" or what it logged
// beyond notes (or its exit code when it logged nothing).
std::string run_statement(const SourceStatement& statement) {
  std::string logged;
  host_log_capture(&logged);
  Tokenizer tokens(statement.text, statement.position);
  const int32_t code = host_run_procedure("quvtempl", &tokens);
  host_log_capture(nullptr);
  std::string problem = beyond_notes(logged);
  if (problem.empty() && code != 0) problem = "the template procedure ended with code " + std::to_string(code);
  return problem;
}

std::string compile_file(const fs::path& file) {
  std::string text;
  if (!read_file(file, &text)) return "cannot read " + file.string();
  host_set_source_name(file.filename().string());
  std::string problem;
  for (const SourceStatement& statement : split_statements(text)) {
    problem = run_statement(statement);
    if (!problem.empty()) {
      problem = file.string() + " line " + std::to_string(position_line(statement.position)) + " column " +
                std::to_string(position_column(statement.position)) + ": " + problem;
      break;
    }
  }
  host_set_source_name("");
  return problem;
}

// The session's template path becomes the fresh store alone, writable.
Status path_of_fresh_store(Object* paths) {
  if (Status s = send(paths, sel::save); failed(s)) return s;
  return send(paths, sel::add, item_i32(attr::access, is_access::update), item_text(attr::library, kLibrary),
              item_text(attr::member, kMember));
}

// Compiles every file into the store of the library's directory; "" or the
// first failure.
std::string compile_files(const std::vector<fs::path>& sources) {
  ClassRecord* root = nullptr;
  if (failed(host_find_class("yol", "yol", &root))) return "the main module could not be loaded";
  SessionControlBlock* block = yolv::yoltini(host_current_context());
  if (!block || !block->path_manager) return "the session could not be started";
  // Shipped templates carry the check value a verifying session compares.
  block->options |= sessopt::verify_generate;
  if (failed(path_of_fresh_store(block->path_manager))) return "the template path could not be set";
  std::string problem;
  for (const fs::path& file : sources)
    if (!(problem = compile_file(file)).empty()) break;
  send(block->path_manager, sel::clear, item_i32(attr::clear_first, 0));  // the store closed
  return problem;
}
}  // namespace

std::vector<fs::path> source_files(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file() && e.path().extension() == ".tpl") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string write_store(const std::vector<fs::path>& sources, const fs::path& directory) {
  std::error_code ec;
  fs::create_directories(directory, ec);
  const fs::path fresh = directory / ".new";
  fs::remove_all(fresh, ec);
  if (!fs::create_directory(fresh, ec)) return "cannot make " + fresh.string() + ": " + ec.message();
  if (failed(host_library_assign(kLibrary, fresh.string(), false))) return "cannot assign the output library";
  Session* session = host_session_begin("SHIPPED");
  std::string problem = compile_files(sources);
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
