// PATH (TMPLPATH$): the template path of the step. The first change pushes
// the path (it is popped when the step ends), so changes last for the step.
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "templates/proc_state.h"

namespace tmpl {
namespace {
// Carries out the PATH steps that action 20 sends, numbered as in the grammar. start_list decides
// from the word in parentheses whether the list replaces the path or edits it, add_store then
// sends one store at a time to the path manager, and the end of the list removes duplicates.
// path_mode and path_replace hold that decision between steps, so the steps must come in this
// order, while path_pushed outlives the statement.
enum : int16_t { before_list = 1, after_store = 2, after_list = 3, show = 4, reset = 5, verify = 6 };

// Logs without raising the severity, unlike log_failure, so a failure seen here does not count in
// s.failures.
Status logged(Status st) {
  if (failed(st)) xprrlog(0, st);
  return st;
}

// Pushes the path once; later changes work on the copy.
void push_once(TemplateProcState& s, int32_t selector) {
  // path_pushed is a flag, not a count, so an earlier push is answered with `previous` before the
  // new selector goes out.
  if (s.path_pushed) logged(send(s.path_manager, sel::previous));
  logged(send(s.path_manager, selector));
  s.path_pushed = true;
}

int32_t mode_of(const std::string& word) {
  const std::string w = upper(word);
  if (w == "A" || w == "APPEND") return pathmode::append;
  if (w == "R" || w == "REMOVE") return pathmode::remove;
  if (w == "P" || w == "PREPEND") return pathmode::prepend;
  return pathmode::none;
}

int32_t access_of(const std::string& word) {
  const std::string w = upper(word);
  if (w == "U" || w == "UPDATE") return access::update;
  if (w == "W" || w == "WRITE") return access::write;
  if (w == "R" || w == "READ") return access::read;
  return 0;
}

void start_list(TemplateProcState& s, const Token* token) {
  s.path_mode = pathmode::none;
  if (token && token->is_special("(")) {
    const Token* word = xttkpk(s.tokens, 1);
    s.path_mode = word ? mode_of(word->text) : pathmode::none;
    if (s.path_mode == pathmode::none) return;
    if (!s.path_pushed) logged(send(s.path_manager, sel::copypath));
    s.path_pushed = true;
    s.path_replace = false;
    return;
  }
  // The push waits for add_store, so a store skipped for its access word does not replace the path
  // yet.
  s.path_replace = true;
  s.path_mode = pathmode::append;
}

void add_store(TemplateProcState& s, const Token* token) {
  int32_t store_access = access::read;
  if (token && token->is_special("(")) {
    const Token* word = xttkpk(s.tokens, 1);
    const Token* close = xttkpk(s.tokens, 2);
    store_access = word ? access_of(word->text) : 0;
    if (store_access == 0 || !close || !close->is_special(")")) return;
  }
  if (s.path_replace) {
    push_once(s, sel::save);
    s.path_replace = false;
  }
  if (s.member.empty()) return;
  if (s.path_mode == pathmode::remove) {
    // A removal sends access::any in place of the access read above, so `(W)` after the store name
    // makes no difference.
    logged(send(s.path_manager, sel::remove, item_i32(attr::access, access::any), item_i32(attr::remove_match, 1),
                item_text(attr::library, s.library), item_text(attr::member, s.member)));
    return;
  }
  // path_mode doubles as the position: two prepended stores go out with prepend and prepend + 1.
  logged(send(s.path_manager, sel::add, item_i32(attr::access, store_access), item_i32(attr::position, s.path_mode),
              item_text(attr::library, s.library), item_text(attr::member, s.member)));
  if (s.path_mode != pathmode::append) ++s.path_mode;  // prepended stores keep their written order
}

}  // namespace

Status path_action(TemplateProcState& s, const Token* token, int16_t which) {
  switch (which) {
    case before_list: start_list(s, token); break;
    case after_store: add_store(s, token); break;
    case after_list:
      // path_mode may have been counted up by prepended stores, so it is compared with remove and
      // append here, not with prepend.
      if (s.path_mode != pathmode::remove)
        logged(send(s.path_manager, sel::remove_dups, item_flag(attr::remove_dups_flag, s.path_mode == pathmode::append)));
      break;
    case show:
      if (Status st = s.server ? send(s.server, sel::template_path, item_flag(attr::show_flag, 1)) : 0; failed(st))
        log_failure(s, st);
      break;
    case reset:
    case verify: {
      push_once(s, sel::save);
      if (Status st = add_default_stores(s, which == verify); failed(st)) {
        xprrlog(0, st);
        if (which == verify) raise(s, 2);
      }
      break;
    }
    default: return 0;
  }
  if (Status st = set_macro_var(s); failed(st)) log_failure(s, st);
  return 0;
}

Status add_default_stores(TemplateProcState& s, bool master_only) {
  if (master_only)
    return send(s.path_manager, sel::add, item_i32(attr::access, access::read), item_text(attr::library, "QUVHELP"),
                item_text(attr::member_name, "TMPLMST"));
  // One send adds two stores, three items apiece, and the user's store goes first with update
  // access.
  return send(s.path_manager, sel::add, item_i32(attr::access, access::update), item_text(attr::library, "QUVUSER"),
              item_text(attr::member_name, "TEMPLAT"), item_i32(attr::access, access::read),
              item_text(attr::library, "QUVHELP"), item_text(attr::member_name, "TMPLMST"));
}
}  // namespace tmpl
