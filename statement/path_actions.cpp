// PATH (TMPLPATH): edits the session's template-store path through its
// template-path manager, or asks the server to clear, show or reset it.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "statement/actions.h"

namespace {
// Path modes: append, remove, or the position of the next prepended store.
namespace mode {
// These two values share path_mode with real positions: store_end tests for them, and takes any
// other value as the place where the next store goes.
constexpr int32_t append = 943;
constexpr int32_t remove = 179;
constexpr int32_t prepend = 1;
}  // namespace mode

namespace store_access {
constexpr int32_t read = 1;
constexpr int32_t write = 2;
constexpr int32_t update = 8;
constexpr int32_t any = 547;
constexpr int32_t none = 0;  // a word that names no access: the store is skipped
}  // namespace store_access

// The access a word names; none for any other word.
int32_t access_of(std::string_view word) {
  struct Word {
    const char* long_form;
    int32_t access;
  };
  static constexpr Word kWords[] = {
      {"READ", store_access::read}, {"WRITE", store_access::write}, {"UPDATE", store_access::update}};
  for (const Word& w : kWords) {
    const std::string_view l(w.long_form);
    // Each word is accepted in full or as its first letter, so both UPDATE and U give update.
    for (std::string_view form : {l, l.substr(0, 1)})
      if (wzsteqn(word.data(), size32(word.size()), form.data(), size32(form.size())) == 1)
        return w.access;
  }
  return store_access::none;
}

char first_letter(std::string_view word) {
  return word.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
}

// A template_path request without items is the clearing form; the replace, reset and case 6 routes
// below all begin with it.
Status clear_path(const ActionCall& c) {
  Object* server = c.server();
  return server ? send(server, sel::template_path) : 0;
}

// One store of the list, once its parts are read.
Status store_end(const ActionCall& c, Object* manager) {
  StatementData* d = c.d;
  std::string library, member;
  // A store whose access word was not recognised is skipped before the pending replace is looked
  // at, so it does not clear the path either. The same holds for a name that cannot be split.
  if (d->store.access == store_access::none) return 0;
  if (!split_store_name(d->store.name, "PATH", &library, &member)) return 0;
  if (d->replace) {
    // The flag drops before the request goes out, so the path is cleared once, ahead of the first
    // usable store, and later stores of the list add to it.
    d->replace = 0;
    if (Status s = clear_path(c); failed(s)) return s;
  }
  Status s = 0;
  if (d->path_mode == mode::remove) {
    // The access read for the store is not passed on here; removal sends store_access::any
    // instead.
    s = send(manager, sel::remove, item_i32(attr::access, store_access::any), item_i32(attr::remove_match, 1),
             item_text(attr::library, library), item_text(attr::member, member));
  } else {
    s = send(manager, sel::add, item_i32(attr::access, d->store.access), item_i32(attr::position, d->path_mode),
             item_text(attr::library, library), item_text(attr::member, member));
    // Moving the position on keeps prepended stores in the order they were written: the first goes
    // to position 1, the second to 2. The append value must stay as it is.
    if (d->path_mode != mode::append) ++d->path_mode;
  }
  if (failed(s)) c.fail();
  return s;
}

Status reset_path(const ActionCall& c, Object* manager) {
  // The old path has to go first, because the add below puts two stores on whatever is there. If
  // clearing fails, nothing is added.
  if (Status s = clear_path(c); failed(s)) return s;
  // The default path: the user's store for update, the shipped one to read.
  return send(manager, sel::add, item_i32(attr::access, store_access::update), item_text(attr::library, "QUVUSER"),
              item_text(attr::member_name, "TEMPLAT"), item_i32(attr::access, store_access::read),
              item_text(attr::library, "QUVHELP"), item_text(attr::member_name, "TMPLMST"));
}
}  // namespace

// Runs one step of the statement per call. Case 1 or 10 sets the mode, case 2 starts a name, 7
// extends it, 8 or 11 settles the access, and 9 carries the store out. All of that state sits in
// StatementData between calls.
Status template_path_action(const ActionCall& c) {
  StatementData* d = c.d;
  Object* manager = c.path_manager();
  // Without a manager every step is skipped, including cases 4 and 6, which talk to the server
  // alone.
  if (!manager) return 0;
  PathStore& p = d->store;
  switch (c.value(0)) {
    case 1:
      d->replace = 1;
      d->path_mode = mode::append;
      return 0;
    case 10:
      d->replace = 0;
      // Only the first letter counts, in either case; a word that starts with neither R nor P, or
      // an empty one, means append.
      switch (first_letter(c.text())) {
        case 'R': d->path_mode = mode::remove; break;
        case 'P': d->path_mode = mode::prepend; break;
        default: d->path_mode = mode::append; break;
      }
      return 0;
    case 2:
      name_start(&p.name, c.text());
      // Read is the access of a store that names none; case 8 or 11 may replace it before case 9
      // uses it.
      p.access = store_access::read;
      return 0;
    case 7: name_append(&p.name, c.text()); return 0;
    case 8: p.access = access_of(c.text()); return 0;
    case 11: p.access = store_access::none; return 0;
    case 9: return store_end(c, manager);
    case 3:
      // Removing stores cannot create duplicates, so there is nothing to purge. Otherwise the flag
      // is 1 after appending and 0 after prepending, when path_mode holds a position.
      if (d->path_mode == mode::remove) return 0;
      return send(manager, sel::remove_dups, item_flag(attr::remove_dups_flag, d->path_mode == mode::append ? 1 : 0));
    case 4: {
      Object* server = c.server();
      return server ? send(server, sel::template_path, item_flag(attr::show_flag, 1)) : 0;
    }
    case 5: return reset_path(c, manager);
    case 6: {
      if (Status s = clear_path(c); failed(s)) return s;
      Object* server = c.server();
      return server ? send(server, sel::template_path, item_i32(attr::access, store_access::read),
                           item_text(attr::library, "QUVHELP"), item_text(attr::member_name, "TMPLMST"))
                    : 0;
    }
    default: return 0;
  }
}
