// The server's `presentation` (525): from one parameter block it closes,
// changes or opens a destination (or closes them all). Opening makes the
// adapter in a host context of its own (`new_oda`); every adapter then hears
// the block as a pass-on list that starts with its own selection list.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/core/encodings.h"
#include "host/stores/filerefs.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "hostcm/strings.h"
#include "hostcm/translation_tables.h"
#include "yol/include/control_blocks.h"
#include "yol/output/server/language_preferences.h"
#include "yol/core/preferences.h"
#include "yol/output/results/results_tree.h"
#include "yol/output/server/server_internal.h"

namespace {
constexpr int32_t kTrantabMax = 32;
constexpr int32_t kTargetMax = 8;
constexpr int32_t kCharsetMax = 50;
constexpr char kOverflow[] = "YOL Server PBLOCK overflow on OM_PRESENTATION.";

// What the block asks for, and the pass-on list it makes.
struct Block {
  std::deque<std::string> texts;  // texts the server makes: stable addresses
  std::vector<AttributeItem> pass_on{item_of(0, ty::v64)};
  std::string_view keyword;
  std::string_view name;       // from 525, 2700 or 2782, the last given
  std::string_view find_name;  // 138
  std::string_view tagset;     // 103 without a "TAGSETS." prefix
  std::string_view family;     // 528
  bool tagset_after_keyword = false;
  bool act_only = false;
  bool keep = false;
  bool close = false;
  bool close_all = false;
  bool internal = false;
  bool line_end = false;
  AttributeItem line_end_item{};
  bool trantab = false;
  bool charset = false;  // a 2020 was given, with a character set or empty
  std::string_view encoding;  // 2578 given (known), or found for the fileref of 526
  std::string_view target;    // 526
  AttributeItem* out_adapter = nullptr;
  AttributeItem* id = nullptr;
  int32_t copied = 0;
  bool overflow = false;
};

std::string_view keep_text(Block& b, std::string text) { return b.texts.emplace_back(std::move(text)); }

void pass(Block& b, const AttributeItem& it) {
  if (++b.copied + 1 > kPassOnMax) {
    b.overflow = true;
    return;
  }
  b.pass_on.push_back(it);
}

// Refuses a name longer than its fixed field: nothing is opened.
bool too_long(std::string_view what, std::string_view text, int32_t max) {
  if (size32(text.size()) <= max) return false;
  host_log_error("The " + std::string(what) + " " + std::string(text) + " is longer than " + std::to_string(max) +
                 " characters.");
  return true;
}

bool is_object_server(std::string_view target) {
  return wzsteqn(target.data(), size32(target.size()), "OBJECTSERVER", 12) == 1;
}

bool translation_table_known(std::string_view name) {
  TableName table{static_cast<int16_t>(name.size()), {}};
  std::memset(table.name, ' ', sizeof table.name);
  std::memcpy(table.name, name.data(), name.size());
  uint8_t first[kTableSize];  // read only to learn that the table is there
  return !failed(zgettab(&table, first, nullptr));
}

// The encoding of the fileref a destination writes to, when it was given one:
// its charset name becomes the destination's encoding (2578).
void fileref_encoding(Block& b) {
  if (b.target.empty() || !b.encoding.empty() || is_object_server(b.target)) return;
  char fileref[8];
  std::memset(fileref, ' ', sizeof fileref);
  std::memcpy(fileref, b.target.data(), std::min<size_t>(b.target.size(), sizeof fileref));
  int32_t code = 0;
  if (failed(host_fileref_encoding(fileref, &code)) || code == 0) return;
  char name[kEncodingNameMax + 1];
  int32_t length = 0;
  if (failed(wztxcnm(code, encform::charset, name, sizeof name, &length)) || length <= 0) return;
  b.encoding = keep_text(b, std::string(name, static_cast<size_t>(length)));
  b.pass_on.push_back(item_text(attr::encoding, b.encoding));
}

// The character set a new destination declares: the one given, none when a
// translation table stands alone, else the one of its encoding (the
// session's when it has none).
void default_charset(Block& b) {
  if (b.charset || (b.trantab && b.encoding.empty())) return;
  char name[kCharsetMax + 1];
  int32_t length = 0;
  yolnlse(nullptr, b.encoding.data(), size32(b.encoding.size()), name, &length, sizeof name);
  if (length > 0) b.pass_on.push_back(item_text(attr::charset, keep_text(b, std::string(name, size_t(length)))));
}

// ID= names this instance of the destination: its name gains the id.
void name_instance(Block& b, std::string_view id) {
  if (size32(id.size()) > kInstanceIdMax) {
    xpmlog(580, 541, {"ID", std::string(id)});
    id = id.substr(0, kInstanceIdMax);
  }
  const std::string_view base = b.name.empty() ? b.keyword : b.name;
  b.name = keep_text(b, std::string(base) + "(" + std::string(id) + ")");
  pass(b, item_text(attr::dest_name, b.name));
}

// The items whose text is checked or rewritten before it is passed on; none
// for another item. An ERROR already written answers st::reported.
std::optional<Status> read_checked(Block& b, AttributeItem& it, bool seen_keyword) {
  const std::string_view text = it.type == ty::text ? it.text_view() : std::string_view{};
  switch (it.id) {
    case attr::tagset:
      b.tagset = text;
      if (text.size() >= 7 && wzsteqn(text.data(), 7, "TAGSETS", 7) == 1) b.tagset = text.substr(std::min<size_t>(8, text.size()));
      b.tagset_after_keyword = seen_keyword;
      break;
    case attr::target:
      // A fileref, or the special target OBJECTSERVER (the remote client).
      if (!is_object_server(text) && too_long("output target", text, kTargetMax)) return st::reported;
      b.target = text;
      break;
    case attr::line_end:
      b.line_end = !text.empty();
      b.line_end_item = it;
      if (!b.line_end) return 0;
      break;
    case attr::trantab:
      if (too_long("translation table name", text, kTrantabMax)) return st::reported;
      if (!text.empty() && !translation_table_known(text)) {
        xpmlog(580, 682, {std::string(text)});
        return 0;
      }
      b.trantab = true;
      break;
    case attr::charset:
      b.charset = true;
      pass(b, text.empty() || text == " " ? item_flag(attr::no_charset, 1) : it);
      return 0;
    case attr::encoding: {
      int32_t code = 0;
      if (failed(wztxcei(text.data(), size32(text.size()), &code))) {
        xpmlog(580, 681, {std::string(text)});
        return 0;
      }
      b.encoding = text;
      break;
    }
    case attr::instance_id: name_instance(b, text); return 0;
    default: return std::nullopt;
  }
  pass(b, it);
  return 0;
}

Status read_block(Block& b, Items in) {
  bool seen_keyword = false;
  for (AttributeItem& it : in) {
    if (const std::optional<Status> s = read_checked(b, it, seen_keyword)) {
      if (failed(*s)) return *s;
      continue;
    }
    const std::string_view text = it.type == ty::text ? it.text_view() : std::string_view{};
    switch (it.id) {
      case attr::act_only: b.act_only = item_int(it) != 0; break;
      case attr::name: b.find_name = text; break;
      case attr::result_object: b.out_adapter = &it; break;
      case attr::keep_open: b.keep = item_int(it) != 0, pass(b, it); break;
      case attr::close_it: b.close = item_int(it) != 0; break;
      case attr::dest_id: b.id = &it; break;
      case attr::keyword: b.keyword = b.name = text, seen_keyword = true; break;
      case attr::family: b.family = text; break;
      case attr::route: b.internal = item_int(it) != 0, pass(b, it); break;
      case attr::dest_name: b.name = text, pass(b, it); break;
      case attr::close_all: b.close_all = item_int(it) != 0; break;
      default: pass(b, it); break;
    }
  }
  if (b.overflow) {
    xebug("%s", kOverflow);
    return st::reported;
  }
  return 0;
}

// The session's preference entry of a destination: first one whose tagset
// item names the block's tagset, then one whose first item names its keyword
// (either ignoring case). *by_tagset tells which.
PreferenceEntry* preference_entry(ServerData* d, const Block& b, bool* by_tagset = nullptr) {
  SessionControlBlock* s = d->base.session;
  if (!s || !s->destination_preferences.entries) return nullptr;
  PreferenceList& list = s->destination_preferences;
  for (int32_t pass_no = 0; pass_no < 2; ++pass_no) {
    for (int32_t i = 0; i < list.count; ++i) {
      PreferenceEntry& e = list.entries[i];
      if (e.count < 1) continue;
      const AttributeItem* key = pass_no == 0 ? (e.count > 1 && e.items[1].id == attr::tagset ? &e.items[1] : nullptr)
                                              : &e.items[0];
      const std::string_view want = pass_no == 0 ? b.tagset : b.keyword;
      if (!key || want.empty()) continue;
      const std::string_view k = key->text_view();
      if (wzsteqn(k.data(), size32(k.size()), want.data(), size32(want.size())) == 1) {
        if (by_tagset) *by_tagset = pass_no == 0;
        return &e;
      }
    }
  }
  return nullptr;
}

// Marks the session's preference entry of a destination used, so that it is
// not applied later.
void mark_preference_used(ServerData* d, const Block& b) {
  if (PreferenceEntry* e = preference_entry(d, b)) e->items[0].id = -1;
}

// The last option the registry gives this destination, when it is the
// path default (1870); `yolpref` reads it into a list of its own.
bool registry_path_option(ServerData* d, Block& b, AttributeItem* out) {
  Pool* pool = wmrpc(0, 1024, 0, d->base.session ? d->base.session->context : nullptr);
  if (!pool) return false;
  const AttributeItem filter = item_text(0, b.tagset.empty() ? b.keyword : b.tagset);
  PreferenceList local{};
  int32_t inherited = 0;
  yolpref(pool, &filter, 1, 0, 0x8, d->base.session, &local, &inherited);
  bool found = false;
  if (local.count > 0 && local.entries[0].count > 0) {
    const AttributeItem& last = local.entries[0].items[local.entries[0].count - 1];
    if (last.id == attr::path_path && last.type == ty::text) {
      *out = item_text(attr::path_path, keep_text(b, std::string(last.text_view())));
      found = true;
    }
  }
  xmpoold(pool);
  return found;
}

// A merged option goes through the checks a given one does, unless the block
// gave the option itself (the given value is the one the server uses).
bool merged_option_kept(Block& b, AttributeItem& it) {
  const std::string_view text = it.type == ty::text ? it.text_view() : std::string_view{};
  switch (it.id) {
    case attr::line_end:
      if (!b.line_end && !text.empty()) b.line_end = true;
      return true;
    case attr::trantab:
      if (b.trantab || text.empty()) return true;
      if (size32(text.size()) > kTrantabMax || !translation_table_known(text)) {
        xpmlog(580, 682, {std::string(text)});
        return false;
      }
      b.trantab = true;
      return true;
    case attr::encoding: {
      if (!b.encoding.empty() || text.empty()) return true;
      int32_t code = 0;
      if (failed(wztxcei(text.data(), size32(text.size()), &code))) {
        xpmlog(580, 681, {std::string(text)});
        return false;
      }
      b.encoding = text;
      return true;
    }
    case attr::charset:
      if (!b.charset && (text.empty() || text == " ")) it = item_flag(attr::no_charset, 1);
      b.charset = true;
      return true;
    default: return true;
  }
}

// While the session's preferences are being applied, a destination they open
// takes its preference entry's options near the front of the pass-on list
// (the keyword and tagset items left out), then 3414 = 1, then the path
// default the registry gives it.
Status merge_preferences(ServerData* d, Block& b) {
  bool by_tagset = false;
  PreferenceEntry* e = preference_entry(d, b, &by_tagset);
  if (!e) return 0;
  std::vector<AttributeItem> merged;
  for (int32_t i = 1; i < e->count; ++i) {
    AttributeItem it = e->items[i];
    if (it.id == 0 || it.id == attr::tagset || (it.id == attr::dest_name && it.text_view().empty())) continue;
    if (merged_option_kept(b, it)) merged.push_back(it);
  }
  merged.push_back(item_i32(attr::merged_prefs, 1));
  AttributeItem path{};
  if (registry_path_option(d, b, &path)) merged.push_back(path);
  if (b.copied + size32(merged.size()) + 1 > kPassOnMax) {
    xebug("%s", kOverflow);
    return st::reported;
  }
  b.copied += size32(merged.size());
  const size_t at = std::min(b.pass_on.size(), by_tagset && b.pass_on.size() > 1 ? size_t{2} : size_t{1});
  b.pass_on.insert(b.pass_on.begin() + static_cast<std::ptrdiff_t>(at), merged.begin(), merged.end());
  return 0;
}

Status close_all(Object* self, ServerData* d) {
  for (DestinationRecord* r = d->destinations; r;) {
    DestinationRecord* next = r->next;
    if (r->kind != destkind::internal_document && r->keep == 0) {
      Status s = send(self, sel::presentation, item_text(attr::keyword, record_name(r)), item_i64(attr::dest_id, r->id),
                      item_i32(attr::close_it, 1));
      if (failed(s)) return s;
    }
    r = next;
  }
  if (d->preference_state == -1 && d->base.session) {
    PreferenceList& list = d->base.session->destination_preferences;
    for (int32_t i = 0; i < list.count; ++i)
      if (list.entries[i].count > 0) list.entries[i].items[0].id = -1;
  }
  return 0;
}

DestinationRecord* find_open(ServerData* d, const Block& b) {
  if (b.keep && !b.close) return nullptr;
  const int64_t id = b.id ? b.id->v.i64 : 0;
  for (DestinationRecord* r = d->destinations; r; r = r->next) {
    if (id != 0 && r->id == id) return r;
    if (record_name(r) == b.name && r->keep == 0 && !b.internal) return r;
  }
  return nullptr;
}

bool connected_step(const ServerData* d) { return d->connections && d->step_in_progress; }

Status close_destination(ServerData* d, DestinationRecord* r) {
  Object* adapter = r->adapter.object;
  if (!adapter) return 0;
  Status term = 0;
  if (connected_step(d)) {
    send(adapter, sel::dirf, item_ptr(0, nullptr));
    AttributeItem list = item_of(attr::sense, ty::v64);
    list.v.ptr = &r->list;
    term = send(adapter, sel::term, list);
  }
  // The adapter's `end` deletes it and answers no context of its own: the
  // server ends the context it made for the adapter (once no destination of
  // the same keyword lives in it), which would otherwise live on, named,
  // until the session ends.
  TaskContext* own = r->context;
  r->context = nullptr;
  AttributeItem handle = item_ptr(0, nullptr);
  Status released = send(adapter, sel::release_context, handle);
  if (r->adapter.object == adapter) call_fixed(adapter, adapter->cls, sel::delete_, 0, nullptr);
  if (handle.v.ptr && handle.v.ptr != own) host_context_end(static_cast<TaskContext*>(handle.v.ptr));
  end_destination_context(d, own);
  return failed(term) && !failed(released) ? term : released;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A new destination asking for the table "ASCII" gets the one TRANTAB names.
void ascii_table(Block& b) {
  for (AttributeItem& it : b.pass_on) {
    if (it.id != attr::trantab || it.type != ty::text) continue;
    const std::string_view name = it.text_view();
    if (wzsteqn(name.data(), size32(name.size()), "ASCII", 5) != 1) continue;
    char table[32];
    int16_t length = 5;
    std::memcpy(table, "ASCII", 5);
    fish_tab(&length, table);
    it = item_text(attr::trantab, keep_text(b, std::string(table, static_cast<size_t>(length))));
  }
}

Status open_new(Object* self, ServerData* d, Block& b, Object** adapter, DestinationRecord** record) {
  if (!b.internal) {
    if (d->preference_state == -2) {
      b.pass_on.push_back(item_i32(attr::from_prefs, 1));
      if (Status s = merge_preferences(d, b); failed(s)) return s;
    }
    if (!b.line_end) b.pass_on.push_back(item_text(attr::line_end, "\n"));
    ascii_table(b);
    default_charset(b);
  }
  const std::string_view oda_name = b.tagset_after_keyword && !b.tagset.empty() ? b.tagset : b.keyword;
  AttributeItem out = item_obj_out(0);
  Status s = send(self, sel::new_oda, item_text(0, b.keyword), item_text(0, "oda"), item_text(0, oda_name), out);
  if (failed(s)) return s;
  *adapter = out.v.obj;
  const std::string family = upper(b.family.empty() ? b.keyword : b.family);
  AttributeItem family_item = item_text(attr::adapter_family, family);
  if (failed(send(*adapter, sel::set_attrs, family_item))) return st::reported;
  DestinationRecord* r = nullptr;
  for (DestinationRecord* o = d->destinations; o; o = o->next)
    if (o->adapter.object == *adapter) r = o;
  if (!r) return st::reported;  // an adapter that did not register cannot be reached
  if (r->kind == destkind::document && b.internal) {
    std::string_view internal = "INTERNAL_DOCUMENT";
    std::memcpy(r->name, internal.data(), internal.size());
    r->name_length = size32(internal.size());
  } else {
    const size_t n = std::min(b.name.size(), static_cast<size_t>(kDestinationNameMax));
    std::memcpy(r->name, b.name.data(), n);
    r->name_length = static_cast<int32_t>(n);
    ++d->open_count;
  }
  *record = r;
  return 0;
}

Status present(Object* self, ServerData* d, Block& b, Object** adapter_out) {
  if (b.close_all) return close_all(self, d);
  if (b.name.empty()) b.name = b.keyword;
  if (b.keyword.empty() && !(b.close && b.id)) return st::bad_item;
  DestinationRecord* r = find_open(d, b);
  if (b.act_only && !r) return 0;
  if (b.close) {
    if (r) return close_destination(d, r);
    if (d->preference_state == -1) mark_preference_used(d, b);
    return 0;
  }
  b.pass_on.push_back(item_text(attr::dest_name_last, b.name));
  fileref_encoding(b);
  if (b.trantab && !b.charset) b.pass_on.push_back(item_flag(attr::no_charset, 1));
  bool fresh = false;
  bool restart = false;
  Object* adapter = nullptr;
  if (r) {
    adapter = r->adapter.object;
    *adapter_out = adapter;
    if (connected_step(d)) {
      if (b.line_end) b.pass_on.push_back(b.line_end_item);
      AttributeItem flag = item_flag(0, 0);
      AttributeItem list = item_list(0, b.pass_on.data(), static_cast<uint16_t>(b.pass_on.size()));
      Status s = send(adapter, sel::refresh, flag, list);
      if (failed(s)) return s;
      if (flag.p.flag) {
        AttributeItem own = item_of(attr::sense, ty::v64);
        own.v.ptr = &r->list;
        send(adapter, sel::term, own);
        restart = true;
      }
    }
  } else {
    Status s = open_new(self, d, b, &adapter, &r);
    *adapter_out = adapter;
    if (failed(s)) return s;
    fresh = true;
  }
  b.pass_on[0].v.ptr = &r->list;
  if (b.keep) b.pass_on.push_back(item_i64(attr::dest_id, r->id));
  Status s = send(adapter, sel::presentation, std::span<AttributeItem>(b.pass_on));
  if (failed(s)) return s;
  if (r->kind == destkind::document && b.internal) {
    r->kind = destkind::internal_document;
    if (d->base.options) *d->base.options |= servopt::internal_document_open;
  }
  r->keep = b.keep ? 1 : 0;
  if ((fresh || restart) && d->procedure.length > 0) {
    s = send(adapter, sel::init, item_text(attr::name, std::string_view(d->procedure.text, d->procedure.length)),
             item_ptr(attr::task_context, d->step_context));
    if (failed(s)) return st::reported;
  }
  if (b.out_adapter) answer_obj(*b.out_adapter, adapter);
  if (b.id) answer_i64(*b.id, r->id);
  return 0;
}
}  // namespace

YOL_METHOD(server_presentation) {
  TraceGuard trace(self, context, selector);
  ServerData* d = server_data(self);
  ServerLock lock(d);
  if (failed(lock.status())) return lock.status();
  if (count <= 0) {
    wrmksub({"SERVER", std::to_string(selector)});
    return st::bad_item;
  }
  Block b;
  Status s = read_block(b, Items(count, items));
  if (failed(s)) return s;
  Object* adapter = nullptr;
  s = present(self, d, b, &adapter);
  if (status_is(s, st::reported)) {
    if (adapter) call_fixed(adapter, adapter->cls, sel::delete_, 0, nullptr);
    return s;
  }
  if (failed(s)) xprrlog(0, s);
  return s;
}
