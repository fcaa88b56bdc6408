// What the compile sides of the template subclasses (title, column, table)
// share: a class's `semantics` acts on its own action kinds (13 and up) and
// hands every other kind to the parent class's `semantics`.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "yol/include/template_element.h"
#include "yolm/compile.h"

namespace yolm {

// The parent class's `semantics` with the call's own items.
Status parent_semantics(const SemanticCall& c);

// True when an action of the class may change the template: the parse has not
// failed or stopped and the statement is not in error.
bool may_act(const SemanticCall& c);

// One class's `semantics`: reads the six items, hands kinds below 13 to the
// parent, and runs `own` for the class's kinds while the parse may act; a
// failure of `own` marks the statement in error (`reject`).
using OwnActions = Status (*)(const SemanticCall& c);
Status class_semantics(Object* self, ClassRecord* context, int32_t count, AttributeItem* items, OwnActions own);

// The parent class's `source` with the request's first three items and then
// the ids to leave out.
Status parent_source(Object* self, ClassRecord* context, int32_t count, AttributeItem* items,
                     std::initializer_list<int32_t> left_out);

}  // namespace yolm

namespace yolm {
// An implicit definition of a title class ("header" or "footer") that a
// column or table makes for a header given as a text or a variable: made in
// the template's pool with the template's string manager, attached under its
// name as a link child (flag 1813, so the base listing leaves it to the
// statement that made it), registered in the dictionary with `kind`, named,
// and given its TEXT (`text`) or, with `parent`, its PARENT.
struct ImplicitTitle {
  std::string_view cls;
  std::string_view name;
  int32_t kind = 0;
  std::string_view text;
  bool parent = false;  // `text` is the parent's name
};
Status make_implicit_title(const SemanticCall& c, const ImplicitTitle& title, Object** out);

// A literal piece of a title text: every "%" doubled.
std::string title_literal(std::string_view text);
// The marker of a variable reference in a title text: "&" MVAR, "*" NMVAR,
// nothing for a DYNAMIC variable or an undeclared name.
std::string_view title_marker(int32_t kind);

// The template's own attached-object entry of a name (letters in any case), or null.
const ElementEntry* own_child_entry(Object* self, std::string_view name);
}  // namespace yolm
