// The compile scratch of templates and the helpers the semantic actions share.
#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <new>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/services/procedure_frame.h"
#include "yol/include/string_manager.h"
#include "yol/include/template_element.h"
#include "yol/include/yol_services.h"
#include "yolm/compile.h"

namespace yolm {
namespace {
// One scratch per live template. An entry whose template went (its cell was
// cleared by the template's delete, or left out of the chain of a template
// that came to its address) is dropped when the address comes again.
std::map<const Object*, std::unique_ptr<CompileScratch>>& scratches() {
  static std::map<const Object*, std::unique_ptr<CompileScratch>> table;
  return table;
}
std::mutex g_scratch_lock;
// The table is swept of entries whose template went when it has grown to
// twice its size after the last sweep, so that making many templates stays
// linear.
constexpr size_t kLeastSweepSize = 64;
size_t g_sweep_at = kLeastSweepSize;

void sweep(std::map<const Object*, std::unique_ptr<CompileScratch>>& table) {
  if (table.size() < g_sweep_at) return;
  for (auto it = table.begin(); it != table.end();) {
    if (!it->second->owner.object) {
      it = table.erase(it);
    } else {
      ++it;
    }
  }
  g_sweep_at = std::max(kLeastSweepSize, 2 * table.size());
}

// Whether the scratch is the element's: its cell points at the element and is
// still in the element's chain of references. A child template goes with its
// parent's pool without a delete of its own, so its cell keeps pointing at the
// address, where another template may come: that one's chain does not hold
// the cell.
bool owned_by(const CompileScratch& scratch, const Object* element) {
  if (scratch.owner.object != element) return false;
  for (const ObjectRef* r = element->references; r; r = r->link)
    if (r == &scratch.owner) return true;
  return false;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}
}  // namespace

CompileScratch* scratch_of(Object* element) {
  if (!element) return nullptr;
  std::lock_guard<std::mutex> lock(g_scratch_lock);
  auto& table = scratches();
  auto it = table.find(element);
  if (it != table.end() && owned_by(*it->second, element)) return it->second.get();
  if (it != table.end()) table.erase(it);
  sweep(table);
  auto made = std::unique_ptr<CompileScratch>(new (std::nothrow) CompileScratch);
  if (!made) return nullptr;
  obj_ref_link(&made->owner, element);
  CompileScratch* scratch = made.get();
  try {
    table.emplace(element, std::move(made));
  } catch (const std::bad_alloc&) {
    obj_ref_unlink(&scratch->owner);
    return nullptr;
  }
  return scratch;
}

CompileScratch* find_scratch(Object* element) {
  std::lock_guard<std::mutex> lock(g_scratch_lock);
  auto& table = scratches();
  auto it = table.find(element);
  return it != table.end() && owned_by(*it->second, element) ? it->second.get() : nullptr;
}

bool semantic_call(Object* self, ClassRecord* context, int32_t count, AttributeItem* items, SemanticCall* out) {
  if (count < 6 || !items) return false;
  auto pointer = [&](int32_t i) { return reinterpret_cast<void*>(static_cast<intptr_t>(items[i].v.i64)); };
  out->self = self;
  out->context = context;
  out->descriptor = static_cast<parse_grammar*>(pointer(0));
  out->token = static_cast<const Token*>(pointer(1));
  out->action = static_cast<const ActionRecord*>(pointer(2));
  out->dictionary = items[3].v.obj;
  out->control = static_cast<ParseControl*>(pointer(5));
  out->items = items;
  out->count = count;
  return out->descriptor && out->token && out->action && out->control;
}

Status reject(const SemanticCall& c, Status status) {
  if (failed(status) && !status_is(status, st::reported)) xprrlog(0, status);
  if (c.descriptor && !c.descriptor->status) c.descriptor->status = 1;
  return 0;
}

Object* string_manager_of(Object* element) { return template_data(element)->string_manager; }

StringHandle text_handle(Object* element, std::string_view text) {
  return yolv::yolstxt(string_manager_of(element), text.data(), size32(text.size()));
}

Status text_refused(const SemanticCall& c, std::string_view text) {
  if (text.empty()) return 0;
  // Templates keep their texts in the task's store, of the default page size.
  constexpr int32_t kLongest = string_longest_text(kDefaultPageSize);
  if (text.size() <= static_cast<size_t>(kLongest)) return st::out_of_memory;
  const Tokenizer* tokens = c.tokens();
  host_log_error(host_procedure_located(tokens ? tokens->current().position : 0,
                                        "The text of " + std::to_string(text.size()) +
                                            " characters is longer than the " + std::to_string(kLongest) +
                                            " characters a template text may hold."));
  return st::reported;
}

std::string handle_text(Object* element, StringHandle handle) {
  if (!handle) return {};
  const char* text = nullptr;
  int32_t length = 0;
  if (failed(yolv::yolgstr(string_manager_of(element), handle, &text, &length)) || !text || length <= 0) return {};
  return std::string(text, static_cast<size_t>(length));
}

std::string token_text(const Token* token) { return token ? token->text : std::string(); }

namespace {
// A nested definition's dictionary links its parent's; the chain is as deep
// as the nesting, and a chain that loops back still ends.
constexpr int kMaxDictionaryDepth = kMaxNesting + 1;

bool dictionary_get(Object* dictionary, std::string_view key, AttributeItem* out) {
  AttributeItem items[2] = {item_text(attr::positional, key), item_of(attr::positional, ty::object)};
  if (failed(send(dictionary, sel::get, std::span(items)))) return false;
  *out = items[1];
  return true;
}
}  // namespace

int32_t dictionary_kind(Object* dictionary, std::string_view name, Object** object) {
  if (object) *object = nullptr;
  const std::string key = upper(name);
  AttributeItem found{};
  for (int depth = 0; dictionary && depth < kMaxDictionaryDepth; ++depth) {
    if (dictionary_get(dictionary, key, &found)) {
      if (object) *object = found.v.obj;
      return found.id;
    }
    AttributeItem link{};
    if (!dictionary_get(dictionary, prse::published_key, &link) || link.type != ty::object) return 0;
    dictionary = link.v.obj;
  }
  return 0;
}

int32_t own_dictionary_kind(Object* dictionary, std::string_view name, Object** object) {
  if (object) *object = nullptr;
  AttributeItem found{};
  if (!dictionary || !dictionary_get(dictionary, upper(name), &found)) return 0;
  if (object) *object = found.v.obj;
  return found.id;
}

Status dictionary_add(Object* dictionary, std::string_view name, int32_t kind, Object* object) {
  if (!dictionary) return st::bad_item;
  const std::string key = upper(name);
  AttributeItem items[2] = {item_text(attr::positional, key), item_obj(static_cast<int16_t>(kind), object)};
  return send(dictionary, sel::add, std::span(items));
}

std::string take_dotted_rest(Tokenizer* t) {
  std::string rest;
  for (;;) {
    const Token* dot = xttknx(t, 1);
    const Token* level = xttkpk(t, 1);
    if (!dot || !dot->is_special(".") || !level || level->kind != TokenKind::word) return rest;
    rest += '.';
    rest += level->text;
    xttknx(t, 0);
    xttknx(t, 0);
  }
}

}  // namespace yolm
