/*
 * Keeps a process-wide table from session and name to a list of published values, oldest first.
 * Publishing appends to a list, lookup reads its last entry, and withdrawing removes one entry,
 * which brings the one before it back into view. Every access to the table holds its mutex, since
 * tasks on different threads share it.
 */
#include "host/core/named_pointers.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {
struct Published {
  int64_t value = 0;
  void* routine = nullptr;
};

// Each name keeps its publications in order; the latest is the one found.
struct Table {
  std::mutex mutex;
  std::map<std::pair<const Session*, std::string>, std::vector<Published>, std::less<>> names;
};

Table& table() {
  static Table t;
  return t;
}

bool bad(const Session* session, const char* name, int32_t length) { return !session || !name || length <= 0; }
}  // namespace

Status yytnsp(Session* session, int32_t scope, const char* name, int32_t length, int64_t value, void* routine) {
  if (scope != 1) return npst::bad_scope;
  if (bad(session, name, length)) return npst::absent;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  // The name is copied, so the caller's buffer may go away; the routine pointer is stored as
  // given.
  t.names[{session, std::string(name, static_cast<size_t>(length))}].push_back({value, routine});
  return 0;
}

Status yytnr(Session* session, const char* name, int32_t length, int64_t value) {
  if (bad(session, name, length)) return npst::absent;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.names.find(std::pair<const Session*, std::string>{session, std::string(name, static_cast<size_t>(length))});
  if (it == t.names.end()) return npst::absent;
  auto& list = it->second;
  auto at = list.end();
  if (value == 0) {
    // A stored list is never empty, so there is a last entry to take.
    at = list.end() - 1;
  } else {
    // Runs on to the last match: with values 5, 7, 5, withdrawing 5 removes the third entry.
    for (auto p = list.begin(); p != list.end(); ++p)
      if (p->value == value) at = p;
  }
  if (at == list.end()) return npst::absent;
  list.erase(at);
  // Keeps empty lists out of the table; lookup calls back() without testing for one.
  if (list.empty()) t.names.erase(it);
  return 0;
}

Status host_named_pointer(const Session* session, const char* name, int32_t length, int64_t* value) {
  if (bad(session, name, length)) return npst::absent;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.names.find(std::pair<const Session*, std::string>{session, std::string(name, static_cast<size_t>(length))});
  if (it == t.names.end()) return npst::absent;
  if (value) *value = it->second.back().value;
  return 0;
}

void host_named_pointers_drop(const Session* session) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  std::erase_if(t.names, [session](const auto& entry) { return entry.first.first == session; });
}
