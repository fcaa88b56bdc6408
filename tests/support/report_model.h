// A report model for tests, entirely in process: an environment with the
// eleven functions over a reference table of our own (local frames, global
// references, UTF-8 texts, arrays, one class tag) and a proxy table whose
// class proxies read a small graph of nodes. A node answers entry E of class
// proxy S from its field (S, E): another node, a text, a number, a list of
// nodes, or a function of the operation's arguments.
//
// The environment checks how it is used: a reference used after its frame was
// popped, or a global reference deleted twice, counts as a misuse; texts read
// and not released and global references not deleted are counted too.
#pragma once
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "report/include/model_access.h"

#include "host/core/narrowing.h"

namespace testing_support {

struct ModelNode;
using NodeFn = std::function<ModelValue(std::span<const ModelValue>)>;
using NodeField = std::variant<std::monostate, ModelNode*, std::string, int32_t, double, std::vector<ModelNode*>, NodeFn>;

struct ModelNode {
  std::string label;  // for messages only
  bool view_element = false;
  std::map<std::pair<int32_t, int32_t>, NodeField> fields;
  ModelNode& set(int32_t slot, int32_t entry, NodeField value) {
    fields[{slot, entry}] = std::move(value);
    return *this;
  }
};

class FixtureModel {
 public:
  FixtureModel() {
    env_.env.functions = &kFunctions;
    env_.self = this;
    entries_.fill(&FixtureModel::entry);
    for (auto& p : proxies_) p = ClassProxy{kEntries, entries_.data()};
    table_[0] = &env_.env;
    for (int32_t s = 1; s < kProxyTableWords; ++s) table_[s] = &proxies_[s];
    frames_.push_back({});  // references made outside every frame
  }
  FixtureModel(const FixtureModel&) = delete;
  FixtureModel& operator=(const FixtureModel&) = delete;

  void* const* table() { return table_.data(); }
  ModelNode* node(std::string label) {
    nodes_.push_back(std::make_unique<ModelNode>());
    nodes_.back()->label = std::move(label);
    return nodes_.back().get();
  }
  // A local reference to a node (as the caller of the client hands in).
  ModelRef ref(ModelNode* n) { return n ? make({Kind::node, n, {}, {}}) : nullptr; }
  // A local reference to a new model text (for node functions).
  ModelRef new_text(std::string text) { return make({Kind::text, nullptr, std::move(text), {}}); }
  // The characters of a text reference ("" when it is none).
  std::string text_of(ModelRef r) {
    Entry* e = live(r);
    return e && e->kind == Kind::text ? e->text : std::string();
  }
  ModelNode* node_of(ModelRef r) {
    Entry* e = live(r);
    return e && e->kind == Kind::node ? e->node : nullptr;
  }
  // Removes a slot from the table, or makes binding it fail.
  void remove_slot(int32_t slot) { table_[slot] = nullptr; }
  void fail_bind(int32_t slot) { fail_bind_ = slot; }
  // The nth local frame pushed from now fails (0: none does).
  void fail_frame(int32_t nth) { fail_frame_ = nth; }

  int32_t misuses() const { return misuses_; }
  int32_t unreleased_texts() const { return texts_out_; }
  int32_t live_globals() const {
    int32_t n = 0;
    for (const auto& e : refs_)
      if (e.global && e.alive) ++n;
    return n;
  }
  int32_t frame_depth() const { return size32(frames_.size()) - 1; }
  // (slot, entry) of every bind or release call, in order.
  const std::vector<std::pair<int32_t, int32_t>>& binds() const { return binds_; }

 private:
  enum class Kind { node, text, array, cls };
  struct Entry {
    Kind kind;
    ModelNode* node;
    std::string text;
    std::vector<ModelNode*> items;
    bool global = false;
    bool alive = true;
  };
  struct Env {
    ModelEnv env;
    FixtureModel* self;
  };
  static constexpr int32_t kEntries = 80;

  static FixtureModel& of(ModelEnv* e) { return *reinterpret_cast<Env*>(e)->self; }
  static FixtureModel& of(void* const* table) { return of(static_cast<ModelEnv*>(table[0])); }

  ModelRef make(Entry e) {
    refs_.push_back(std::move(e));
    const size_t index = refs_.size();
    if (!refs_.back().global) frames_.back().push_back(index - 1);
    return reinterpret_cast<ModelRef>(index);
  }
  Entry* live(ModelRef r) {
    const auto i = reinterpret_cast<uintptr_t>(r);
    if (i == 0) return nullptr;
    if (i > refs_.size() || !refs_[i - 1].alive) {
      ++misuses_;
      return nullptr;
    }
    return &refs_[i - 1];
  }

  ModelValue answer(const NodeField& f, std::span<const ModelValue> args) {
    ModelValue v{};
    if (auto n = std::get_if<ModelNode*>(&f)) v.ref = ref(*n);
    else if (auto t = std::get_if<std::string>(&f)) v.ref = make({Kind::text, nullptr, *t, {}});
    else if (auto i = std::get_if<int32_t>(&f)) v.i32 = *i;
    else if (auto d = std::get_if<double>(&f)) v.dbl = *d;
    else if (auto l = std::get_if<std::vector<ModelNode*>>(&f)) v.ref = make({Kind::array, nullptr, {}, *l});
    else if (auto fn = std::get_if<NodeFn>(&f)) v = (*fn)(args);
    return v;
  }

  static ModelValue entry(void* const* table, const ClassProxy* proxy, int32_t entry, ModelRef object,
                          std::span<const ModelValue> args) {
    FixtureModel& m = of(table);
    const int32_t slot = static_cast<int32_t>(proxy - m.proxies_.data());
    if (entry <= 1) {
      m.binds_.push_back({slot, entry});
      ModelValue v{};
      v.i32 = entry == 0 && slot == m.fail_bind_ ? 0 : 1;
      return v;
    }
    Entry* e = m.live(object);
    if (!e) return ModelValue{};
    // Collections made arrays: an array answers itself as a new reference.
    if (slot == 104 && entry == 3 && e->kind == Kind::array) return model_ref(m.make({Kind::array, nullptr, {}, e->items}));
    if (slot == 104 && entry == 14 && e->kind == Kind::text) return model_ref(m.make({Kind::text, nullptr, e->text, {}}));
    if (e->kind != Kind::node) return ModelValue{};
    auto it = e->node->fields.find({slot, entry});
    return it == e->node->fields.end() ? ModelValue{} : m.answer(it->second, args);
  }

  static ModelRef new_string(ModelEnv* env, const char* text) {
    return of(env).make({Kind::text, nullptr, text ? text : "", {}});
  }
  static const char* get_chars(ModelEnv* env, ModelRef r, uint8_t* copy) {
    FixtureModel& m = of(env);
    Entry* e = m.live(r);
    if (!e || e->kind != Kind::text) return nullptr;
    if (copy) *copy = 1;
    ++m.texts_out_;
    char* c = new char[e->text.size() + 1];
    std::memcpy(c, e->text.c_str(), e->text.size() + 1);
    return c;
  }
  static void release_chars(ModelEnv* env, ModelRef, const char* chars) {
    --of(env).texts_out_;
    delete[] chars;
  }
  static int32_t array_length(ModelEnv* env, ModelRef r) {
    Entry* e = of(env).live(r);
    return e && e->kind == Kind::array ? size32(e->items.size()) : 0;
  }
  static ModelRef array_element(ModelEnv* env, ModelRef r, int32_t i) {
    FixtureModel& m = of(env);
    Entry* e = m.live(r);
    if (!e || e->kind != Kind::array || i < 0 || static_cast<size_t>(i) >= e->items.size()) return nullptr;
    return m.ref(e->items[static_cast<size_t>(i)]);
  }
  static int32_t push_frame(ModelEnv* env, int32_t) {
    FixtureModel& m = of(env);
    if (m.fail_frame_ > 0 && --m.fail_frame_ == 0) return -1;
    m.frames_.push_back({});
    return 0;
  }
  static ModelRef pop_frame(ModelEnv* env, ModelRef) {
    FixtureModel& m = of(env);
    if (m.frames_.size() <= 1) {
      ++m.misuses_;
      return nullptr;
    }
    for (size_t i : m.frames_.back()) m.refs_[i].alive = false;
    m.frames_.pop_back();
    return nullptr;
  }
  static ModelRef new_global(ModelEnv* env, ModelRef r) {
    FixtureModel& m = of(env);
    Entry* e = m.live(r);
    if (!e) return nullptr;
    Entry copy = *e;
    copy.global = true;
    copy.alive = true;
    return m.make(std::move(copy));
  }
  static void delete_global(ModelEnv* env, ModelRef r) {
    FixtureModel& m = of(env);
    Entry* e = m.live(r);
    if (!e || !e->global) {
      if (e) ++m.misuses_;
      return;
    }
    e->alive = false;
  }
  static ModelRef find_class(ModelEnv* env, const char* name) {
    if (!name || std::strcmp(name, kViewElementClass) != 0) return nullptr;
    return of(env).make({Kind::cls, nullptr, name, {}});
  }
  static uint8_t is_instance(ModelEnv* env, ModelRef r, ModelRef cls) {
    FixtureModel& m = of(env);
    Entry* e = m.live(r);
    Entry* c = m.live(cls);
    return e && c && c->kind == Kind::cls && e->kind == Kind::node && e->node->view_element ? 1 : 0;
  }

  static constexpr ModelEnvFunctions kFunctions = {new_string,   get_chars,  release_chars, array_length,
                                                   array_element, push_frame, pop_frame,     new_global,
                                                   delete_global, find_class, is_instance};

  Env env_{};
  std::array<ProxyEntry, kEntries> entries_{};
  std::array<ClassProxy, kProxyTableWords> proxies_{};
  std::array<void*, kProxyTableWords> table_{};
  std::vector<std::unique_ptr<ModelNode>> nodes_;
  std::vector<Entry> refs_;
  std::vector<std::vector<size_t>> frames_;
  std::vector<std::pair<int32_t, int32_t>> binds_;
  int32_t fail_bind_ = -1;
  int32_t fail_frame_ = 0;
  int32_t misuses_ = 0;
  int32_t texts_out_ = 0;
};

}  // namespace testing_support
