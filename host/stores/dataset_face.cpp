// The name-block face of the data-set services over the one core: opening by a
// name block, descriptor lists bound by address or by offset, gathering and
// adding observations, closing. Values are staged in slots of our own, which
// the core's transfer reads at each observation.
#include "host/stores/dataset_face.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/core/big_endian.h"
#include "host/formats/format_values.h"
#include "host/core/letter_case.h"
#include "host/stores/library_names.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"

namespace {

// Copies the bytes out with memcpy, so a field needs no alignment. T must be the type the field
// was put with, since the block keeps no record of it.
template <typename T>
T block_get(const DataSetNameBlock* b, size_t offset) {
  T v;
  std::memcpy(&v, b->bytes + offset, sizeof v);
  return v;
}
template <typename T>
void block_put(DataSetNameBlock* b, size_t offset, T v) {
  std::memcpy(b->bytes + offset, &v, sizeof v);
}

void block_put_padded(DataSetNameBlock* b, size_t offset, size_t width, std::string_view text) {
  // Blanking the whole field first keeps the tail of a longer earlier text from showing behind a
  // shorter one. Text beyond `width` is cut.
  std::memset(b->bytes + offset, ' ', width);
  if (!text.empty()) std::memcpy(b->bytes + offset, text.data(), std::min(text.size(), width));
}

std::string_view face_trimmed(std::string_view v) {
  while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
  return v;
}

// The slot is a separate heap block because the core is given its address once, in find_or_define.
// Moving the struct, as when the vector of variables grows, leaves that address unchanged.
struct FaceVariable {
  std::string upper;
  int8_t type = 0;
  int32_t length = 0;
  std::unique_ptr<uint8_t[]> slot;  // what the core's transfer reads
  int32_t slot_length = 0;
};

}  // namespace

// One variable of a descriptor list and where its value is found.
struct DsFaceBinding {
  // `variable` is an index into FaceSet::variables, which stays right because variables are
  // appended and not removed. `where` is an address or a byte offset into the caller's buffer, as
  // `bind` says.
  size_t variable = 0;
  int32_t bind = dsface::bind_address;
  uintptr_t where = 0;
  int32_t length = 0;
};

// Owned by the data set's FaceSet; the caller holds a plain pointer that ends with xoxclos.
struct DsVarList {
  DsHandle dataset = 0;
  int32_t capacity = 0;
  std::vector<DsFaceBinding> bindings;
};

namespace {

// What the face keeps for one open data set. Variables may be added until `ended` is set; after
// that, lists can still be made but bind known variables. Once `failure` is set it stays:
// observations are refused with it and xoxclos discards the data set.
struct FaceSet {
  DsHandle transfer = 0;
  bool ended = false;  // the definitions ended with the first observation
  Status failure = 0;  // a failed definition or observation: the close abandons the data set
  std::vector<FaceVariable> variables;
  std::vector<std::unique_ptr<DsVarList>> lists;
};

// Guards the map of open sets, what hangs from it and `g_data_number`. The mutex is not recursive,
// so code already holding it must not call a function that takes it, such as host_data_number.
std::mutex& face_lock() {
  static std::mutex lock;
  return lock;
}
std::map<DsHandle, FaceSet>& faces() {
  static std::map<DsHandle, FaceSet> sets;
  return sets;
}
// The caller holds face_lock for as long as it uses the pointer, since xoxclos erases the set
// under the same lock.
FaceSet* face_of(DsHandle h) {
  auto it = faces().find(h);
  return it == faces().end() ? nullptr : &it->second;
}

int64_t g_data_number = 1;

// One "NAME=value" option: value quoted ('...' or "...", the quote doubled
// inside) or a word up to the next blank.
bool next_option(std::string_view& rest, std::string* name, std::string* value) {
  // Example: for "label='It''s' type=X" the first call gives LABEL and "It's" and leaves " type=X"
  // in `rest`; the second gives TYPE and "X"; the third finds no name and ends the loop. A name
  // without "=" gets an empty value.
  size_t i = 0;
  while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
  size_t start = i;
  while (i < rest.size() && rest[i] != '=' && !std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
  if (i == start) return false;
  *name = upper_case(rest.substr(start, i - start));
  while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
  value->clear();
  if (i < rest.size() && rest[i] == '=') {
    ++i;
    while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
    if (i < rest.size() && (rest[i] == '\'' || rest[i] == '"')) {
      const char quote = rest[i++];
      for (; i < rest.size(); ++i) {
        // A doubled quote adds one quote and skips both; a single one closes the value. Without a
        // closing quote the value runs to the end of the text.
        if (rest[i] != quote) {
          value->push_back(rest[i]);
        } else if (i + 1 < rest.size() && rest[i + 1] == quote) {
          value->push_back(quote);
          ++i;
        } else {
          ++i;
          break;
        }
      }
    } else {
      while (i < rest.size() && !std::isspace(static_cast<unsigned char>(rest[i]))) value->push_back(rest[i++]);
    }
  }
  rest.remove_prefix(i);
  return true;
}

// Opens the member or file a block names.
Status open_block(DsHandle* handle, DataSetNameBlock* block) {
  const char* quoted = block_get<const char*>(block, nameblock::quoted);
  const int32_t quoted_length = block_get<int32_t>(block, nameblock::quoted_length);
  // A quoted file name wins over the library and member names in the block.
  if (quoted && quoted_length > 0) return host_dataset_open_file(handle, std::string_view(quoted, quoted_length));
  std::string member(host_nameblock_member(block));
  if (member.empty()) member = "DATA" + std::to_string(g_data_number);
  MemberDescriptor m;
  Status s = host_member_descriptor(host_nameblock_library(block), member, "DATA", &m);
  if (failed(s)) return s;
  s = xoopen(handle, &m, ds_open::output);
  // The number moves on after a successful open, so a failed one leaves DATA1 free for the next
  // unnamed data set. The block itself is not given the made-up name, which is why its member
  // still tests as empty here.
  if (!failed(s) && host_nameblock_member(block).empty()) ++g_data_number;
  return s;
}

// The value of one binding into its variable's slot.
void stage(const FaceVariable& v, const DsFaceBinding& b, const void* buffer) {
  // With bind_address the value is fetched from the caller's variable at each observation, so that
  // storage must stay valid as long as the list is used.
  const auto* from = b.bind == dsface::bind_offset
                         ? static_cast<const uint8_t*>(buffer) + b.where
                         : reinterpret_cast<const uint8_t*>(b.where);
  if (v.type == ds_type::numeric) {
    // Zeroed first so that a binding shorter than 8 bytes leaves nothing of the earlier contents
    // behind it.
    std::memset(v.slot.get(), 0, 8);
    std::memcpy(v.slot.get(), from, static_cast<size_t>(std::min(b.length, 8)));
    return;
  }
  // Text is cut to the slot or blank-filled: a binding of 3 bytes into a slot of 8 copies 3 and
  // adds 5 blanks.
  const int32_t n = std::min(b.length, v.slot_length);
  std::memcpy(v.slot.get(), from, static_cast<size_t>(n));
  std::memset(v.slot.get() + n, ' ', static_cast<size_t>(v.slot_length - n));
}

void empty_value(const FaceVariable& v) {
  if (v.type == ds_type::numeric) {
    const double missing = host_missing_value('.');
    std::memcpy(v.slot.get(), &missing, sizeof missing);
  } else {
    std::memset(v.slot.get(), ' ', static_cast<size_t>(v.slot_length));
  }
}

// A variable of the data set bound again by a later list, or defined anew.
Status find_or_define(FaceSet& f, const VariableDescriptor& d, size_t* index) {
  std::string name;
  // A negative name length counts as 0 before the conversion to size_t, which would otherwise make
  // it enormous. The empty name is then refused.
  if (!libname::field(std::string_view(d.name ? d.name : "", static_cast<size_t>(std::max<int16_t>(d.name_length, 0))),
                      ds_limit::name, &name) ||
      name.empty())
    return ds_st::bad_variable;
  for (size_t i = 0; i < f.variables.size(); ++i) {
    const FaceVariable& v = f.variables[i];
    if (v.upper != name) continue;
    // Character variables must agree in length with the first definition. Numeric ones need not,
    // as their slot is 8 bytes whatever the length.
    if (v.type != d.type || (v.type == ds_type::character && v.length != d.length)) return ds_st::bad_variable;
    *index = i;
    return 0;
  }
  // Tested after the search, so a list made after the first observation can still bind variables
  // that are already defined.
  if (f.ended) return dsface::late_variable;
  FaceVariable v;
  v.upper = name;
  v.type = d.type;
  v.length = d.length;
  v.slot_length = d.type == ds_type::numeric ? 8 : std::max(d.length, 1);
  v.slot.reset(new uint8_t[static_cast<size_t>(v.slot_length)]);
  Status s = xvputd(f.transfer, &d, 0, v.slot.get(), v.slot_length);
  if (failed(s)) return s;
  empty_value(v);
  *index = f.variables.size();
  f.variables.push_back(std::move(v));
  return 0;
}
}  // namespace

void host_nameblock_init(DataSetNameBlock* block) {
  // The zeros also set the member and label lengths to 0, so a fresh block names no member and
  // open_block makes up a DATA name for it.
  std::memset(block->bytes, 0, sizeof block->bytes);
  block_put_padded(block, nameblock::library, 8, "");
  block_put_padded(block, nameblock::member, 32, "");
  block_put_padded(block, nameblock::member_type, 8, "");
  block_put<int32_t>(block, nameblock::mark_80, 2);
  block_put<int64_t>(block, nameblock::mark_96, -1);
}

void host_nameblock_set_library(DataSetNameBlock* block, std::string_view library) {
  block_put_padded(block, nameblock::library, 8, library.substr(0, 8));
}

void host_nameblock_set_member(DataSetNameBlock* block, std::string_view member) {
  // The stored length leaves out trailing blanks, so "SALES   " is kept with length 5 and read
  // back as "SALES".
  member = face_trimmed(member.substr(0, 32));
  block_put_padded(block, nameblock::member, 32, member);
  block_put<int16_t>(block, nameblock::member_length, static_cast<int16_t>(member.size()));
}

void host_nameblock_set_label(DataSetNameBlock* block, std::string_view label) {
  label = label.substr(0, nameblock::label_max);
  // The label field is filled out with zeros, not blanks; its length is what host_nameblock_label
  // reads by.
  std::memset(block->bytes + nameblock::label, 0, nameblock::label_max);
  if (!label.empty()) std::memcpy(block->bytes + nameblock::label, label.data(), label.size());
  block_put<int16_t>(block, nameblock::label_length, static_cast<int16_t>(label.size()));
}

void host_nameblock_set_type(DataSetNameBlock* block, std::string_view type) {
  block_put_padded(block, nameblock::dataset_type, 8, type.substr(0, 8));
}

// Stores the pointer and not the text, so the text must stay in place until xoxopn has used it. A
// null text stores length 0, and the block then opens by member name.
void host_nameblock_set_quoted(DataSetNameBlock* block, const char* text, int32_t length) {
  block_put<const char*>(block, nameblock::quoted, text);
  block_put<int32_t>(block, nameblock::quoted_length, text ? length : 0);
}

std::string_view host_nameblock_library(const DataSetNameBlock* block) {
  return face_trimmed(std::string_view(reinterpret_cast<const char*>(block->bytes + nameblock::library), 8));
}

std::string_view host_nameblock_member(const DataSetNameBlock* block) {
  // The clamp keeps the view inside the 32-byte field whatever length the block holds.
  const int16_t n = std::clamp<int16_t>(block_get<int16_t>(block, nameblock::member_length), 0, 32);
  return std::string_view(reinterpret_cast<const char*>(block->bytes + nameblock::member), static_cast<size_t>(n));
}

std::string_view host_nameblock_label(const DataSetNameBlock* block) {
  const int16_t n = std::clamp<int16_t>(block_get<int16_t>(block, nameblock::label_length), 0, nameblock::label_max);
  return std::string_view(reinterpret_cast<const char*>(block->bytes + nameblock::label), static_cast<size_t>(n));
}

int64_t host_nameblock_context(const DataSetNameBlock* block) { return block_get<int64_t>(block, nameblock::context); }
void host_nameblock_set_context(DataSetNameBlock* block, int64_t context) {
  block_put<int64_t>(block, nameblock::context, context);
}

// The last two marks are OR-ed in to keep their other bits, so marking a block twice changes
// nothing more.
void host_nameblock_mark_open(DataSetNameBlock* block) {
  block_put<int32_t>(block, nameblock::mark_104, 1);
  block_put<int64_t>(block, nameblock::mark_120, block_get<int64_t>(block, nameblock::mark_120) | 2);
  block_put<int64_t>(block, nameblock::mark_688, block_get<int64_t>(block, nameblock::mark_688) | 0x20);
}

int64_t host_data_number() {
  std::lock_guard<std::mutex> lock(face_lock());
  return g_data_number;
}

int64_t host_take_data_number() {
  std::lock_guard<std::mutex> lock(face_lock());
  // Returns the number before the increment: at 1 it answers 1 and leaves 2. The lock is the one
  // open_block runs under, so an unnamed data set cannot be given the number taken here.
  return g_data_number++;
}

Status xhopt(int32_t /*mode*/, const char* options, DataSetNameBlock* block, int32_t /*flags*/) {
  if (!block) return ds_st::bad_request;
  if (!options) return 0;
  std::string_view rest(options);
  std::string name, value;
  // Starts from the marks already in the block, so options of an earlier call stay recorded for
  // xyhpfre.
  int32_t parsed = block_get<int32_t>(block, nameblock::parsed);
  Status result = 0;
  while (next_option(rest, &name, &value)) {
    if (name == "LABEL") {
      host_nameblock_set_label(block, value);
      parsed |= optmark::label;
    } else if (name == "TYPE") {
      host_nameblock_set_type(block, value);
      parsed |= optmark::type;
    } else {
      host_log_error("The data-set option " + name + " is not known; the data set is written without it.");
      // The loop goes on after an unknown option, so the known ones behind it still take effect.
      result = dsface::bad_option;
    }
  }
  block_put<int32_t>(block, nameblock::parsed, parsed);
  return result;
}

// Undoes what xhopt recorded. A label or type put in directly by its setter has no mark and stays.
void xyhpfre(DataSetNameBlock* block, int32_t /*flags*/) {
  if (!block) return;
  const int32_t parsed = block_get<int32_t>(block, nameblock::parsed);
  if (parsed & optmark::label) host_nameblock_set_label(block, {});
  if (parsed & optmark::type) std::memset(block->bytes + nameblock::dataset_type, 0, 8);
  block_put<int32_t>(block, nameblock::parsed, 0);
}

Status xoxopn(DsHandle* handle, DataSetNameBlock* block, const char* options) {
  if (!handle || !block) return ds_st::bad_request;
  *handle = 0;
  Status warning = 0;
  // Options are parsed here when the block carries no marks from an earlier xhopt. A failure does
  // not stop the open: `options_ignored` comes back with a valid handle, which still has to be
  // closed.
  if (options && block_get<int32_t>(block, nameblock::parsed) == 0 && failed(xhopt(2, options, block, 1)))
    warning = dsface::options_ignored;
  std::lock_guard<std::mutex> lock(face_lock());
  DsHandle h = 0;
  Status s = open_block(&h, block);
  if (failed(s)) return s;
  FaceSet f;
  s = xvputi(h, ds_limit::variables, 0, &f.transfer);
  const std::string_view label = host_nameblock_label(block);
  if (!failed(s) && !label.empty()) s = host_dataset_label(h, label);
  if (failed(s)) {
    // No FaceSet is registered yet, so xoxclos could not find this handle; the core's data set has
    // to be discarded here.
    xoclose(h, ds_close::discard);
    return s;
  }
  faces().emplace(h, std::move(f));
  *handle = h;
  return warning;
}

Status xoxinfo(DsHandle handle, int32_t code, DataSetInfo* info) {
  if (code != dsface::kLibraryInfo && code != dsface::kMemberInfo) return ds_st::bad_request;
  return xoinfo(handle, code, info);
}

Status xoxclos(DsHandle handle, int32_t /*flags*/) {
  std::lock_guard<std::mutex> lock(face_lock());
  auto it = faces().find(handle);
  if (it == faces().end()) return ds_st::bad_handle;
  Status s = it->second.failure;
  // Without any observation the definitions are still open, so they are ended here and the data
  // set closes with its variables and no rows.
  if (!failed(s) && !it->second.ended) s = xvpute(it->second.transfer);
  // Frees the slots and the lists handed out by xvxpcnt. `s` was copied before this because `it`
  // is no longer valid afterwards.
  faces().erase(it);
  // A data set whose definitions or observations failed is abandoned whole:
  // the previous version stays.
  Status c = xoclose(handle, failed(s) ? ds_close::discard : 0);
  return failed(s) ? s : c;
}

Status xvxpcnt(DsHandle handle, int32_t count, int32_t /*flags*/, DsVarList** list) {
  std::lock_guard<std::mutex> lock(face_lock());
  if (!list) return ds_st::bad_request;
  *list = nullptr;
  FaceSet* f = face_of(handle);
  if (!f) return ds_st::bad_handle;
  if (count < 0 || count > ds_limit::variables) return ds_st::bad_request;
  auto l = std::make_unique<DsVarList>();
  l->dataset = handle;
  l->capacity = count;
  l->bindings.reserve(static_cast<size_t>(count));
  *list = l.get();
  // The move hands over ownership and leaves the list where it is, so the pointer given to the
  // caller stays good as `lists` grows.
  f->lists.push_back(std::move(l));
  return 0;
}

Status xvxputd(DsHandle handle, DsVarList* list, const VariableDescriptor* descriptor, int32_t bind,
               uintptr_t where, int32_t length, int32_t /*reserved*/) {
  std::lock_guard<std::mutex> lock(face_lock());
  FaceSet* f = face_of(handle);
  if (!f || !list || list->dataset != handle) return ds_st::bad_handle;
  // A zero `where` is refused for an address but is a valid offset, the first byte of the buffer.
  if (!descriptor || length <= 0 || (bind != dsface::bind_address && bind != dsface::bind_offset) ||
      (bind == dsface::bind_address && where == 0))
    return ds_st::bad_request;
  // Tested before find_or_define, so a full list cannot define a variable it has no room to bind.
  if (size32(list->bindings.size()) >= list->capacity) return ds_st::too_many;
  size_t index = 0;
  Status s = find_or_define(*f, *descriptor, &index);
  // One variable takes one value per observation: a list binds it once.
  if (!failed(s) && std::any_of(list->bindings.begin(), list->bindings.end(),
                                [&](const DsFaceBinding& b) { return b.variable == index; }))
    return ds_st::duplicate;
  // A refused definition before the first observation leaves the data set
  // without a variable it was to have: it is abandoned at the close. Later
  // refusals (a later output's variables) leave what was written.
  if (failed(s)) return f->ended ? s : f->failure = s;
  list->bindings.push_back({index, bind, where, length});
  return 0;
}

// Fills the slots through one list and has the core transfer them; xoxadd then adds the
// observation. The first call also ends the definitions.
Status xvxput(DsHandle handle, DsVarList* list, const void* buffer) {
  std::lock_guard<std::mutex> lock(face_lock());
  FaceSet* f = face_of(handle);
  if (!f || !list || list->dataset != handle) return ds_st::bad_handle;
  const bool offsets = std::any_of(list->bindings.begin(), list->bindings.end(),
                                   [](const DsFaceBinding& b) { return b.bind == dsface::bind_offset; });
  if (offsets && !buffer) return ds_st::bad_request;
  if (failed(f->failure)) return f->failure;
  if (!f->ended) {
    if (Status s = xvpute(f->transfer); failed(s)) return f->failure = s;
    f->ended = true;
  }
  // Emptying all variables first keeps values of the last observation out of this one. If one list
  // binds X and Y and another binds X alone, an observation put through the second has Y missing
  // or blank.
  for (const FaceVariable& v : f->variables) empty_value(v);
  for (const DsFaceBinding& b : list->bindings) stage(f->variables[b.variable], b, buffer);
  Status s = xyvput(f->transfer, 0);
  return failed(s) ? f->failure = s : s;
}

Status xoxadd(DsHandle handle, void* /*record*/) {
  {
    std::lock_guard<std::mutex> lock(face_lock());
    FaceSet* f = face_of(handle);
    if (!f) return ds_st::bad_handle;
    // `ended` is set by the first xvxput, so adding before any values were put is refused.
    if (!f->ended) return ds_st::bad_order;
    if (failed(f->failure)) return f->failure;
  }
  Status s = xoadd(handle);
  if (failed(s)) {
    std::lock_guard<std::mutex> lock(face_lock());
    // The lock was released during xoadd and the set may have been closed meanwhile, so it is
    // looked up again. Recording the failure makes xoxclos discard the data set.
    if (FaceSet* f = face_of(handle)) f->failure = s;
  }
  return s;
}
