// yolsrc: the source text of a template or link, as tokens for a source writer.
// The template is restored along the session's template-store path into a
// cache and a string store of the call's own, in a working pool that goes at
// the end with everything in it.
#include "yol/stores/template_source.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/anchor.h"
#include "host/stores/libraries.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "yol/include/control_blocks.h"
#include "yol/paths/item_store_names.h"
#include "yol/stores/os_manager.h"
#include "yol/persist/property_bags.h"
#include "yol/strings/quote_me.h"
#include "yol/stores/template_lookup.h"

namespace {
constexpr int32_t kMessages = 580;
constexpr int32_t kNotTemplate = 204;
constexpr int32_t kFolder = 202;
constexpr int32_t kStoreNote = 336;
constexpr Status kRefused = st::make(0x80000000u);
constexpr int32_t kLinkLimit = 32;
constexpr size_t kNameLimit = 4096;   // a name's copy
constexpr size_t kTargetLimit = 512;  // a link's target
constexpr size_t kLabelLimit = 4094;  // a link's label
constexpr int32_t kLibraryLength = kSourceLibraryCell - 2;
constexpr int32_t kMemberLength = kSourceMemberCell - 2;
constexpr int32_t kMasterAnswer = -1;  // query: the shipped master store
constexpr int32_t kReadAnswer = osaccess::read;

// ---- cells ----
std::string_view cell_text(const char* cell, int32_t capacity) {
  if (!cell) return {};
  int16_t n = 0;
  std::memcpy(&n, cell, sizeof n);
  return std::string_view(cell + 2, static_cast<size_t>(std::clamp<int32_t>(n, 0, capacity)));
}

void put_cell(char* cell, std::string_view text, int32_t capacity) {
  const auto n = static_cast<int16_t>(std::min<size_t>(text.size(), static_cast<size_t>(capacity)));
  std::memcpy(cell, &n, sizeof n);
  std::memcpy(cell + 2, text.data(), static_cast<size_t>(n));
}

// ---- one call's state ----
struct Run {
  SessionControlBlock* block;
  Object* writer;
  int32_t value;
  int32_t options;
  std::string library;  // the caller's store, when the member is not empty
  std::string member;
  Pool* pool = nullptr;
  Object* cache = nullptr;
  Object* strings = nullptr;
  Object* object = nullptr;  // the restored template (the cache's)
  char found_library[kSourceLibraryCell] = {};
  char found_member[kSourceMemberCell] = {};
  bool with_store() const { return !member.empty(); }
};

// What ptype says about a name.
struct NameKind {
  int32_t kind = 0;
  int32_t directory_kind = 0;
  std::string target;
  std::string label;
};

AttributeItem word(std::string_view text) { return item_text(attr::positional, text); }
AttributeItem control(int32_t value) { return item_i32(attr::positional, value); }

Status add(Run& r, std::initializer_list<AttributeItem> tokens) {
  std::vector<AttributeItem> items(tokens);
  return wobmth(r.writer, nullptr, sel::add, size32(items.size()), items.data());
}

// The restore cache and the string store, in the working pool.
Status make_helpers(Run& r, TaskContext* context) {
  r.pool = wmrpc(1024, 128, 0, context);
  if (!r.pool) return st::out_of_memory;
  AttributeItem placement = item_ptr(attr::pool, r.pool);
  const AttributeItem options[] = {item_i32(attr::collection_flags, 0), item_i32(attr::collection_kind, 3),
                                   item_i32(attr::collection_size, 5)};
  Status s = host_new_inst("Collection", "AssociativeArray", &r.cache, &placement, 3, options);
  if (!failed(s)) s = host_new_inst("yol", "string_manager", &r.strings, &placement);
  return s;
}

void drop_helpers(Run& r) {
  restore_cache_release(r.cache, nullptr);  // the restored objects with it
  host_delete(r.strings);
  if (r.pool) xmpoold(r.pool);
}

// Restores the name, with the notes and declarations kept.
void restore_template(Run& r, std::string_view name) {
  constexpr uint32_t kBits = trace::template_proc | trace::edit_restore;
  const uint32_t before = r.block->trace_mask & kBits;
  write_trace_word(&r.block->trace_mask, r.block->trace_mask | kBits);
  std::vector<AttributeItem> items = {word(name),
                                      item_obj(attr::positional, r.strings),
                                      item_obj(attr::positional, r.cache),
                                      item_obj_out(attr::positional),
                                      item_ptr(attr::library_out, r.found_library),
                                      item_ptr(attr::member_out, r.found_member)};
  if (r.with_store()) {
    items.push_back(item_text(attr::library, r.library));
    items.push_back(item_text(attr::member, r.member));
  }
  wobmth(r.block->path_manager, nullptr, sel::restore, size32(items.size()), items.data());
  write_trace_word(&r.block->trace_mask, (r.block->trace_mask & ~kBits) | before);
  r.object = items[3].type == ty::object ? items[3].v.obj : nullptr;
}

// The keyword after "define": the class name the template is stored under,
// lower case.
std::string keyword_of(Object* object) {
  std::string keyword = stored_class_name(object);
  const uint8_t* lower = host_anchor()->lower;
  for (char& c : keyword) c = static_cast<char>(lower[static_cast<uint8_t>(c)]);
  return keyword;
}

// The text of a ptype answer, copied; the session pool's copy is given back.
std::string take_text(Run& r, const AttributeItem& it) {
  if (it.type != ty::text || !it.p.text || it.v.counted.len <= 0) return {};
  std::string text(it.text_view());
  pool_free(r.block->block_pool, const_cast<char*>(it.p.text));
  return text;
}

// What the name is; along the path, or in the caller's store.
Status ask_kind(Run& r, std::string_view name, bool in_store, NameKind* out) {
  std::vector<AttributeItem> items = {word(name), item_i32(attr::positional, 0), item_i32(attr::positional, 0), item_i32(attr::positional, 0)};
  if (in_store) {
    items.push_back(item_text(attr::library, r.library));
    items.push_back(item_text(attr::member, r.member));
  }
  Status s = wobmth(r.block->path_manager, nullptr, sel::ptype, size32(items.size()), items.data());
  if (failed(s)) return s;
  *out = NameKind{};
  out->kind = items[1].type == ty::i32 ? items[1].v.i32 : 0;
  if (out->kind == is_kind::link) {
    out->target = take_text(r, items[2]);
    out->label = take_text(r, items[3]);
  } else if (out->kind == is_kind::directory && items[2].type == ty::i32) {
    out->directory_kind = items[2].v.i32;
  }
  return 0;
}

// Messages 204 and 202: the name is no template, or a folder. True when one was written.
bool refused(const NameKind& k, std::string_view name) {
  if (k.kind == 0 || k.kind == is_kind::member) {
    xpmlog(kMessages, kNotTemplate, {std::string(name)});
    return true;
  }
  if (k.kind == is_kind::directory && k.directory_kind != itemkind::item && k.directory_kind != itemkind::old_item) {
    xpmlog(kMessages, kFolder, {std::string(name)});
    return true;
  }
  return false;
}

// A name as a link statement shows it: levels joined by ".", the usual spelling.
std::string normalised(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  yolnorm(text.data(), size32(text.size()), 1);
  return text;
}

// One link statement. *target receives the link's target.
Status write_link(Run& r, const std::string& name, const NameKind& k, std::string* target) {
  std::string_view to = k.target;
  if (!to.empty() && to.front() == '\\') to.remove_prefix(1);  // the leading separator, when the store keeps one
  *target = normalised(std::string(to), kTargetLimit);
  const std::string shown = normalised(name, kNameLimit);
  Status s = add(r, {word("link"), word(shown), word("to"), word(*target)});
  if (!failed(s) && !k.label.empty()) {
    std::string label = k.label.substr(0, kLabelLimit);
    const auto length = size32(label.size());
    label.resize(2 * label.size() + 16);  // room for any quoting
    // A program's "&name" is replaced in double quotes, never in single ones,
    // and nothing reads a macro quoting back: such a label goes in single quotes.
    const bool single = k.label.find_first_of("&%") != std::string::npos;
    const int32_t quoted = quote_me(label.data(), length, single ? quote_kind::single : quote_kind::macro, 0,
                                    size32(label.size()));
    if (quoted < 0) return st::out_of_memory;
    label.resize(static_cast<size_t>(quoted));
    s = add(r, {word("/"), word("notes"), word("="), word(label)});
  }
  return failed(s) ? s : add(r, {control(srcctl::end_statement)});
}

// How a chain of links ended.
enum class LinkEnd { done, define, stop };

// The links from `name` on. With follow_links, `name` becomes the
// template the chain ends at (LinkEnd::define).
Status write_links(Run& r, std::string* name, NameKind k, LinkEnd* end) {
  *end = LinkEnd::stop;
  for (int32_t n = 0; n < kLinkLimit; ++n) {
    std::string target;
    Status s = write_link(r, *name, k, &target);
    if (failed(s) || !(r.options & srcopt::follow_links)) {
      *end = LinkEnd::done;
      return s;
    }
    if (failed(s = ask_kind(r, target, false, &k))) {
      *end = LinkEnd::done;
      return s;
    }
    *name = target;
    if (refused(k, target)) return 0;
    if (k.kind != is_kind::link) {
      *end = LinkEnd::define;
      return 0;
    }
  }
  return 0;
}

// The store clause, or the note that the store is only read.
Status store_clause(Run& r) {
  std::vector<AttributeItem> items = {word(r.library), word(r.member), item_i32(attr::positional, 0)};
  Status s = send(r.block->path_manager, sel::query, std::span(items.data(), 3));
  if (failed(s)) return s;
  const int32_t answer = items[2].type == ty::i32 ? items[2].v.i32 : 0;
  const bool note = r.options & srcopt::report_store;
  if (answer == kMasterAnswer) {
    if (note) xpmlog(kMessages, kStoreNote, {"QUVHELP", "TMPLMST"});
    return 0;
  }
  if (answer == kReadAnswer) {
    if (!note) return 0;
    std::string library = r.library;
    if (library.find_first_not_of(' ') == std::string::npos) {
      char dflt[kLibraryLength];
      library = failed(xhldflb(dflt)) ? std::string() : std::string(dflt, sizeof dflt);
    }
    library.resize(kLibraryLength, ' ');
    xpmlog(kMessages, kStoreNote, {library, r.member});
    return 0;
  }
  s = add(r, {word("/"), word("store"), word("=")});
  if (!failed(s) && !r.library.empty())
    s = add(r, {word(r.library), control(srcctl::join), word("."), control(srcctl::join)});
  return failed(s) ? s : add(r, {word(r.member)});
}

Status source_part(Run& r, int32_t part) {
  AttributeItem items[3] = {item_obj(attr::positional, r.writer), item_i32(attr::positional, r.value), item_i32(attr::positional, part)};
  return send(r.object, sel::source, items);
}

// The define statement, the template's own, and "end".
Status write_define(Run& r, const std::string& name) {
  Status s = add(r, {word("define"), word(keyword_of(r.object)), word(name)});
  if (!failed(s) && r.with_store()) s = store_clause(r);
  if (!failed(s)) s = add(r, {control(srcctl::end_statement), control(srcctl::indent)});
  if (!failed(s)) s = source_part(r, srcpart::heading);
  if (!failed(s)) s = source_part(r, 0);
  if (!failed(s)) s = add(r, {control(srcctl::outdent), word("end"), control(srcctl::end_statement)});
  return s;
}

// The end of every call that got as far as a writer: where the template was
// found, into the caller's cells, and the empty line.
Status finish(Run& r, char* library_cell, char* member_cell, Status s) {
  const std::string_view library = cell_text(r.found_library, kLibraryLength);
  const std::string_view member = cell_text(r.found_member, kMemberLength);
  if (library_cell && !library.empty()) put_cell(library_cell, library, kLibraryLength);
  if (member_cell && !member.empty()) put_cell(member_cell, member, kMemberLength);
  if (r.options & srcopt::empty_line) {
    Status e = add(r, {control(srcctl::end_line)});
    if (!failed(s)) s = e;
  }
  return s;
}

// The source once the helpers exist. *finished is false where the call ends
// at once (a name that is no template, a chain of links that ends nowhere).
Status write_source(Run& r, std::string name, bool* finished) {
  *finished = false;
  restore_template(r, name);
  NameKind k;
  Status s = ask_kind(r, name, r.with_store(), &k);
  *finished = failed(s);
  if (failed(s)) return s;
  if (refused(k, name)) return kRefused;
  if (k.kind == is_kind::link) {
    LinkEnd end = LinkEnd::done;
    s = write_links(r, &name, k, &end);
    *finished = end != LinkEnd::stop;
    if (end != LinkEnd::define) return s;
  }
  *finished = true;
  return r.object ? write_define(r, name) : 0;
}
}  // namespace

Status yolsrc(TaskContext* context, Object* writer, const char* name, int32_t length, int32_t value, char* library_cell,
              char* member_cell, int32_t options) {
  SessionControlBlock* b = yolggcb(context);
  if (!b || !b->server.object) return st::no_session_block;
  if (!b->path_manager) return osmst::not_restored;
  if (!writer || !name || length <= 0) return st::bad_item;
  Run r{b, writer, value, options};
  r.member = cell_text(member_cell, kMemberLength);
  if (r.with_store()) r.library = cell_text(library_cell, kLibraryLength);
  Status s = make_helpers(r, context ? context : host_current_context());
  bool finished = true;
  if (!failed(s)) s = write_source(r, std::string(name, std::min(static_cast<size_t>(length), kNameLimit)), &finished);
  if (finished) s = finish(r, library_cell, member_cell, s);
  drop_helpers(r);
  return s;
}
