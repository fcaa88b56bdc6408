// YOL.DIRECTORY (set-up yoldir): adds and removes the levels of its owner's
// current output path. It owns no list: it moves a current-level slot that
// belongs to its owner, and announces every level it opens (directory start)
// and closes (directory end) to the open destinations.
#include <string>
#include <string_view>

#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/core/setups.h"
#include "yol/include/control_blocks.h"
#include "yol/include/string_services.h"
#include "yol/include/string_unique.h"
#include "yol/output/server/broadcast.h"
#include "yol/output/server/path_release.h"

namespace {
struct DirectoryData {
  YolData base;
  Object* string_manager;
  OutputPathNode** current;  // the owner's current-level slot
  NameNode* tags;            // the tags of the levels it added, each unique among them
};

constexpr int32_t kTagMax = 32;
constexpr Status kBadTag = st::make(0x80122006u);

DirectoryData* data(Object* self, ClassRecord* context) { return data_of<DirectoryData>(self, context); }

Object* session_server(const DirectoryData* d) { return d->base.session ? d->base.session->server.object : nullptr; }

// A name or label item: a string handle (fetched) or a counted text. A copy:
// a fetched text lives in the store's scratch buffer, which the next fetch
// (the label after the name) overwrites.
std::string item_text_of(Object* manager, const AttributeItem* it) {
  if (!it) return {};
  if (it->type != ty::handle) return std::string(it->text_view());
  return yolgstr_copy(manager, static_cast<StringHandle>(it->v.ptr));
}

uint32_t level_flags(const Items& in) {
  uint32_t flags = 0;
  if (in.flag(attr::dir_leaf)) flags |= pathflag::leaf;
  if (const int32_t kind = in.i32(attr::level_kind); kind != 0) flags |= 0x10 | (kind == 2 ? 0x40 : 0);
  if (const int32_t side = in.i32(attr::level_side); side == 1) flags |= 0x400;
  else if (side == -1) flags |= 0x4000;
  if (in.flag(attr::level_flag_1000)) flags |= 0x1000;
  if (in.flag(attr::level_flag_2000, true)) flags |= 0x2000;
  if (in.flag(attr::level_flag_800000)) flags |= 0x800000;
  if (in.flag(attr::keep_open)) flags |= pathflag::detached;
  return flags;
}

// Closes every level below `level` on the current path, deepest first.
void close_below(Object* server, OutputPathNode* level) {
  if (OutputPathNode* child = level->child) {
    yoldelp(&child, server);
    level->child = nullptr;
  }
}

// The tag of a level: its text copied into a new string of the directory's
// string manager, made unique (at most 32 characters) within the directory's
// tag registry, whose nodes come from the string manager and go with the
// directory.
Status unique_tag(DirectoryData* d, const AttributeItem* tag, StringHandle* out) {
  *out = nullptr;
  std::string_view text;
  if (tag->type == ty::handle && !tag->v.ptr) return 0;
  if (tag->type == ty::handle) {
    const char* raw = nullptr;
    int32_t length = 0;
    if (Status s = yolgstr(d->string_manager, static_cast<StringHandle>(tag->v.ptr), &raw, &length); failed(s))
      return s;
    text = raw ? std::string_view(raw, static_cast<size_t>(length)) : std::string_view{};
  } else {
    text = tag->text_view();
  }
  if (text.empty()) return 0;  // no tag (a group without a description)
  StringHandle copy = yolstxt(d->string_manager, text.data(), size32(text.size()));
  if (!copy) return kBadTag;
  if (failed(yoluniq(d->string_manager, nullptr, &d->tags, &copy, kTagMax, -1, uniqueness::make_unique)) || !copy)
    return kBadTag;
  *out = copy;
  return 0;
}

Status dir_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* dir = items[0].v.obj;
  TraceGuard trace(dir, context, selector);
  DirectoryData* d = data(dir, context);
  Items in(count, items);
  d->string_manager = in.obj(attr::string_manager);
  d->current = static_cast<OutputPathNode**>(in.ptr(attr::level_slot));
  return s;
}

Status dir_add(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  DirectoryData* d = data(self, context);
  if (!d->current) return st::bad_item;
  Items in(count, items);
  Object* server = session_server(d);
  std::string name = item_text_of(d->string_manager, in.find(attr::name));
  if (in.find(attr::name) && in.find(attr::name)->type == ty::handle && name.size() > kPathNameMax)
    name.resize(kPathNameMax);
  const std::string label = item_text_of(d->string_manager, in.find(attr::label));
  if (AttributeItem* under = in.find(attr::under_level); under && under->v.ptr != *d->current) {
    auto* level = static_cast<OutputPathNode*>(under->v.ptr);
    if (level) close_below(server, level);
    *d->current = level;
  }
  AttributeItem* out = in.find(attr::level_out);
  const bool detached = in.flag(attr::keep_open) && out;
  OutputPathNode* slot = detached ? static_cast<OutputPathNode*>(out->v.ptr) : *d->current;
  Status result = yoladdp(&slot, self->pool, 0, name.data(), size32(name.size()), 0, label.data(),
                          size32(label.size()), 0, level_flags(in));
  OutputPathNode* node = slot;
  if (failed(result) && (!node || node == (detached ? out->v.ptr : *d->current))) return result;
  if (!detached && !(node->flags & pathflag::leaf)) *d->current = node;
  node->ordinal = static_cast<int16_t>(in.i32(attr::ordinal, 1));
  if (AttributeItem* tag = in.find(attr::tag)) {
    // A copy of the text, made unique among this directory's tags; a tag that
    // cannot be had fails the add, but the level stays and is announced.
    Status t = unique_tag(d, tag, &node->tag);
    if (failed(t) && !failed(result)) result = t;
  }
  if (AttributeItem* stamp = in.find(attr::stamp)) {
    node->stamp = stamp->v.d;
    node->flags |= 0x20;
  } else if (const int32_t aux = in.i32(attr::aux_value); aux != 0) {
    node->aux_value = aux;
  }
  node->owned = in.obj(attr::owned);
  if (SessionControlBlock* b = d->base.session) node->level_id = ++b->directory_counter;
  node->route = in.i32(attr::route);
  if (server) {
    AttributeItem level = item_ptr(0, node);
    Status s = yolsm(server, sel::directory_start, 1, &level, nullptr);
    if (failed(s)) result = s;
  }
  if (out) *out = item_ptr(attr::level_out, node);
  return result;
}

Status dir_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  DirectoryData* d = data(self, context);
  OutputPathNode* level = count > 0 ? static_cast<OutputPathNode*>(items[0].v.ptr) : d->current ? *d->current : nullptr;
  if (level) {
    Object* server = session_server(d);
    OutputPathNode* parent = level->parent;
    const bool leaf = level->flags & pathflag::leaf;
    close_below(server, level);
    release_level(level, server);
    if (d->current && !leaf) *d->current = parent;
  }
  if (d->current && *d->current) return 0;
  trace.cancel();
  if (d->tags) yoluniq(d->string_manager, nullptr, &d->tags, nullptr, 0, 0, 0);  // the registry's nodes go
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

constexpr Method kMethods[] = {
    {sel::new_, dir_new, Bind::class_method},
    {sel::add, dir_add, Bind::instance},
    {sel::delete_, dir_delete, Bind::instance},
};
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

Status yoldir(ClassRequest* request) {
  return setup_class(request, {"YOL", "DIRECTORY", "YOL.YOL", kModules, {}, sizeof(DirectoryData)}, kMethods);
}
