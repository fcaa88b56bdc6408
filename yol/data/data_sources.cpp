// The sources of YOL.DATA: instead of a producer's puts, the object fills
// itself from a host data set (one row per observation, one column per
// variable) or from an object stored earlier (its columns restored, its rows
// read back through the document store's table helper). `data_source` binds
// the source and makes the columns; `start_source` puts every row and ends the
// object, so that its readers receive them. Readers always get a final call,
// also from a stored object without rows.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/stores/datasets.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "yol/core/tracing.h"
#include "yol/data/data_object.h"
#include "yol/data/data_persist.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"

namespace {
constexpr int32_t kLibraryRoom = 8;
constexpr int32_t kMemberRoom = 32;

// A data set being read: its handle, the host's reader and the slots each
// variable's value lands in.
struct DataSetSource {
  DsHandle dataset;
  DsHandle reader;
  double* numbers;  // one 8-byte slot per variable (numeric ones used)
  char** texts;     // one buffer of length + 1 per character variable
  int32_t variables;
  int32_t given_open;  // handed over open (321): not closed here
};

struct SourceRequest {
  std::string_view library, member;
  bool has_library = false, has_member = false;
  DsHandle open = 0;
  bool has_open = false;
  IsHandle store = 0;
  bool has_store = false;
  int32_t copy = 0;
  bool has_copy = false;
  AttributeItem* out = nullptr;
};

Status refuse(int32_t selector) {
  wrmksub({"YOL.DATA", std::string(wobsels(selector))});
  return st::bad_item;
}

Status read_source_items(int32_t count, AttributeItem* items, SourceRequest* r) {
  for (AttributeItem& it : Items(count, items)) {
    switch (it.id) {
      case attr::library: case attr::ds_library: r->library = it.text_view(), r->has_library = true; break;
      case attr::member: case attr::ds_member: r->member = it.text_view(), r->has_member = true; break;
      case attr::open_dataset: r->open = static_cast<DsHandle>(it.v.i64), r->has_open = true; break;
      case attr::stored_store: r->store = stream_of(it), r->has_store = true; break;
      case attr::stored_copy: r->copy = item_int(it), r->has_copy = true; break;
      case attr::source_out: r->out = &it; break;
      default: return st::bad_item;
    }
  }
  return 0;
}

// Drops the reader and the slot arrays; closes the data set unless given open.
void release_dataset(Object* self, DataSetSource* src) {
  if (src->reader) xvgett(src->reader);
  src->reader = 0;
  if (src->texts)
    for (int32_t i = 0; i < src->variables; ++i)
      if (src->texts[i]) pool_free(self->pool, src->texts[i]);
  pool_free(self->pool, src->texts);
  pool_free(self->pool, src->numbers);
  src->texts = nullptr;
  src->numbers = nullptr;
  if (src->dataset && !src->given_open) xoclose(src->dataset, 0);
  src->dataset = 0;
  src->variables = 0;
}

std::string stripped(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return std::string(text.substr(0, n));
}

// Names the object library_member and gives it the data set's label.
Status name_object(Object* self, DataSetSource* src, const SourceRequest& r) {
  DsuperData* d = dsuper_of(self);
  DataSetInfo info;
  std::string library(r.library), member(r.member);
  Status s = xoinfo(src->dataset, ds_info::names, &info);
  if (failed(s)) return s;
  if (r.has_open) {
    library = stripped(std::string_view(info.library, kLibraryRoom));
    member = std::string(info.member, static_cast<size_t>(std::clamp<int16_t>(info.member_length, 0, kMemberRoom)));
  }
  Object* manager = dsuper_manager(self);
  const std::string name = library + "_" + member;
  // A name or label the string manager cannot take fails the source, rather
  // than leaving the object without it.
  d->name = yolstxt(manager, name.data(), size32(name.size()));
  if (!d->name) return datastatus::no_memory;
  if (info.label && info.label_length > 0) d->label = yolstxt(manager, info.label, info.label_length);
  return info.label && info.label_length > 0 && !d->label ? datastatus::no_memory : 0;
}

Status bind_variable(Object* self, DataSetSource* src, int32_t number) {
  VariableDescriptor v{};
  Status s = xvname(src->dataset, number, &v);
  if (failed(s)) return s;
  AttributeItem manager = item_obj(attr::string_manager, dsuper_manager(self));
  AttributeItem descriptor = item_ptr(attr::descriptor_renamed, &v);
  if (v.type == ds_type::character) {
    char* buffer = static_cast<char*>(pool_alloc(self->pool, v.length + 1));
    if (!buffer) return datastatus::no_memory;
    std::memset(buffer, 0, static_cast<size_t>(v.length + 1));
    src->texts[number - 1] = buffer;
    if (failed(s = xvgetd(src->reader, &v, 0, buffer, v.length))) return s;
    // A negative length takes the field whole, every byte of it (a NUL too),
    // and keeps the value's length without its trailing blanks.
    return send(self, sel::new_col, manager, descriptor, item_i32(attr::length, -v.length),
                item_ptr(attr::source, buffer));
  }
  double* slot = src->numbers + (number - 1);
  if (failed(s = xvgetd(src->reader, &v, 0, slot, 8))) return s;
  return send(self, sel::new_col, manager, descriptor, item_ptr(attr::source, slot));
}

Status open_dataset(Object* self, DataSetSource* src, const SourceRequest& r) {
  if (r.has_open) {
    src->dataset = r.open;
    src->given_open = 1;
    return 0;
  }
  MemberDescriptor name{};
  Status s = host_member_descriptor(r.library, r.member, "DATA", &name);
  if (failed(s)) return s;
  (void)self;
  return xoopen(&src->dataset, &name, ds_open::input);
}

Status bind_dataset(Object* self, DataSetSource* src, const SourceRequest& r) {
  if (Status s = open_dataset(self, src, r); failed(s)) return s;
  if (Status s = name_object(self, src, r); failed(s)) return s;
  DataSetInfo count;
  if (Status s = xoinfo(src->dataset, ds_info::variables, &count); failed(s)) return s;
  src->variables = static_cast<int32_t>(count.value);
  src->numbers = static_cast<double*>(pool_alloc(self->pool, (int64_t{src->variables} + 1) * 8));
  src->texts = static_cast<char**>(pool_alloc(self->pool, (int64_t{src->variables} + 1) * 8));
  if (!src->numbers || !src->texts) return datastatus::no_memory;
  std::memset(src->texts, 0, static_cast<size_t>(src->variables + 1) * 8);
  if (Status s = xvgeti(src->dataset, src->variables, 0, &src->reader); failed(s)) return s;
  for (int32_t i = 1; i <= src->variables; ++i)
    if (Status s = bind_variable(self, src, i); failed(s)) return s;
  if (Status s = xvgete(src->reader); failed(s)) return s;
  return send(self, sel::dsup_init);
}

Status dataset_source(Object* self, DataData* d, const SourceRequest& r) {
  auto* src = static_cast<DataSetSource*>(d->source_record);
  if (!src) {
    src = static_cast<DataSetSource*>(pool_alloc(self->pool, sizeof(DataSetSource)));
    if (!src) return datastatus::no_memory;
    std::memset(src, 0, sizeof *src);
    d->source_record = src;
  }
  Status s = bind_dataset(self, src, r);
  if (failed(s)) {
    release_dataset(self, src);
    return s;
  }
  if (r.out) r.out->type = ty::v64, r.out->v.ptr = src, r.out->status = 0;
  return s;
}

Status read_dataset(Object* self, DataSetSource* src) {
  Status s = 0;
  for (;;) {
    Status got = xoget(src->dataset);
    if (status_is(got, ds_st::end)) break;
    if (failed(s = got) || failed(s = xyvget(src->reader, 0)) || failed(s = send(self, sel::put))) break;
  }
  if (!failed(s)) s = send(self, sel::term, item_i32(attr::delete_on_term, 0));
  release_dataset(self, src);
  return s;
}

// The stored rows through the table helper; the readers get the final code
// the rows were stored with, also when no row was stored.
Status read_stored(Object* self, DataData* d) {
  Object* helper = nullptr;
  Status s = host_new_inst("YOL", "Table_helper", &helper, nullptr);
  if (failed(s)) return s;
  IsHandle store = static_cast<IsHandle>(d->item_store);
  s = send(helper, sel::attach, item_obj(attr::positional, self), item_obj(attr::positional, dsuper_manager(self)),
           item_stream(attr::positional, store));
  int32_t code = 0;
  while (!failed(s)) {
    AttributeItem end = item_of(attr::at_end, ty::i32);
    if (failed(s = send(helper, sel::next, end))) break;
    code = end.v.i32;
    if (code != 0) break;
    s = send(self, sel::put, item_i32(attr::stored_values, 1));
  }
  if (!failed(s))
    s = send(self, sel::term, item_i32(attr::delete_on_term, 0), item_i32(attr::group_end, code == 2 ? 1 : 0),
             item_i32(attr::group_end_second, code == 3 ? 1 : 0));
  Status deleted = host_delete(helper);
  return failed(s) ? s : deleted;
}
}  // namespace

Status data_data_source(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  DataData* d = data_of_table(self);
  TraceGuard trace(self, context, selector);
  SourceRequest r;
  if (failed(read_source_items(count, items, &r))) return refuse(selector);
  // A library name has 8 characters at most: a longer one would not fit the
  // open block and is refused rather than cut.
  if (r.library.size() > kLibraryRoom || r.member.size() > kMemberRoom) return refuse(selector);
  if ((r.has_library && r.has_member) || r.has_open) return dataset_source(self, d, r);
  // Copies are numbered from 1, so copy 1 is the first stored object.
  if (!r.has_store || !r.has_copy || r.copy < 1) return refuse(selector);
  Status s = send_to(self, context->parent, sel::restore, item_stream(attr::positional, r.store),
                     item_i32(attr::positional, r.copy), item_obj(attr::positional, dsuper_manager(self)));
  if (failed(s)) return s;
  if (r.out) r.out->type = ty::v64, r.out->v.ptr = d->source_slots, r.out->status = 0;
  return s;
}

Status data_start_source(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  DataData* d = data_of_table(self);
  TraceGuard trace(self, context, selector);
  auto* src = static_cast<DataSetSource*>(d->source_record);
  if (src && src->dataset) return read_dataset(self, src);
  if (!d->source_slots) return datastatus::no_source;
  return read_stored(self, d);
}

Status data_source_dataset(Object* self, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items,
                           Callable*) {
  if (count < 1 || !items) return st::bad_item;
  if (selector == sel::set_attrs) return st::attr_not_set;
  const auto* src = static_cast<const DataSetSource*>(data_of_table(self)->source_record);
  answer_i64(items[0], src ? static_cast<int64_t>(src->dataset) : 0);
  return 0;
}
