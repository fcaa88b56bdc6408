/*
 * Finds the class a request names in a module's roster and runs its set-up. dsup_class_lookup
 * leads: it settles a flag of 0 and a null request first, then searches with dsup_find_class, and
 * hands a miss to dsup_class_unknown for the message. dsup_class_alias stands apart and fills the
 * request's result from the host's class search.
 */
#include "dsup/class_roster.h"

#include <string>

#include "host/core/log.h"
#include "hostcm/strings.h"

namespace {
// What a missing request names in the message.
constexpr char kNullRequest[] = "null.load";
}  // namespace

bool dsup_same_name(const char* want, const char* got, int32_t length) {
  const int32_t n = wzstlen(want);
  return got && length == n && wzsteqn(want, n, got, length) == 1;
}

const ClassEntry* dsup_find_class(std::span<const ClassEntry> roster, const ClassRequest* request) {
  // The first match wins, so an entry with a null package hides later ones of the same name.
  for (const ClassEntry& c : roster)
    if ((!c.package || dsup_same_name(c.package, request->package_name, request->package_length)) &&
        dsup_same_name(c.name, request->class_name, request->class_length))
      return &c;
  return nullptr;
}

Status dsup_class_alias(ClassRequest* request, const char* package, const char* name) {
  ClassRecord* found = nullptr;
  Status s = host_find_class(package, name, &found);
  if (failed(s)) return s;
  // Set only on success; a failed search leaves the request's result alone.
  request->result = found;
  return 0;
}

Status dsup_class_unknown(const ClassRequest* request, const char* module) {
  const bool named = request->class_name && request->class_length > 0;
  // A null name becomes an empty text of length 0, since a std::string cannot be built from null.
  const size_t length = named ? static_cast<size_t>(request->class_length) : 0;
  wrmksub({std::string(named ? request->class_name : "", length), module});
  return st::class_not_found;
}

Status dsup_class_lookup(std::span<const ClassEntry> roster, int32_t flag, ClassRequest** request,
                         const char* module, NullRequest null_request) {
  if (flag == 0) return 0;
  ClassRequest* r = request ? *request : nullptr;
  if (!r) {
    if (null_request == NullRequest::reported) wrmksub({kNullRequest, module});
    return st::class_not_found;
  }
  const ClassEntry* c = dsup_find_class(roster, r);
  if (c && c->setup) return c->setup(r);
  return dsup_class_unknown(r, module);
}
