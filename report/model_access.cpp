// The report model's proxy table and environment, called in one place.
#include "report/include/model_access.h"


namespace {
// Lists and texts of any model value.
constexpr int32_t kValueProxy = 104;
constexpr int32_t kAsArray = 3;
constexpr int32_t kAsText = 14;
// A call with more arguments than this gets the zero value and never reaches the entry, so an
// operation taking a fifth argument needs this raised first.
constexpr size_t kMaxArgs = 4;
}  // namespace

ModelEnv* Model::env() const { return table_ ? static_cast<ModelEnv*>(table_[0]) : nullptr; }

// A non-null answer also proves that env() is non-null, which is why the methods below test only
// this pointer before they pass env() on.
const ModelEnvFunctions* Model::fns() const {
  ModelEnv* e = env();
  return e ? e->functions : nullptr;
}

const ClassProxy* Model::proxy(int32_t slot) const {
  // Slot 0 is refused because word 0 holds the environment, not a proxy; 119 is the last slot
  // accepted.
  if (!table_ || slot < 1 || slot >= kProxyTableWords) return nullptr;
  return static_cast<const ClassProxy*>(table_[slot]);
}

ModelValue Model::call(int32_t slot, int32_t entry, ModelRef object, std::initializer_list<ModelValue> args) const {
  const ClassProxy* p = proxy(slot);
  // The order matters: the proxy is tested before its fields, and the count before the entry is
  // indexed. Entries 0 and 1 are left to bind(), so a proxy with entry_count 3 offers only entry 2
  // here.
  if (!p || !object || entry < 2 || entry >= p->entry_count || !p->entries || !p->entries[entry] ||
      args.size() > kMaxArgs)
    return ModelValue{};
  return p->entries[entry](table_, p, entry, object, std::span<const ModelValue>(args.begin(), args.size()));
}

int32_t Model::bind(int32_t slot, int32_t entry) const {
  const ClassProxy* p = proxy(slot);
  // A proxy with entry_count 1 can be bound but answers 0 for its release.
  if (!p || entry < 0 || entry > 1 || entry >= p->entry_count || !p->entries || !p->entries[entry]) return 0;
  return p->entries[entry](table_, p, entry, nullptr, {}).i32;
}

bool Model::read_text(ModelRef text, std::string* out) const {
  // Cleared before any test, so a false answer leaves an empty text and not the caller's old one.
  out->clear();
  const ModelEnvFunctions* f = fns();
  if (!text || !f || !f->get_string_utf_chars) return false;
  const char* chars = f->get_string_utf_chars(env(), text, nullptr);
  if (!chars) return false;
  // The copy has to come before the release, after which the characters are no longer ours to
  // read.
  out->assign(chars);
  if (f->release_string_utf_chars) f->release_string_utf_chars(env(), text, chars);
  return true;
}

std::string Model::text(int32_t slot, int32_t entry, ModelRef object, std::initializer_list<ModelValue> args,
                        bool* present) const {
  std::string t;
  // The text is empty both for an empty model text and for none; only `present` tells the two
  // apart.
  const bool ok = read_text(ref(slot, entry, object, args), &t);
  if (present) *present = ok;
  return t;
}

std::string Model::value_text(ModelRef value, bool* present) const {
  return text(kValueProxy, kAsText, value, {}, present);
}

ModelRef Model::new_text(std::string_view text) const {
  const ModelEnvFunctions* f = fns();
  if (!f || !f->new_string_utf) return nullptr;
  // A string_view need not end in a zero byte, which the environment function relies on to find
  // the end.
  const std::string terminated(text);
  return f->new_string_utf(env(), terminated.c_str());
}

ModelRef Model::as_array(ModelRef collection) const { return ref(kValueProxy, kAsArray, collection); }

int32_t Model::length(ModelRef array) const {
  const ModelEnvFunctions* f = fns();
  if (!array || !f || !f->get_array_length) return 0;
  const int32_t n = f->get_array_length(env(), array);
  // A negative length becomes 0, so a caller's loop over the array does not run.
  return n > 0 ? n : 0;
}

ModelRef Model::element(ModelRef array, int32_t index) const {
  const ModelEnvFunctions* f = fns();
  // Only a negative index is stopped here; staying below length() is up to the caller.
  if (!array || index < 0 || !f || !f->get_object_array_element) return nullptr;
  return f->get_object_array_element(env(), array, index);
}

bool Model::push_frame(int32_t capacity) const {
  const ModelEnvFunctions* f = fns();
  // False means no frame was opened, so pop_frame must follow only a true answer.
  return f && f->push_local_frame && f->push_local_frame(env(), capacity) == 0;
}

void Model::pop_frame() const {
  const ModelEnvFunctions* f = fns();
  // The null result carries no reference out of the frame; one needed afterwards has to be made
  // global() first.
  if (f && f->pop_local_frame) f->pop_local_frame(env(), nullptr);
}

ModelRef Model::global(ModelRef ref) const {
  const ModelEnvFunctions* f = fns();
  return ref && f && f->new_global_ref ? f->new_global_ref(env(), ref) : nullptr;
}

void Model::drop_global(ModelRef ref) const {
  const ModelEnvFunctions* f = fns();
  if (ref && f && f->delete_global_ref) f->delete_global_ref(env(), ref);
}

ModelRef Model::find_class(const char* name) const {
  const ModelEnvFunctions* f = fns();
  return f && f->find_class ? f->find_class(env(), name) : nullptr;
}

bool Model::is_instance(ModelRef object, ModelRef cls) const {
  const ModelEnvFunctions* f = fns();
  return object && cls && f && f->is_instance_of && f->is_instance_of(env(), object, cls) != 0;
}
