// TEMPLATE.STATGRAPH, compile side: `parse` (522) runs the statement parser
// over the graph grammar (stgstgr); `semantics` (262) carries out its
// reductions: it builds the element tree through the parent stack, stores
// the options on the element of the statement, records the source's tokens
// for the listing and hands option expressions to stgexpr. The reductions
// the graph language shares with every template (notes, declarations, END)
// go to the template's own semantics.
#include <cstring>
#include <string>

#include "destinations/statgraph/stgcomp.h"
#include "destinations/statgraph/stglist.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/parsing/source_name.h"
#include "yol/include/yol_services.h"

namespace {
// The option id a reduction of kind 18 selects.
constexpr int16_t kTableOptions[] = {attr::legend_graphname, attr::textvalue, attr::xvar,
                                     3461,                   3462,            3463,
                                     attr::matrix_vars,      attr::condition, attr::row_vars};
// The plot class of each plot index.
constexpr const char* kPlotClasses[] = {
    "StgBandPlot",    "StgBarChart",    "StgBarChart",    "StgBVHistogram", "StgBoxPlot",       "StgBoxPlot",
    "StgContourPlot", "StgSeriesPlot",  "StgSeriesPlot",  "StgEllipsePlot", "StgEllipsePlot",   "StgFringePlot",
    "StgHistogram",   "StgHistogram",   "StgLinePlot",    "StgNeedlePlot",  "StgScatterPlot",   "StgScatterMatrix",
    "StgSeriesPlot",  "StgStepPlot",    "StgSurfacePlot", "StgVectorPlot"};
// The axis kind of the axis statement in each axis layout (kinds 11 to 14).
constexpr int32_t kAxisOfLayout[] = {2, 0, 3, 1};
// Subtracted from a layout kind to index kAxisOfLayout: kind 13 gives index 2 and so axis kind 3.
constexpr int32_t kFirstAxisLayout = 11;
// Kinds that entry_item gives to the pieces inside an entry; the in_entry flag chooses the first
// of them, the action's operand the other two.
constexpr int32_t kEntryTerm = 7, kEntrySymbols = 6, kEntryString = 5;
// These two entry kinds raise in_entry in entry_start and drop it in entry_end; the other kinds
// leave the flag alone.
constexpr int32_t kEntryTitle = 8, kEntryFootnote = 2;
constexpr int32_t kLastPlainLayout = 3;
constexpr int32_t kAnyPlainLayout = 15;
// The positional value is never passed on as a term kind: data_term turns it into an expression or
// a column by looking ahead. It equals kAnyPlainLayout, but the two are operands of different
// reductions (19 and 14) and do not meet.
constexpr int32_t kExpressionTerm = 3, kColumnTerm = 5, kPositionalTerm = 15;  // ENDLAYOUT closes any of kinds 0 to 3

namespace red {
// The values are compared with the kind in the grammar's action records, so they cannot be
// renumbered on their own. A kind without a name here, such as 31, falls to the default of
// dispatch and goes to the template's semantics.
enum : int16_t {
  end_statement = 3, option_word = 4, layout_start = 13, layout_end = 14, axis_statement = 15, cond_block = 16,
  empty_statement = 17, table_option = 18, data_term = 19, entry_start = 20, entry_end = 21, plot = 22, box = 23,
  density = 24, ellipse = 25, bins = 26, legend = 27, no_blank = 28, text_part = 29, text_set = 30,
  entry_item = 32, entry_item_end = 33, token_only = 34, collect_target = 35, collected_name = 36, diagonal = 37,
  axis_options = 38, axis_options_end = 39, value_part = 40, value_set = 41, name_part = 42, name_set = 43,
  color_set = 44, list_part = 45, list_set = 46, dynamic_ref = 47, collect_token = 48, maybe_dynamic = 49,
  word_value = 50,
};
}  // namespace red

// ---- The failure of a reduction ----

// "FILE line L: TEXT at column C, in the statement WORD." The statement fails.
Status fail(const StgCall& c, Status status, bool stop = false) {
  // The flag holds for the rest of the parse: stg_semantics sends later reductions to skip_tokens,
  // and run_parse clears it when the next parse starts.
  if (stop) c.d->compile_flags |= stgcompile::stopped;
  // Only the first failure of a statement is told. The answer is 0 here and below because the
  // failure travels in descriptor->status, not in the returned status.
  if (c.descriptor->status) return 0;
  c.descriptor->status = 1;
  const Token& at = c.token();
  // A status that was already reported gives an empty text: the statement is marked as failed, but
  // no second message is written.
  std::string text = status_is(status, st::reported) ? std::string() : host_status_text(status);
  if (text.empty()) return 0;
  // The position and the statement word still follow, so a full stop at the end of the status text
  // has to go first.
  if (text.back() == '.') text.pop_back();
  const std::string line = std::to_string(position_line(at.position));
  const std::string column = std::to_string(position_column(at.position));
  const std::string& file = host_source_name();
  text = file.empty() ? text + " at line " + line + " column " + column
                      : file + " line " + line + ": " + text + " at column " + column;
  const std::string word = stg_text(c.d, c.d->statement_word);
  host_log_error(text + (word.empty() ? std::string(".") : ", in the statement " + word + "."));
  return 0;
}

// ---- The parent stack and the element builders ----

Status push_parent(StatGraphData* d) {
  // The stack holds the outer parents; the innermost one is d->parent itself and is not on it.
  // After a first layout the stack holds the template, and parent and current are both the layout.
  // The caller must have made the element that takes the children current before this runs. If the
  // push fails, parent stays as it was.
  Status s = send(d->parent_stack, sel::push, item_obj(attr::positional, d->parent));
  if (!failed(s)) d->parent = d->current;
  return s;
}

Status pop_parent(StatGraphData* d) {
  // An empty stack means that no block is open. The answer not_here makes stg_semantics stop the
  // whole compile, not just the statement.
  if (stg_count(d->parent_stack) == 0) return stgst::not_here;
  AttributeItem popped = item_obj_out(attr::positional);
  Status s = send(d->parent_stack, sel::pop, popped);
  if (failed(s)) return s;
  // The closed element becomes current again, so that options following the block still reach it.
  // This must come before parent is overwritten, as the stack no longer knows that element.
  d->current = d->parent;
  d->parent = popped.v.obj;
  return 0;
}

// A new element of the package "template", made current and added to the
// parent; a layout made at template level becomes the root.
Status build(const StgCall& c, const char* cls, std::initializer_list<AttributeItem> own) {
  StatGraphData* d = c.d;
  // Elements are placed in the template's pool, which fill_new stored in d.
  AttributeItem placement = item_ptr(attr::pool, d->pool);
  std::vector<AttributeItem> extra = {item_obj(attr::string_manager, d->string_manager)};
  extra.insert(extra.end(), own.begin(), own.end());
  Object* o = nullptr;
  Status s = host_new_inst("template", cls, &o, &placement, size32(extra.size()), extra.data());
  if (failed(s)) return s;
  // The template is not sent add_child. stg_set_root takes the element instead and deletes an
  // earlier root, so a second layout at template level replaces the first.
  if (d->parent == c.self) {
    d->current = o;
    return stg_set_root(c.self, o);
  }
  // Until the parent has accepted the child nothing else holds it, so a refusal must delete it
  // here. current changes only after success, so it never points to the deleted object.
  s = send(d->parent, sel::add_child, item_obj(attr::positional, o));
  if (failed(s)) {
    host_delete(o);
    return s;
  }
  d->current = o;
  return 0;
}

AttributeItem item_i16(int16_t id, int16_t v) {
  AttributeItem it = item_of(id, ty::i16);
  it.v.i16 = v;
  return it;
}

// ---- Reductions ----

Status save_token(const StgCall& c) { return stg_save_text(c.d, stg_raw_text(c, c.token())); }

// run_parse starts with parent set to the template, and push_parent moves it to an element.
// Handlers that need an element as parent test this first, because build would otherwise turn
// their element into the root.
bool at_template_level(const StgCall& c) { return c.d->parent == c.self; }

Status statement_end(const StgCall& c) {
  StatGraphData* d = c.d;
  // Cleared before either path, so that stg_semantics takes the next word token as the word of a
  // new statement.
  d->statement_word = nullptr;
  // Without a current element the statement was not one of the graph's own, and its end belongs to
  // the template's semantics.
  if (!d->current) return wobmth(c.self, c.context->parent, sel::semantics, c.count, c.items);
  Status s = stg_save_mark(d, stgtoken::semicolon);
  // start_layout only raises the flag. The indent waits until here so that the options of the
  // layout statement and its semicolon are stored before it, and the listing indents just what
  // follows.
  if (!failed(s) && (d->compile_flags & stgcompile::layout_opened)) {
    s = stg_save_mark(d, stgtoken::indent);
    d->compile_flags &= static_cast<uint8_t>(~stgcompile::layout_opened);
  }
  // The next statement must not add its options to this element. The parent stays, so open blocks
  // are not affected.
  d->current = nullptr;
  return s;
}

// The operand tells what was read: 2 is the value of a switch, 1 a keyword followed by "=", and
// the rest a bare keyword. Keywords only select the option on the target; the value arrives with
// later reductions.
Status option_keyword(const StgCall& c) {
  Object* target = stg_target(c);
  if (c.l() == 2) {
    // A switch's value: the template's own forms store it. Alone (a
    // third value) the switch is on, unless "=" and a value follow.
    if (c.action->count < 3) {
      if (Status s = save_token(c); failed(s)) return s;
    }
    // Sending the message to the template itself would come back to stg_semantics and from there
    // to this function without end, so the parent class's method is called directly.
    if (target == c.self) return wobmth(c.self, c.context->parent, sel::semantics, c.count, c.items);
    return send(target, sel::semantics, std::span(c.items, static_cast<size_t>(c.count)));
  }
  Status s = save_token(c);
  if (!failed(s) && c.l() == 1) s = stg_save_mark(c.d, stgtoken::equals);
  if (failed(s)) return s;
  // An id of 0 means that the grammar accepted a word the option table does not know. The two must
  // agree, so this is logged as an internal inconsistency with its source position.
  const int32_t id = stg_option_attribute(c.token().text);
  if (id == 0) {
    wrmksub({"stggrpg", std::to_string(__LINE__)});
    return stgst::inconsistent;
  }
  // The id stays on the target between reductions. set_option_text, name_set, list_set and
  // word_value read it back with stg_option_id when the value is complete.
  return stg_set_option_id(target, id);
}

Status start_layout(const StgCall& c) {
  // Kinds 0 to 3 get the word "layout" stored in front of their token; the other kinds store the
  // token alone.
  Status s = c.l() <= kLastPlainLayout ? stg_save_text(c.d, "layout") : 0;
  if (!failed(s)) s = save_token(c);
  // build comes before push_parent, since the push makes the current element the parent. Reversed,
  // the layout would not become the parent of the statements after it.
  if (!failed(s)) s = build(c, "StgLayout", {item_i32(attr::layout_kind, c.l())});
  if (!failed(s)) s = push_parent(c.d);
  // Raised last, so a layout that could not be built leaves no indent to be written.
  if (!failed(s)) c.d->compile_flags |= stgcompile::layout_opened;
  return s;
}

// Whether the parent is the layout an end statement closes.
bool closes(Object* parent, int32_t kind) {
  // The class must be known before layout_data reads the element, as the parent can also be an
  // entry or a conditional block.
  if (!parent || std::string_view(parent->cls->layout->class_name) != "STGLAYOUT") return false;
  const int32_t own = layout_data(parent)->kind;
  // Kind 15 closes a parent of kind 2 but not one of kind 11; an operand of 11 closes kind 11
  // alone.
  return kind == kAnyPlainLayout ? own >= 0 && own <= kLastPlainLayout : own == kind;
}

Status end_layout(const StgCall& c) {
  // Tested before anything is stored, so a misplaced end leaves the token list and the stack as
  // they were.
  if (at_template_level(c) || !closes(c.d->parent, c.l())) return stgst::not_here;
  // The outdent goes before the token of the end statement, so that it is listed at the level of
  // the layout it closes.
  Status s = stg_save_mark(c.d, stgtoken::outdent);
  if (!failed(s)) s = save_token(c);
  return failed(s) ? s : pop_parent(c.d);
}

// The axis kind is not in the statement; it follows from the layout that holds it. In a layout of
// kind 12 the index is 1 and the axis gets kind 0. A parent that is no layout gives -1, which the
// range test refuses.
Status axis_statement(const StgCall& c) {
  Object* parent = c.d->parent;
  const int32_t kind = !at_template_level(c) && std::string_view(parent->cls->layout->class_name) == "STGLAYOUT"
                           ? layout_data(parent)->kind
                           : -1;
  if (kind < kFirstAxisLayout || kind >= kFirstAxisLayout + 4) return stgst::not_here;
  Status s = save_token(c);
  if (!failed(s))
    s = build(c, "StgAxis", {item_i32(attr::layout_kind, kAxisOfLayout[kind - kFirstAxisLayout]),
                             item_i16(attr::noaxis, 1)});
  // Only an axis made by its own statement gets this attribute; one that axis_options makes does
  // not.
  if (!failed(s)) s = send(c.d->current, sel::set_attrs, item_i32(attr::axisobj, 1));
  return s;
}

// Operand 0 opens a block, 1 turns to its else part and other values close it. The token is stored
// before the place is checked, so a misplaced statement still leaves its token in the list.
Status cond_block(const StgCall& c) {
  Status s = save_token(c);
  if (failed(s)) return s;
  switch (c.l()) {
    case 0:
      if (at_template_level(c)) return stgst::not_here;  // the template takes no children
      s = build(c, "StgCondBlock", {});
      return failed(s) ? s : push_parent(c.d);
    case 1:
      if (at_template_level(c) || std::string_view(c.d->parent->cls->layout->class_name) != "STGCONDBLOCK")
        return stgst::not_here;
      // The block stays the parent for both of its parts, so the else needs neither a push nor a
      // pop, and one end closes the whole.
      return send(c.d->parent, sel::use_else_block);
    default:
      if (at_template_level(c) || std::string_view(c.d->parent->cls->layout->class_name) != "STGCONDBLOCK")
        return stgst::not_here;
      return pop_parent(c.d);
  }
}

// The new entry E becomes both current and parent, so the pieces that entry_item builds are added
// to it. The stack then has E's own parent on top, which entry_end brings back.
Status entry_start(const StgCall& c) {
  if (at_template_level(c)) return stgst::not_here;
  Status s = save_token(c);
  if (!failed(s)) s = build(c, "StgEntry", {item_i32(attr::layout_kind, c.l())});
  if (!failed(s)) s = push_parent(c.d);
  // entry_item reads the flag to give the pieces of a title or footnote the kind kEntryTerm.
  if (!failed(s) && (c.l() == kEntryTitle || c.l() == kEntryFootnote)) c.d->compile_flags |= stgcompile::in_entry;
  return s;
}

Status entry_end(const StgCall& c) {
  Status s = pop_parent(c.d);
  // Dropped even if the pop failed, so that the flag does not leak into the next entry.
  if (c.l() == kEntryTitle || c.l() == kEntryFootnote)
    c.d->compile_flags &= static_cast<uint8_t>(~stgcompile::in_entry);
  return s;
}

// Inside entry E, parent and current are both E. The push stacks E and keeps it as parent, and the
// new piece is added to E and made current. entry_item_end pops, and both are E again, ready for
// the next piece.
Status entry_item(const StgCall& c) {
  Status s = push_parent(c.d);
  // The flag wins over the operand: in a title even operand 0 gives kEntryTerm. Elsewhere 0 gives
  // kEntrySymbols and other operands give kEntryString.
  const int32_t kind = (c.d->compile_flags & stgcompile::in_entry) ? kEntryTerm
                       : c.l() == 0                                ? kEntrySymbols
                                                                   : kEntryString;
  return failed(s) ? s : build(c, "StgEntry", {item_i32(attr::layout_kind, kind)});
}

Status plot_statement(const StgCall& c) {
  if (at_template_level(c)) return stgst::not_here;
  const int32_t index = c.l();
  // The index comes from the grammar's action record, and the test keeps a value that does not
  // match the table from reading past its ends.
  if (index < 0 || index >= static_cast<int32_t>(std::size(kPlotClasses))) {
    wrmksub({"stggrpg", std::to_string(__LINE__)});
    return stgst::inconsistent;
  }
  Status s = save_token(c);
  // The index is stored too, because the class alone does not tell the plots apart: indexes 1 and
  // 2 both make a StgBarChart. A negative second operand is stored as 0.
  return failed(s) ? s
                   : build(c, kPlotClasses[index],
                           {item_i32(attr::plot_kind, index), item_i16(attr::noaxis, c.h() < 0 ? 0 : c.h())});
}

// The legend becomes current but is not pushed, so it takes the options of its statement and no
// children; statement_end lets go of it.
Status legend_statement(const StgCall& c) {
  if (at_template_level(c)) return stgst::not_here;
  Status s = save_token(c);
  return failed(s) ? s
                   : build(c, "StgLegend", {item_i32(attr::output_properties, -1),
                                            item_i32(attr::layout_kind, c.l())});
}

// Appends to a text buffer of 255 characters: `separator` goes first when
// the buffer holds something; the separator is counted.
Status append_text(char* buffer, int32_t* length, std::string_view text, std::string_view separator) {
  const bool sep = !separator.empty() && *length > 0;
  // With "abc" in the buffer, "," as separator and "de" as text, the need is 3 + 1 + 2 = 6.
  const int32_t need = *length + (sep ? size32(separator.size()) : 0) + size32(text.size());
  // Tested before either copy, so a value that is too long leaves buffer and length unchanged. A
  // value of exactly the limit still fits. No closing zero is written; readers must use the
  // length.
  if (need > kStgValueMost) return stgst::value_too_long;
  if (sep) {
    std::memcpy(buffer + *length, separator.data(), separator.size());
    *length += size32(separator.size());
  }
  std::memcpy(buffer + *length, text.data(), text.size());
  *length += size32(text.size());
  return 0;
}

// The token is stored as written in the source, while the buffer gets its value. With operand -1
// the parts "a" and "b" become "a,b", with others "ab".
Status text_part(const StgCall& c) {
  Status s = save_token(c);
  if (failed(s)) return s;
  const Token& t = c.token();
  // A string's text is its value: its quotes gone, doubled quotes undone.
  return append_text(c.d->option_value, &c.d->option_length, t.text, c.l() == -1 ? "," : "");
}

// The option value as a text of the element under its option id; kind 41
// also records it among the source's tokens.
Status set_option_text(const StgCall& c, bool record) {
  StatGraphData* d = c.d;
  Object* target = stg_target(c);
  const int32_t id = stg_option_id(target);
  // This is a view into the buffer, not a copy. Setting the length to 0 does not touch the bytes,
  // so the view holds until the next append.
  const std::string_view value(d->option_value, static_cast<size_t>(d->option_length));
  d->option_length = 0;
  // Without a selected option the value is dropped quietly. The length is already 0, so it cannot
  // run into the next value.
  if (id <= 0) return 0;
  AttributeItem item = item_of(static_cast<int16_t>(id), ty::handle);
  item.v.ptr = stg_handle(d, value);
  if (!item.v.ptr) return st::out_of_memory;
  Status s = send(target, sel::set_attrs, item);
  // The parts of kind 40 are not stored as they arrive, so kind 41 stores the finished value here.
  // Those of kind 29 were stored one by one by text_part, and kind 30 must not store them again.
  return failed(s) || !record ? s : stg_save_handle(d, static_cast<StringHandle>(item.v.ptr));
}

// The parts are only gathered; name_set stores the joined name as one token. "GraphData1" followed
// by "color" with operand 1 gives "GraphData1:color".
Status name_part(const StgCall& c) {
  StatGraphData* d = c.d;
  if (c.l() == 1) d->compile_flags |= stgcompile::qualified_name;
  return append_text(d->option_value, &d->option_length, c.token().text, c.l() == 1 ? ":" : "");
}

Status name_set(const StgCall& c, bool color) {
  StatGraphData* d = c.d;
  Object* target = stg_target(c);
  const std::string value(d->option_value, static_cast<size_t>(d->option_length));
  d->option_length = 0;
  StringHandle h = stg_handle(d, value);
  if (!h) return st::out_of_memory;
  Status s = stg_save_handle(d, h);
  const int32_t id = stg_option_id(target);
  const bool qualified = (d->compile_flags & stgcompile::qualified_name) != 0;
  // Read and cleared before the test of the id, so that a name without an option does not make the
  // next one count as qualified.
  d->compile_flags &= static_cast<uint8_t>(~stgcompile::qualified_name);
  if (failed(s) || id <= 0) return s;
  // A qualified name (a style reference) and a colour the colour table knows are literals.
  if (qualified || (color && stg_known_color(value))) {
    AttributeItem item = item_of(static_cast<int16_t>(id), ty::handle);
    item.v.ptr = h;
    return send(target, sel::set_attrs, item);
  }
  // A plain name may stand for a dynamic variable, so it is not set as a literal here;
  // stg_check_set_dynamic gets the name and the option id.
  return stg_check_set_dynamic(c, h, {id, 5, false, false, stgrecord::unresolved | stgrecord::data_term});
}

// List items use a buffer of their own, name_list, and keep their source form, quotes included;
// "a" and then "b" give "a,b".
Status list_part(const StgCall& c) {
  Status s = save_token(c);
  return failed(s) ? s : append_text(c.d->name_list, &c.d->name_list_length, stg_raw_text(c, c.token()), ",");
}

// The items are already among the tokens, so only the attribute is set here. An empty list leaves
// the option as it was.
Status list_set(const StgCall& c) {
  StatGraphData* d = c.d;
  Object* target = stg_target(c);
  const int32_t id = stg_option_id(target);
  const std::string_view value(d->name_list, static_cast<size_t>(d->name_list_length));
  d->name_list_length = 0;
  if (id <= 0 || value.empty()) return 0;
  AttributeItem item = item_of(static_cast<int16_t>(id), ty::handle);
  item.v.ptr = stg_handle(d, value);
  return item.v.ptr ? send(target, sel::set_attrs, item) : st::out_of_memory;
}

// Operand 0 starts collecting into the object that the target holds under its selected option;
// other operands end it. A null target is allowed: collect_token then stores the tokens without
// adding them anywhere.
Status collect_target(const StgCall& c) {
  if (c.l() != 0) {
    c.d->collect_target = nullptr;
    return 0;
  }
  Object* target = stg_target(c);
  c.d->collect_target = stg_held_object(target, stg_option_id(target));
  return 0;
}

// The name belongs to no single option, so -1 stands where name_set and maybe_dynamic pass the
// option id.
Status collected_name(const StgCall& c) {
  StringHandle h = stg_handle(c.d, stg_raw_text(c, c.token()));
  if (!h) return st::out_of_memory;
  Status s = stg_save_handle(c.d, h);
  return failed(s) ? s
                   : stg_check_set_dynamic(c, h, {-1, 5, false, true, stgrecord::unresolved | stgrecord::data_term});
}

// The axis of a kind among the current layout's children, made when missing.
Status axis_options(const StgCall& c) {
  StatGraphData* d = c.d;
  Status s = save_token(c);
  if (!failed(s)) s = stg_save_mark(d, stgtoken::equals);
  if (!failed(s)) s = stg_save_mark(d, stgtoken::lparen);
  // The layout whose statement is being read is current. The push makes it the parent, which the
  // search below and build both rely on.
  if (!failed(s)) s = push_parent(d);
  if (failed(s)) return s;
  // An axis that already exists is used again, so several option groups for one axis end up on the
  // same element.
  Object* found = stg_find_axis(d->parent, c.l());
  if (found) {
    d->current = found;
    return 0;
  }
  if (d->parent == c.self || std::string_view(d->parent->cls->layout->class_name) != "STGLAYOUT")
    return stgst::not_here;
  return build(c, "StgAxis", {item_i32(attr::layout_kind, c.l()), item_i16(attr::noaxis, 1)});
}

// The pop makes the layout current again, so the options after the closing parenthesis go to the
// layout and not to the axis.
Status axis_options_end(const StgCall& c) {
  Status s = stg_save_mark(c.d, stgtoken::rparen);
  return failed(s) ? s : pop_parent(c.d);
}

// The column a plot statement may name before its options: a word not
// followed by "=", or an expression in parentheses. Option words are
// keywords, so the action looks ahead itself.
Status positional_term(const StgCall& c, int32_t id) {
  // An answer of 0 without a term leaves the words to the grammar, which then reads them as
  // options.
  Tokenizer* t = c.tokens();
  const Token* next = xttknx(t, 1);
  if (!next) return 0;
  if (next->is_special("(")) {
    xttknx(t, 0);
    return stg_process_data_term(c, id, kExpressionTerm);
  }
  const Token* after = xttkpk(t, 1);
  // In "height group=sex" the word after height is not "=", so height is taken as the column. At
  // "group=sex" the "=" shows an option, and nothing is processed.
  if (next->kind != TokenKind::word || (after && after->is_special("="))) return 0;
  xttknx(t, 0);
  return stg_process_data_term(c, id, kColumnTerm);
}

Status data_term(const StgCall& c) {
  Object* target = stg_target(c);
  const int32_t id = stg_option_id(target);
  return c.l() == kPositionalTerm ? positional_term(c, id) : stg_process_data_term(c, id, c.l());
}

// The name is stored among the tokens first, even if no option is selected. Operand 0 switches on
// the third setting of the check, which name_set leaves off.
Status maybe_dynamic(const StgCall& c) {
  StringHandle h = stg_handle(c.d, stg_raw_text(c, c.token()));
  if (!h) return st::out_of_memory;
  Status s = stg_save_handle(c.d, h);
  const int32_t id = stg_option_id(stg_target(c));
  return failed(s) ? s
                   : stg_check_set_dynamic(c, h, {id, 5, c.l() == 0, false,
                                                  stgrecord::unresolved | stgrecord::data_term});
}

// The word is set as it stands, with no test for a dynamic variable; this is the difference from
// maybe_dynamic.
Status word_value(const StgCall& c) {
  Object* target = stg_target(c);
  StringHandle h = stg_handle(c.d, stg_raw_text(c, c.token()));
  if (!h) return st::out_of_memory;
  Status s = stg_save_handle(c.d, h);
  const int32_t id = stg_option_id(target);
  if (failed(s) || id <= 0) return s;
  AttributeItem item = item_of(static_cast<int16_t>(id), ty::handle);
  item.v.ptr = h;
  return send(target, sel::set_attrs, item);
}

Status dynamic_ref(const StgCall& c) {
  const std::string name = c.token().text;
  StringHandle h = stg_handle(c.d, name);
  if (!h) return st::out_of_memory;
  AttributeItem key = item_of(attr::positional, ty::handle);
  key.v.ptr = h;
  AttributeItem probe[2] = {key, item_of(attr::positional, ty::i16)};
  // The lookup serves only to see if the name is there. A name recorded before keeps its first
  // answer, so a repeated reference adds nothing.
  if (!failed(send(c.d->dynamic_refs, sel::get, std::span(probe)))) return 0;
  AttributeItem value = item_of(attr::positional, ty::i16);
  value.v.i16 = static_cast<int16_t>(stg_is_dynamic(c.dictionary, name));
  AttributeItem add[2] = {key, value};
  return send(c.d->dynamic_refs, sel::add, std::span(add));
}

// The token is stored for the listing in either case, and added to the collection only between a
// start and an end of collect_target.
Status collect_token(const StgCall& c) {
  StringHandle h = stg_handle(c.d, stg_raw_text(c, c.token()));
  if (!h) return st::out_of_memory;
  Status s = stg_save_handle(c.d, h);
  if (failed(s) || !c.d->collect_target) return s;
  AttributeItem item = item_of(attr::positional, ty::handle);
  item.v.ptr = h;
  return send(c.d->collect_target, sel::add, item);
}

Status dispatch(const StgCall& c) {
  StatGraphData* d = c.d;
  switch (c.action->kind) {
    case red::end_statement: return statement_end(c);
    case red::option_word: return option_keyword(c);
    case red::layout_start: return start_layout(c);
    case red::layout_end: return end_layout(c);
    case red::axis_statement: return axis_statement(c);
    case red::cond_block: return cond_block(c);
    case red::empty_statement:
      d->current = nullptr;
      return stg_save_mark(d, stgtoken::newline);
    case red::table_option:
      // The operand indexes kTableOptions, so a value outside the table must be refused before the
      // read.
      if (c.l() < 0 || c.l() >= static_cast<int32_t>(std::size(kTableOptions))) return stgst::inconsistent;
      return stg_set_option_id(stg_target(c), kTableOptions[c.l()]);
    case red::data_term: return data_term(c);
    case red::entry_start: return entry_start(c);
    case red::entry_end: return entry_end(c);
    case red::plot: return plot_statement(c);
    case red::box: return stg_generate_box(c);
    case red::density: return c.l() == 0 ? stg_density_text(c) : stg_generate_density(c);
    case red::ellipse: return stg_generate_ellipse(c);
    case red::bins: return stg_generate_bins(c);
    case red::legend: return legend_statement(c);
    // This only tests the token and stores nothing: "my name" fails, "myname" passes.
    case red::no_blank: return c.token().text.find(' ') == std::string::npos ? 0 : stgst::blank_in_token;
    case red::text_part: return text_part(c);
    case red::text_set: return set_option_text(c, false);
    case red::entry_item: return entry_item(c);
    case red::entry_item_end: return pop_parent(d);
    case red::token_only: return save_token(c);
    case red::collect_target: return collect_target(c);
    case red::collected_name: return collected_name(c);
    case red::diagonal: return stg_diagonal(c);
    case red::axis_options: return axis_options(c);
    case red::axis_options_end: return axis_options_end(c);
    case red::value_part: return append_text(d->option_value, &d->option_length, c.token().text, "");
    case red::value_set: return set_option_text(c, true);
    case red::name_part: return name_part(c);
    case red::name_set: return name_set(c, false);
    case red::color_set: return name_set(c, true);
    case red::list_part: return list_part(c);
    case red::list_set: return list_set(c);
    case red::dynamic_ref: return dynamic_ref(c);
    case red::collect_token: return collect_token(c);
    case red::maybe_dynamic: return maybe_dynamic(c);
    case red::word_value: return word_value(c);
    default: return wobmth(c.self, c.context->parent, sel::semantics, c.count, c.items);
  }
}

// After a failed statement: an expression the action would have read is
// passed over, so that the parse goes on at the statement's next word.
Status skip_tokens(const StgCall& c) {
  const int16_t kind = c.action->kind;
  Tokenizer* t = c.tokens();
  int32_t flags = stgcollect::take;
  if (kind == red::data_term && c.l() == kPositionalTerm) {
    const Token* next = xttknx(t, 1);
    const Token* after = xttkpk(t, 1);
    if (!next || !(next->is_special("(") || (next->kind == TokenKind::word && !(after && after->is_special("=")))))
      return 0;
    const bool open = next->is_special("(");
    xttknx(t, 0);
    // A plain column is a single word and has just been passed over; there is no expression to
    // collect.
    if (!open) return 0;
    flags |= stgcollect::opened;
  } else if (kind == red::data_term && c.l() == kExpressionTerm) {
    // The opening parenthesis has already been read here, so the collector is told that it starts
    // inside one.
    flags |= stgcollect::opened;
  } else if (!(kind == red::density && c.l() == 0)) {
    // Apart from these data terms and the density text, reductions need no tokens passed over.
    return 0;
  }
  std::string text;
  bool single = false;
  // The collector is used for its advance through the tokens; the text it gathers is dropped.
  stg_collect_expression(c, flags, &text, &single, nullptr);
  return 0;
}

bool read_call(Object* self, ClassRecord* context, int32_t count, AttributeItem* items, StgCall* out) {
  // The highest index read is 5, so at least six items are needed. Item 4 is not used here.
  if (count < 6 || !items) return false;
  // The pointers travel as 64-bit integers in the items; only the dictionary in item 3 comes as an
  // object.
  auto pointer = [&](int32_t i) { return reinterpret_cast<void*>(static_cast<intptr_t>(items[i].v.i64)); };
  out->self = self;
  out->context = context;
  out->d = statgraph_data(self);
  out->descriptor = static_cast<parse_grammar*>(pointer(0));
  out->lookahead = static_cast<const Token*>(pointer(1));
  out->action = static_cast<const ActionRecord*>(pointer(2));
  out->dictionary = items[3].v.obj;
  out->control = static_cast<ParseControl*>(pointer(5));
  out->items = items;
  out->count = count;
  // The handlers use these without testing them again. The dictionary is not tested, so it may be
  // null.
  return out->descriptor && out->lookahead && out->action && out->control && out->tokens();
}

// Items of `parse`: 0 the parse control; 550 the tokenizer; 105 the tokenizer
// option pairs; 612 a dictionary to use; 296 the driver's flags.
Status run_parse(Object* self, int32_t count, AttributeItem* items) {
  Items in(count, items);
  if (in.empty() || !items[0].v.ptr) return st::bad_item;
  auto* control = static_cast<ParseControl*>(items[0].v.ptr);
  const Grammar* grammar = stgstgr();
  if (!grammar) {
    // Logged when it was read; the definition fails, the step goes on.
    control->state = parse_state::failed;
    return st::out_of_memory;
  }
  const AttributeItem* track = in.find(attr::token_track);
  auto* tokenizer = track ? static_cast<Tokenizer*>(track->v.ptr) : nullptr;
  const int16_t* options = nullptr;
  int32_t option_count = 0;
  if (const AttributeItem* o = in.find(attr::tokenizer_options); o && o->type == ty::text && o->p.text) {
    options = reinterpret_cast<const int16_t*>(o->p.text);
    // The length is in bytes and the options are 16-bit numbers: 12 bytes give 6 numbers.
    option_count = o->v.counted.len / static_cast<int32_t>(sizeof(int16_t));
  }
  const AttributeItem* flags = in.find(attr::parser_flags);
  const AttributeItem* dictionary = in.find(attr::variable_dictionary);
  parse_grammar descriptor{};
  descriptor.grammar = grammar;
  StatGraphData* d = statgraph_data(self);
  // A template can be parsed more than once, so what an earlier or broken parse left in the shared
  // state is cleared before the driver starts to call stg_semantics.
  d->parent = self;
  d->current = nullptr;
  d->statement_word = nullptr;
  d->compile_flags = 0;
  // A failed pop would leave the count as it is, so the loop has to end there or it would never
  // finish.
  while (stg_count(d->parent_stack) > 0) {
    AttributeItem popped = item_obj_out(attr::positional);
    if (failed(send(d->parent_stack, sel::pop, popped))) break;
  }
  d->option_length = d->name_list_length = 0;
  // The reductions made during this call reach stg_semantics and work on the state set above.
  // Without a flags item the driver gets 1.
  yolv::yolprse(self, tokenizer, &descriptor, nullptr, nullptr, nullptr,
                dictionary && dictionary->type == ty::object ? dictionary->v.obj : nullptr, option_count, options, 0,
                nullptr, flags ? static_cast<uint32_t>(item_int(*flags)) : 1u, control, 1);
  // A block left open is an unbalanced definition.
  if (stg_count(d->parent_stack) != 0 && control->state < parse_state::failed &&
      !(d->compile_flags & stgcompile::stopped)) {
    // Not told when the parse has failed or was stopped already: blocks may then be open because
    // of that error, and a second message would mislead.
    host_log_error("The graph definition ends inside a block: an END statement is missing.");
    control->state = parse_state::failed;
  }
  // The outcome of the parse is in control->state; the status answers only for the call.
  return 0;
}
}  // namespace

Status stg_parse(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  return run_parse(self, count, items);
}

Status stg_semantics(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  StgCall c;
  if (!read_call(self, context, count, items, &c)) return st::bad_item;
  const int16_t kind = c.action->kind;
  if (c.control->state == parse_state::stop) return 0;
  // Tested before the failed state, so that after a stop even layouts and plots are no longer
  // built.
  if (c.d->compile_flags & stgcompile::stopped) return skip_tokens(c);
  if (c.control->state == parse_state::failed && kind != red::layout_start && kind != red::plot)
    return skip_tokens(c);
  // fail set this on an earlier reduction, so the remaining ones do nothing while it stays set.
  if (c.descriptor->status) return 0;
  StatGraphData* d = c.d;
  // Kept in d because helpers that are handed only the graph data have no other way to the grammar
  // descriptor and the dictionary of this call.
  d->parser_context = c.descriptor;
  d->dynamic_set = c.dictionary;
  // The first word token of a statement names it in error messages. The end is left out, since
  // statement_end has to leave the word empty for the next statement.
  if (!d->statement_word && kind != red::end_statement && c.token().kind == TokenKind::word)
    d->statement_word = stg_handle(d, c.token().text);
  const Status s = dispatch(c);
  if (!failed(s)) return s;
  // A statement in the wrong place stops the whole compile, because the nesting can no longer be
  // relied on; other failures mark just the statement.
  return fail(c, s, status_is(s, stgst::not_here));
}
