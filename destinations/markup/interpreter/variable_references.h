// The value of a reference in a tagset statement: an argument of a stored
// command (`simple_resolve`), or a reference text of a host expression
// (`resolve_variable_string`), for which `resolve_variables` fills the
// expression reader's variable record. Event variables, style attributes,
// memory variables and their elements, streams, dynamic variables, macro
// variables and literals; an absent name gives nothing, never a failure.
#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <string_view>

#include "destinations/markup/interpreter/tagset_call.h"
#include "destinations/markup/interpreter/tagset_state.h"
#include "destinations/markup/interpreter/tagset_value.h"
#include "host/core/status.h"

struct EventArgument;
struct ExprNode;

// The expression reader's record of one variable: filled from its reference
// text. A text of up to 48 bytes is copied into `inline_text`; a longer one is
// referenced where it lies.
constexpr int32_t kVariableInlineText = 48;
struct ExprVariable {
  int16_t kind = 0;    // 3 character, 2 numeric
  int16_t length = 0;  // the text's length (at least 1), -8 for a number
  double number = 0;
  const char* text = nullptr;
  int32_t value_length = 0;
  char inline_text[kVariableInlineText] = {};
  const char* reference = nullptr;
  int16_t reference_length = 0;
};
namespace exprvar {
constexpr int16_t numeric = 2;
constexpr int16_t character = 3;
}  // namespace exprvar

// A reference text of two characters or fewer.
constexpr Status kShortReference = st::make(0x8001D022u);

class VariableReferences {
 public:
  VariableReferences(Object* event, const TagsetCall& call, TagsetState& state)
      : event_(event), call_(call), state_(state) {}

  TagsetValue simple_resolve(const EventArgument* node) const;
  Status resolve_variable_string(std::string_view reference, TagsetValue* out) const;
  Status resolve_variables(ExprVariable* record) const;
  // The host expression reader's resolver: `arg` is a VariableReferences.
  // A name it gives no value stays a name, so that the tree fails to resolve.
  static Status expression_resolver(ExprNode* node, void* arg);
  // Forgets the texts kept for values given out so far.
  void forget() { kept_.clear(); }

  // The text of a string handle of the event, read in place.
  std::string_view text_of(const void* handle) const;
  // The text of an argument, kept in the argument once read.
  std::string_view text_of(const EventArgument* a) const;
  // The memory variable an argument names, kept in the argument once found.
  MemoryValue* memory_of(const EventArgument* a) const;
  // The subscript of an element node: its node's own text when that is a
  // literal, else that node's value.
  TagsetValue subscript(const EventArgument* node) const;
  TagsetValue element(std::string_view name, const TagsetValue& index) const;
  TagsetValue stream_test(std::string_view name) const;
  // A style attribute's and an event variable's value by number.
  TagsetValue style_slot(int32_t slot) const;
  TagsetValue event_variable(int32_t number) const;

 private:
  TagsetValue macro(std::string_view name) const;
  TagsetValue dynamic(std::string_view name, bool as_text) const;
  TagsetValue element_reference(std::string_view name) const;

  Object* event_;
  const TagsetCall& call_;
  TagsetState& state_;
  // Macro values and decoded texts while this lives (a list: most calls keep
  // none, and an empty list costs nothing to make).
  mutable std::list<std::string> kept_;
};

// A reference text of a host expression taken apart: its kind letter and
// its name, a leading "l" dropped. False for a text too short to be one.
bool split_reference(std::string_view reference, char* kind, std::string_view* name);
// The number of a slot reference's name (e_3, s_12). False when it is none.
bool reference_number(std::string_view text, int32_t* out);
// An element reference's name taken apart: the collection and the index's own
// reference. False when the name has no index.
bool element_index_reference(std::string_view name, std::string_view* collection, std::string_view* index);

// The value of a slot-less text: the bytes of a text reference's name with
// "_" and two hex digits standing for any byte but a letter or digit.
std::string decode_reference_text(std::string_view text);
