// How the report client reaches an outside report model. The caller hands in
// a proxy table: word 0 is the model's native-interface environment, every
// other word (the slot) addresses one class proxy, the functions of one model
// class. Entry 0 of a proxy binds it (non-zero = success), entry 1 releases it;
// every later entry is an operation on one model object.
//
// `Model` is the one way this module calls them. A missing table, slot, entry
// or object is an absent model value (null, 0, no text), never a crash:
// the outside component owns the table and may leave holes in it.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

using ModelRef = void*;

// A value crossing to or from the model: a reference, a whole number, a truth
// value or a double, as the operation's description says.
union ModelValue {
  ModelRef ref;
  int32_t i32;
  uint8_t byte;
  double dbl;
};
inline ModelValue model_ref(ModelRef r) {
  ModelValue v{};
  v.ref = r;
  return v;
}
inline ModelValue model_i32(int32_t n) {
  ModelValue v{};
  v.i32 = n;
  return v;
}

struct ModelEnv;

// The eleven environment functions the client calls.
struct ModelEnvFunctions {
  ModelRef (*new_string_utf)(ModelEnv*, const char* text);
  const char* (*get_string_utf_chars)(ModelEnv*, ModelRef text, uint8_t* is_copy);
  void (*release_string_utf_chars)(ModelEnv*, ModelRef text, const char* chars);
  int32_t (*get_array_length)(ModelEnv*, ModelRef array);
  ModelRef (*get_object_array_element)(ModelEnv*, ModelRef array, int32_t index);
  int32_t (*push_local_frame)(ModelEnv*, int32_t capacity);  // 0 = success
  ModelRef (*pop_local_frame)(ModelEnv*, ModelRef result);
  ModelRef (*new_global_ref)(ModelEnv*, ModelRef);
  void (*delete_global_ref)(ModelEnv*, ModelRef);
  ModelRef (*find_class)(ModelEnv*, const char* name);
  uint8_t (*is_instance_of)(ModelEnv*, ModelRef object, ModelRef cls);
};

struct ModelEnv {
  const ModelEnvFunctions* functions;
};

struct ClassProxy;
// One entry of a class proxy: (table, the proxy, the entry's number, the
// model object, the operation's own arguments).
using ProxyEntry = ModelValue (*)(void* const* table, const ClassProxy* proxy, int32_t entry, ModelRef object,
                                  std::span<const ModelValue> args);

struct ClassProxy {
  int32_t entry_count;
  const ProxyEntry* entries;
};

// The number of words of a proxy table (word 0 and the slots up to the highest
// one the client uses).
constexpr int32_t kProxyTableWords = 120;

// The model class whose instances are view elements (the client walks up a
// view element's ancestors while they are of it).
inline constexpr char kViewElementClass[] = "yol/report/ViewElement";

// The class proxies the client binds, in the order it binds them.
inline constexpr int32_t kBoundProxies[] = {113, 74, 77, 116, 62, 63, 64, 75, 82, 83, 84, 85, 70, 102,
                                            76,  103, 104, 65, 105, 106, 66, 53, 5, 58, 7, 8, 55, 57,
                                            68,  6,   61, 9,  33,  99,  44, 43, 49, 50, 45, 47};

class Model {
 public:
  explicit Model(void* const* table) : table_(table) {}

  void* const* table() const { return table_; }
  ModelEnv* env() const;
  const ClassProxy* proxy(int32_t slot) const;

  // Calls entry `entry` of class proxy `slot` on `object`; a missing proxy,
  // entry or object answers a zero value.
  ModelValue call(int32_t slot, int32_t entry, ModelRef object, std::initializer_list<ModelValue> args = {}) const;
  ModelRef ref(int32_t slot, int32_t entry, ModelRef object, std::initializer_list<ModelValue> args = {}) const {
    return call(slot, entry, object, args).ref;
  }
  int32_t i32(int32_t slot, int32_t entry, ModelRef object, std::initializer_list<ModelValue> args = {}) const {
    return call(slot, entry, object, args).i32;
  }
  bool truth(int32_t slot, int32_t entry, ModelRef object, std::initializer_list<ModelValue> args = {}) const {
    return call(slot, entry, object, args).byte != 0;
  }
  double dbl(int32_t slot, int32_t entry, ModelRef object, std::initializer_list<ModelValue> args = {}) const {
    return call(slot, entry, object, args).dbl;
  }
  // Entry 0 or 1 of a proxy (bind, release): non-zero = success; a missing
  // proxy or entry answers 0.
  int32_t bind(int32_t slot, int32_t entry) const;

  // The characters of a model text, released right away; false for a null
  // reference or a text the environment cannot give.
  bool read_text(ModelRef text, std::string* out) const;
  // A model text, or empty when the operation gives none.
  std::string text(int32_t slot, int32_t entry, ModelRef object, std::initializer_list<ModelValue> args = {},
                   bool* present = nullptr) const;
  // Any model value made text (class proxy 104 entry 14).
  std::string value_text(ModelRef value, bool* present = nullptr) const;
  ModelRef new_text(std::string_view text) const;

  // Lists: a model collection as an array (class proxy 104 entry 3).
  ModelRef as_array(ModelRef collection) const;
  int32_t length(ModelRef array) const;
  ModelRef element(ModelRef array, int32_t index) const;

  bool push_frame(int32_t capacity) const;
  void pop_frame() const;
  ModelRef global(ModelRef ref) const;
  void drop_global(ModelRef ref) const;
  ModelRef find_class(const char* name) const;
  bool is_instance(ModelRef object, ModelRef cls) const;

 private:
  const ModelEnvFunctions* fns() const;
  void* const* table_;
};

// The operations the generic adapter uses to write single report elements
// (class proxy, entry). Entries 0 and 1 of a proxy bind and release it, so an
// operation of our own starts at entry 2.
namespace element_access {
// Every visual element: its kind name ("Text", "Line", "Image", "Container", ...).
inline constexpr int32_t kVisual = 99, kKindName = 22;
// The runs of a text-like element, by the first letter of its kind name.
inline constexpr int32_t kTextRunsProxy = 106, kLineRunsProxy = 107, kOtherRunsProxy = 108, kRunsEntry = 16;
// Every run: its kind name ("StringData", "ControlCharacter", "Span", ...).
inline constexpr int32_t kRun = 61, kRunKind = 51;
// A control-character run: whether it breaks the line (truth value).
inline constexpr int32_t kControlRun = 109, kBreaksLine = 2;
// A string run: its model string.
inline constexpr int32_t kStringRun = 110, kModelString = 2;
// A date run: shows the date, shows the time (truth values), its format
// pattern (model string) and its value (any model value; null when none).
inline constexpr int32_t kDateRun = 111, kShowsDate = 2, kShowsTime = 3, kDatePattern = 4, kDateValue = 5;
// An image element: its first text (the image's location), the call that
// prepares the image, its second text (the tag text; null when none).
inline constexpr int32_t kImage = 112, kImageFirstText = 2, kImagePrepare = 3, kImageSecondText = 4;
// A cell element's placement: its constraint, and the constraint's
// justification texts, fill text, row span and column span.
inline constexpr int32_t kConstraint = 48;
inline constexpr int32_t kConstraintProxy = 83, kHorizontal = 48, kVertical = 36, kFill = 15, kRowSpan = 29,
                         kColumnSpan = 41;
// A container's row and column descriptors (its layout and its children).
inline constexpr int32_t kContainer = 116, kContainerLayout = 43, kContainerChildren = 56;
// A section's header and footer (elements laid out as a container is), its
// parent section and the name of its model class ("Section", "ByGroupSection").
inline constexpr int32_t kSectionTitles = 114, kHeader = 2, kFooter = 3, kParent = 4, kClassName = 5;
// A section header's or footer's row and column descriptors.
inline constexpr int32_t kTitleBlock = 115, kTitleLayout = 2, kTitleChildren = 3;
}  // namespace element_access

// The operations the report-model table view uses on a table's report-model
// handle (class proxy, entry), after bind and release like the others.
namespace table_access {
// A table element: its notes (a collection); a note: whether it is a text
// element (truth value) and its position ("top", "bottom", "left"; a model string).
inline constexpr int32_t kTableNotes = 117, kNotes = 2, kIsText = 3, kPosition = 4;
// Any element: the elements inside it (a collection; null or empty when none).
inline constexpr int32_t kSubElements = 118, kSubElementList = 2;
}  // namespace table_access
