// YOL.MATRIX: the class, `new`, `delete` and `add_slice`. A slice is taken
// whole or not at all: a request that fails leaves the matrix as it was, so a
// later `add_matrix` never meets a slice without keys.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/core/setups.h"
#include "yol/core/tracing.h"
#include "yol/data/matrix_object.h"
#include "yol/include/control_blocks.h"
#include "yol/include/string_services.h"

namespace {
// Sizes for the pool that matrix_new makes when the caller supplies none; a pool passed in by the
// caller never sees them.
constexpr int64_t kMatrixPoolSize = 1024;
constexpr int64_t kMatrixPoolExtent = 128;
constexpr uint16_t kDecimalsArrayType = 9;  // item 393 as a pointer to int32 decimals

// Makes sure the object has a pool, then lets the parent class create it. A caller's pool is
// passed through and own_pool is not set here; otherwise a new pool is made, added as one more
// item and marked as owned, which is what matrix_delete later checks. Item 0 is the slot for the
// new object, so at least one item is required and the scan starts at 1.
Status matrix_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  if (count < 1) return st::bad_item;
  bool pooled = false;
  for (int32_t i = 1; i < count; ++i) {
    // The item is blanked by its id and not removed, so count and the positions of the other items
    // stay the same.
    if (items[i].id == attr::task_context) items[i].id = 0;
    // A pool item holding a null pointer counts as no pool, and a private one is then made.
    if (items[i].id == attr::pool && items[i].v.ptr) pooled = true;
  }
  items[0] = item_obj_out(items[0].id);
  if (pooled) return call_fixed(self, context->parent, sel::new_, count, items);
  Pool* pool = wmrpc(kMatrixPoolSize, kMatrixPoolExtent, 0, host_current_context());
  if (!pool) return st::out_of_memory;
  // The caller's array has no room for an extra item, so the parent gets a copy that is one
  // longer. The object therefore comes back in placed[0] and has to be copied to items[0] before
  // it is tested.
  std::vector<AttributeItem> placed(items, items + count);
  placed.push_back(item_ptr(attr::pool, pool));
  Status s = call_fixed(self, context->parent, sel::new_, count + 1, placed.data());
  items[0] = placed[0];
  // Success without an object is treated as a failure too. In both cases the caller gets a null
  // object, and the pool just made is released because nothing else holds it.
  if (failed(s) || !items[0].v.obj) {
    items[0].v.obj = nullptr;
    xmpoold(pool);
    return failed(s) ? s : st::out_of_memory;
  }
  matrix_of(items[0].v.obj)->own_pool = 1;
  { TraceGuard trace(items[0].v.obj, context, selector); }  // a new object is traced once it exists
  return s;
}

// Slices, keys and buffers live in the pool: only a pool the matrix made goes.
Status matrix_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  xobdepd(self);
  // The pool pointer and the ownership flag are read now because both are reached through self,
  // which may not be touched after the parent's delete. The pool is released last, once that
  // delete has finished with the object.
  Pool* pool = self->pool;
  const bool drop = matrix_of(self)->own_pool != 0;
  trace.exit();  // the object is gone after the root delete
  Status s = call_fixed(self, context->parent, sel::delete_, count, items);
  if (drop) xmpoold(pool);
  return failed(s) ? s : Status{0};
}

void note_unknown(const AttributeItem& it) {
  const std::string_view name = wobsels(it.id);
  wrmksub({"Instance", std::string(name), std::to_string(it.id), "yol.matrix"});
}

// A count of -1 stands for "no count given", which keeps it apart from a count of 0 that the
// caller passed.
SliceKeySpec fresh_spec() {
  SliceKeySpec k{};
  k.given_count = -1;
  return k;
}

// The item type is kept beside the pointer, since the pointer alone does not tell in which form
// the names were passed.
void key_value(SliceKeySpec* k, const AttributeItem& it) {
  k->value_type = it.type;
  k->value = it.v.ptr;
}

// The items of the 408/398/413/403 groups; false when the id is none of them.
bool key_item(MatrixSlice* s, const AttributeItem& it) {
  const int32_t v = item_int(it);
  const auto* p = static_cast<const uint8_t*>(it.v.ptr);
  switch (it.id) {
    case attr::row_keys: s->row_keys.descriptors = p; return true;
    case attr::row_names: key_value(&s->row_keys, it); return true;
    case attr::row_key_width: s->row_keys.element_width = v; return true;
    case attr::row_key_stride: s->row_keys.stride = v; return true;
    case attr::row_key_entries: s->row_keys.entries = p; return true;
    case attr::row_key_format: s->row_keys.name_format = static_cast<const char*>(it.v.ptr); return true;
    case attr::row_key_count: s->row_keys.given_count = v; return true;
    case attr::column_keys: s->column_keys.descriptors = p; return true;
    case attr::column_names: key_value(&s->column_keys, it); return true;
    case attr::column_key_width: s->column_keys.element_width = v; return true;
    case attr::column_key_stride: s->column_keys.stride = v; return true;
    case attr::column_key_entries: s->column_keys.entries = p; return true;
    case attr::column_key_format: s->column_keys.name_format = static_cast<const char*>(it.v.ptr); return true;
    case attr::column_key_count: s->column_keys.given_count = v; return true;
    case attr::row_keys_2: s->row_keys_2.descriptors = p; return true;
    case attr::row_names_2: key_value(&s->row_keys_2, it); return true;
    case attr::row_key_width_2: s->row_keys_2.element_width = v; return true;
    case attr::row_key_stride_2: s->row_keys_2.stride = v; return true;
    case attr::row_key_count_2: s->row_keys_2.given_count = v; return true;
    case attr::column_keys_2: s->column_keys_2.descriptors = p; return true;
    case attr::column_names_2: key_value(&s->column_keys_2, it); return true;
    case attr::column_key_width_2: s->column_keys_2.element_width = v; return true;
    case attr::column_key_stride_2: s->column_keys_2.stride = v; return true;
    case attr::column_key_entries_2: s->column_keys_2.entries = p; return true;
    case attr::column_key_count_2: s->column_keys_2.given_count = v; return true;
    case attr::column_key_prefix:
      s->column_keys.prefix = it.p.text, s->column_keys.prefix_length = it.v.counted.len;
      return true;
    case attr::column_key_prefix_2:
      s->column_keys_2.prefix = it.p.text, s->column_keys_2.prefix_length = it.v.counted.len;
      return true;
    default: return false;
  }
}

// One item of `add_slice`; false for an id it does not take.
bool slice_item(MatrixSlice* s, const AttributeItem& it, std::string_view* options) {
  if (key_item(s, it)) return true;
  switch (it.id) {
    case attr::matrix_values: s->values = static_cast<const double*>(it.v.ptr); return true;
    case attr::cell_function: s->function = reinterpret_cast<CellFunction>(it.v.ptr); return true;
    case attr::cell_argument: s->argument = it.v.ptr; return true;
    case attr::rows: s->rows = item_int(it); return true;
    case attr::columns: s->columns = item_int(it); return true;
    case attr::leading_dimension: s->leading = item_int(it); return true;
    case attr::shape: *options = it.text_view(); return true;
    // Each of the three sources of cell texts also sets cell_texts, which place_shape uses to
    // refuse shapes that cannot carry texts and cell_texts() uses to decide whether there is work.
    case attr::cell_entries: s->cell_entries = static_cast<const uint8_t*>(it.v.ptr), s->cell_texts = 1; return true;
    case attr::cell_handles:
      s->cell_handles_given = static_cast<const StringHandle*>(it.v.ptr), s->cell_texts = 1;
      return true;
    case attr::cell_block: s->cell_block = static_cast<const char*>(it.v.ptr), s->cell_texts = 1; return true;
    case attr::cell_width: s->cell_block_width = item_int(it); return true;
    case attr::matrix_decimals:
      // A single number is kept inside the slice and decimals points at it, so the slice must not
      // be moved or copied byte by byte. That address also lets build_slice tell one number from a
      // caller's array. Any other type returns false, and the item is then reported as unknown
      // although its id is known.
      if (it.type == ty::i32) {
        s->decimals_value = it.v.i32;
        s->decimals = &s->decimals_value;
        return true;
      }
      if (it.type != kDecimalsArrayType) return false;
      s->decimals = static_cast<const int32_t*>(it.v.ptr);
      return true;
    default: return false;
  }
}

// The shape letter and the option letters of item 105.
void read_options(Object* strings, MatrixData* m, MatrixSlice* s, std::string_view options) {
  s->width_mode = 'f';
  s->shape = options.empty() ? 'r' : static_cast<char>(std::tolower(static_cast<unsigned char>(options[0])));
  for (size_t i = 1; i < options.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(options[i])));
    switch (c) {
      case 'b': s->format_name = yolstxt(strings, "BEST", 4), s->width_mode = 'b'; break;
      case 'p': s->format_name = yolstxt(strings, "PVALUE", 6), s->width_mode = 'p'; break;
      case 'c': case 'e': case 'f': case 'q': s->width_mode = c; break;
      // This is stored in the matrix and not in the slice, so it outlasts this call; add_slice
      // saves the old value to restore it on failure.
      case 'u': m->ul_default = 1; break;
      default: break;
    }
  }
}

// Settles where the cells come from. Shapes 'r' and 'c' need no function and no buffer. Shape 'f'
// keeps the caller's function, while 'd', 'l', 's' and 'u' replace any given function with getcell
// and pass the slice itself as its argument.
Status place_shape(Object* self, MatrixSlice* s) {
  // The default is the length of one stored line: for 3 rows and 4 columns it is 4 with shape 'r'
  // and 3 with any other shape.
  if (s->leading == 0) s->leading = s->shape == 'r' ? s->columns : s->rows;
  switch (s->shape) {
    case 'r': case 'c': return 0;
    case 'f': break;
    case 'd': case 'l': case 's': case 'u': s->function = getcell, s->argument = s; break;
    default: return matrixstatus::bad_shape;
  }
  // Only shapes other than 'r' and 'c' get here, so cell texts can be combined with those two
  // alone.
  if (s->cell_texts) return matrixstatus::bad_shape;
  if (s->columns > 0) {
    // One row of doubles, 8 bytes each. The count is widened first so that the product cannot
    // overflow 32 bits.
    s->row_buffer = static_cast<double*>(pool_alloc(self->pool, int64_t{s->columns} * 8));
    if (!s->row_buffer) return st::out_of_memory;
  }
  return 0;
}

// Keeps the worse of two answers: a failure over a warning over 0.
Status worse(Status kept, Status next) {
  if (failed(kept)) return kept;
  if (failed(next) || next > 0) return next;
  return kept;
}

// Builds row keys, then column keys, and stops at the first failure. Column keys also receive the
// matrix defaults and the number of columns in front of this slice. The first slice's column keys
// become those defaults for later slices, so a failure after that point relies on add_slice to put
// the old ones back.
Status slice_keys(Object* self, MatrixData* m, MatrixSlice* s, bool first) {
  Status result = make_skey(self, s->rows, &s->row_keys, true, nullptr, 0);
  if (!failed(result)) result = worse(result, make_skey(self, s->rows, &s->row_keys_2, true, nullptr, 0));
  if (failed(result)) return result;
  const int32_t total = s->column_offset;
  result = worse(result, make_skey(self, s->columns, &s->column_keys, false, m->default_keys, total));
  if (failed(result)) return result;
  result = worse(result, make_skey(self, s->columns, &s->column_keys_2, false, m->default_keys_2, total));
  if (failed(result) || !first) return result;
  m->default_keys = s->column_keys.result;
  // The second set becomes a default only if its first key exists and is not empty; otherwise the
  // first set serves for both.
  const bool second = s->column_keys_2.result && s->columns > 0 && s->column_keys_2.result[0] &&
                      yolslen(s->column_keys_2.result[0]) > 0;
  m->default_keys_2 = second ? s->column_keys_2.result : m->default_keys;
  // With a prefix, the first slice's column keys are made a second time, now that the defaults
  // exist to be passed in. The default pointer was taken before this pass.
  if (s->column_keys.prefix)
    result = worse(result, make_skey(self, s->columns, &s->column_keys, false, m->default_keys, total));
  if (!failed(result) && s->column_keys_2.prefix)
    result = worse(result, make_skey(self, s->columns, &s->column_keys_2, false, m->default_keys_2, total));
  return result;
}

// The cell texts as handles, row by row.
Status cell_texts(Object* self, MatrixData* m, MatrixSlice* s) {
  if (!s->cell_texts) return 0;
  const int64_t cells = int64_t{s->rows} * s->columns;
  if (s->cell_handles_given) {
    // The caller's handle array is used in place, not copied, so it must stay valid as long as the
    // slice uses it.
    s->cells = const_cast<StringHandle*>(s->cell_handles_given);
    for (int64_t i = 0; i < cells; ++i)
      if (s->cells[i]) s->longest_cell = std::max(s->longest_cell, yolslen(s->cells[i]));
    return 0;
  }
  // At least one slot is requested, so a slice with no cells does not depend on what a request for
  // 0 bytes returns.
  s->cells = static_cast<StringHandle*>(pool_alloc(self->pool, std::max<int64_t>(cells, 1) * 8));
  if (!s->cells) return st::out_of_memory;
  Status result = 0;
  for (int64_t i = 0; i < cells; ++i) {
    const char* text = nullptr;
    int32_t length = 0;
    if (s->cell_entries) {
      int16_t n = 0;
      // An entry is a 2-byte length followed by its text. The length is copied out because an
      // entry need not be aligned for a 16-bit read, and it is checked before the text is touched.
      std::memcpy(&n, s->cell_entries + i * kKeyEntrySize, 2);
      if (n < 0 || n > kKeyEntryRoom) return st::bad_item;
      text = reinterpret_cast<const char*>(s->cell_entries + i * kKeyEntrySize + 2), length = n;
    } else if (s->cell_block && s->cell_block_width > 0) {
      text = s->cell_block + i * s->cell_block_width, length = s->cell_block_width;
    }
    while (length > 0 && text[length - 1] == ' ') --length;
    // The cut comes after trailing blanks are dropped, so blanks alone never cause the warning.
    // The loop goes on, and the remaining cells are still built.
    if (length > kMaxKeyLength) length = kMaxKeyLength, result = matrixstatus::text_cut;
    s->cells[i] = yolstxt(m->strings, text ? text : "", length);
    s->longest_cell = std::max(s->longest_cell, length);
  }
  return result;
}

// Reads all items before using any, since shape, sizes and keys may come in any order. The steps
// then depend on each other: sizes are checked before they are multiplied, and place_shape needs
// the shape letter from read_options.
Status build_slice(Object* self, MatrixData* m, MatrixSlice* s, int32_t count, AttributeItem* items) {
  std::string_view options;
  Status unknown = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (slice_item(s, items[i], &options)) continue;
    // The loop continues after an unknown id, so one call reports every such item.
    note_unknown(items[i]);
    unknown = matrixstatus::unknown_item;
  }
  if (failed(unknown)) return unknown;
  if (s->rows < 0 || s->columns < 0 || s->leading < 0) return st::bad_item;
  read_options(m->strings, m, s, options);
  if (Status st = place_shape(self, s); failed(st)) return st;
  // Only a caller's array holds one value per column; a single number, recognised by its address
  // inside the slice, applies to all columns.
  if (s->decimals && s->width_mode == 'c' && s->decimals != &s->decimals_value) s->decimals_per_column = 1;
  const bool first = m->first_slice == nullptr;
  Status result = slice_keys(self, m, s, first);
  if (failed(result)) return result;
  return worse(result, cell_texts(self, m, s));
}

// Builds the slice apart from the list and links it only on success. Until then, the matrix fields
// that the build may change are the two default key pointers and ul_default, so those are saved
// first.
Status add_slice(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  MatrixData* m = matrix_of(self);
  // The manager and string manager are looked up on the first call and kept for later ones. This
  // must come before build_slice, which creates strings through m->strings.
  if (!m->manager) {
    TaskControlBlock* block = yolilcb(nullptr, tcbkind::procedure);
    if (!block) return st::no_task_block;
    m->manager = block->principal;
    m->strings = block->string_manager;
  }
  auto* s = static_cast<MatrixSlice*>(pool_alloc(self->pool, sizeof(MatrixSlice)));
  if (!s) return st::out_of_memory;
  std::memset(s, 0, sizeof *s);
  // This has to follow the memset, which would otherwise turn the "not given" count of -1 into 0.
  s->row_keys = s->column_keys = s->row_keys_2 = s->column_keys_2 = fresh_spec();
  if (m->first_slice) {
    // Later slices start with the first slice's size, and rows or columns items can still override
    // it.
    s->rows = m->first_slice->rows;
    s->columns = m->first_slice->columns;
    // column_total holds the offset of the last slice, not the full width, so that slice's columns
    // are added here. Starting from 0, slices of 3, 2 and 4 columns get offsets 0, 3 and 5.
    s->column_offset = m->column_total + m->last_slice->columns;
  }
  StringHandle* defaults[2] = {m->default_keys, m->default_keys_2};
  const int32_t ul = m->ul_default;
  Status result = build_slice(self, m, s, count, items);
  if (failed(result)) {
    // The matrix stays as it was: no slice, its defaults and options untouched.
    m->default_keys = defaults[0], m->default_keys_2 = defaults[1], m->ul_default = ul;
    pool_free(self->pool, s);
    return result;
  }
  // Moved forward only once the slice is accepted, so a failed request does not shift the offsets
  // of later slices.
  if (m->first_slice) m->column_total = s->column_offset;
  (m->last_slice ? m->last_slice->next : m->first_slice) = s;
  m->last_slice = s;
  return result;
}

const char* const kMatrixModules[] = {"QUVYOL  "};
}  // namespace

// Registers the class with its parent, its module list, the size of its instance data and its
// methods. `new` is bound to the class because no instance exists when it is called; the other
// methods need one.
Status yolmatx(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, matrix_new, Bind::class_method},
      {sel::delete_, matrix_delete, Bind::instance},
      {sel::add_slice, add_slice, Bind::instance},
      {sel::add_matrix, matrix_add_matrix, Bind::instance},
  };
  return setup_class(request, {"YOL", "MATRIX", "YOL.YOL", kMatrixModules, {}, sizeof(MatrixData)}, kMethods);
}
