// YOL.TREE_VIEW: lays a tree data object out as lines of a left and a right
// text. Equations (kind E) give one line per equation: its name on the left,
// "2.5 + x - 3*z" on the right, wrapped after every `terms_per_line` terms onto
// continuation lines. Function trees (kind F) give one line per child of the
// root: "P" on the left, "Q R(s, t)" on the right. The tree template supplies
// the kind, the texts and the number format. Lines and texts come from the
// view's pool and go with it; the destinations' tree views write them.
#include "destinations/oda/include/tree_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "destinations/oda/quvoda.h"
#include "host/formats/format_names.h"
#include "host/formats/format_values.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"
#include "yol/include/data_tree.h"
#include "yol/include/yol_services.h"

namespace {
// A line's two buffers start at these sizes, and append replaces a buffer with a wider one when a
// text outgrows it.
constexpr int32_t kLeftFirst = 100;
constexpr int32_t kRightFirst = 200;
constexpr int32_t kLeftMost = 100;      // an equation's name and suffix
// The room is the width a number gets when the template's format supplies none, 32 for intercepts
// and function values and 24 for coefficients.
constexpr int32_t kNumberRoom = 32;
constexpr int32_t kCoefficientRoom = 24;
constexpr int32_t kStepLimit = 2047;    // texts double up to here, then grow by steps
constexpr int32_t kStep = 2048;
constexpr int32_t kFormatNameMax = 32;
constexpr uint32_t kNumberFormatSwitch = 0x400;  // session option: clears the formatter's fit flag
constexpr int32_t kFitFlag = 0x2;
constexpr uint8_t kCompressBit = 0x8;
constexpr int32_t kMessages = 580;
constexpr int32_t kCharacterFormat = 60;
constexpr int32_t kUnknownFormat = 49;

TreeViewData* data(Object* self, const ClassRecord* context) { return data_of<TreeViewData>(self, context); }

// The new capacity of a text of capacity k that must take n more characters.
int32_t grown(int32_t k, int32_t n, int32_t margin) {
  // A text of capacity 100 taking 10 characters with margin 30 doubles to 200, as 40 is below 100.
  // Taking 80 it becomes 100 + 80 + 30 = 210, as doubling might not be enough. From 2048 on it
  // grows by at least 2048, so long texts no longer double.
  if (k <= kStepLimit) return n + margin < k ? 2 * k : k + n + margin;
  return k + std::max(kStep, n + margin);
}

// Points at the length, capacity and buffer inside a TreeLine, so that one append serves both
// sides and updates the line in place.
struct Text {
  int32_t* length;
  int32_t* capacity;
  char** bytes;
};

Text left_of(TreeLine* l) { return {&l->left_length, &l->left_capacity, &l->left}; }
Text right_of(TreeLine* l) { return {&l->right_length, &l->right_capacity, &l->right}; }

// Adds s to the end of t, moving the text to a wider pool buffer when it does not fit. The old
// buffer is not given back but stays in the pool, so a pointer to a line's bytes must not be kept
// across an append. On failure the text is left as it was.
Status append(Pool* pool, Text t, std::string_view s, int32_t margin = 30) {
  const int32_t n = size32(s.size());
  if (*t.length + n > *t.capacity) {
    int32_t k = grown(*t.capacity, n, margin);
    k = std::max(k, *t.length + n);
    auto* wider = static_cast<char*>(pool_alloc(pool, k, 0));
    if (!wider) return st::out_of_memory;
    // Only the characters in use are copied. The texts carry their lengths and have no terminating
    // zero.
    if (*t.length) std::memcpy(wider, *t.bytes, static_cast<size_t>(*t.length));
    *t.bytes = wider;
    *t.capacity = k;
  }
  if (n) std::memcpy(*t.bytes + *t.length, s.data(), static_cast<size_t>(n));
  *t.length += n;
  return 0;
}

// Only the buffers and their capacities are set here. The lengths and links are read without being
// set first, so the allocation of the record has to hand it over zeroed.
TreeLine* new_line(Pool* pool) {
  auto* l = static_cast<TreeLine*>(pool_alloc(pool, sizeof(TreeLine)));
  if (!l) return nullptr;
  l->left = static_cast<char*>(pool_alloc(pool, kLeftFirst, 0));
  l->right = static_cast<char*>(pool_alloc(pool, kRightFirst, 0));
  if (!l->left || !l->right) return nullptr;
  l->left_capacity = kLeftFirst;
  l->right_capacity = kRightFirst;
  return l;
}

// What the renderings share.
struct Render {
  // The renderers store a failed status here instead of returning it, and their loops stop on it.
  // The pool is the view's own, and strings is the string manager that resolves handles.
  Object* self;
  TreeViewData* d;
  Pool* pool;
  Object* strings;
  Status status = 0;
};

// Adds a new line at the end of the view's chain of lines. A null result means the pool had no
// room, with the reason already in r.status.
TreeLine* start_line(Render& r) {
  TreeLine* l = new_line(r.pool);
  if (!l) {
    r.status = st::out_of_memory;
    return nullptr;
  }
  (r.d->last_line ? r.d->last_line->next : r.d->first_line) = l;
  // last_line stays on the first part of a wrapped equation, because continuations hang off that
  // part and not off next. The following equation is therefore linked to the right place.
  r.d->last_line = l;
  return l;
}

// Gets a node's text, either held directly or through a string handle. False means that the node
// holds no text, or that the handle could not be resolved, in which case r.status is set.
bool node_text(Render& r, const DataTreeNode* n, std::string* out) {
  if (n->value.type == ty::text) {
    *out = std::string(n->value.text_view());
    return true;
  }
  if (n->value.type != ty::handle) return false;
  out->clear();
  // A null handle counts as an empty text, so the caller does not go on to try the node as a
  // number.
  if (!n->value.v.ptr) return true;
  const char* t = nullptr;
  int32_t length = 0;
  if (Status s = yolv::yolgstr(r.strings, static_cast<StringHandle>(n->value.v.ptr), &t, &length); failed(s)) {
    r.status = s;
    return false;
  }
  out->assign(t ? t : "", t ? static_cast<size_t>(length) : 0);
  return true;
}

// Resolves a handle to a copy of its text, cut to `most` characters unless that is negative. A
// null handle gives an empty string without an error; a failed lookup gives an empty string and
// sets r.status.
std::string handle_text(Render& r, StringHandle h, int32_t most = -1) {
  if (!h) return {};
  const char* t = nullptr;
  int32_t length = 0;
  if (Status s = yolv::yolgstr(r.strings, h, &t, &length); failed(s) || !t) {
    if (failed(s)) r.status = s;
    return {};
  }
  if (most >= 0) length = std::min(length, most);
  return std::string(t, static_cast<size_t>(length));
}

// "%g" gives six significant digits, so 2.50 becomes "2.5" and 1.0000001 becomes "1". write_term
// relies on this form to recognise a coefficient of one.
std::string shortest(double v, int32_t room) {
  char b[64];
  std::snprintf(b, sizeof b, "%g", v);
  return std::string(b).substr(0, static_cast<size_t>(room));
}

// A number through the template's format, or as "%g".
std::string number(Render& r, double v, int32_t room) {
  const TreeViewData* d = r.d;
  if (!d->has_number_format) return shortest(v, room);
  char b[kStep];
  FormatRequest q;
  // The format's own width wins over the room, but is capped at the size of b, since the formatter
  // writes straight into that buffer.
  q.width = std::min(d->number_width > 0 ? d->number_width : room, static_cast<int32_t>(sizeof b));
  q.decimals = d->number_decimals;
  q.value = &v;
  q.value_length = 8;
  q.out = b;
  q.out_length = q.width;
  q.context = host_current_context();
  const bool switched = d->view.base.options && (*d->view.base.options & kNumberFormatSwitch);
  q.flags = switched ? 0 : kFitFlag;
  // A value the format cannot handle is still shown, in its "%g" form.
  if (failed(xffmt(d->format_handle, &q))) return shortest(v, room);
  // When the formatter reports no written length, the full width is taken. The clamp keeps the
  // copy inside the part of b that was offered.
  std::string out(b, static_cast<size_t>(std::clamp(q.written > 0 ? q.written : q.width, 0, q.width)));
  // Formats pad on the left to their width, and that padding would open gaps inside an equation or
  // an argument list. A result of nothing but blanks becomes empty.
  const size_t first = out.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : out.substr(first);
}

// ---- Function trees ----

void write_value(Render& r, TreeLine* line, const DataTreeNode* n, bool may_be_name) {
  // Text is tried first and a number second; a node with neither adds nothing. With may_be_name a
  // text goes to the left side, followed by the name suffix, while a number goes to the right side
  // even then.
  std::string text;
  double v = 0;
  if (node_text(r, n, &text)) {
    if (may_be_name) {
      if (failed(r.status = append(r.pool, left_of(line), text, 50))) return;
      r.status = append(r.pool, left_of(line), handle_text(r, r.d->name_suffix), 50);
    } else {
      r.status = append(r.pool, right_of(line), text);
    }
  } else if (tree_node_number(n, &v)) {
    r.status = append(r.pool, right_of(line), number(r, v, kNumberRoom), 62);
  }
}

// Writes the descendants of a node depth first onto the same line. For a line's node P with
// children Q and R, depth 1 joins them with a blank; R's children s and t are at depth 2 and get
// parentheses and commas, which gives "Q R(s, t)".
void write_children(Render& r, TreeLine* line, const DataTreeNode* node, int32_t depth) {
  if (!node->first_child || failed(r.status)) return;
  const bool enclosed = depth >= 2;
  if (enclosed && failed(r.status = append(r.pool, right_of(line), "("))) return;
  for (const DataTreeNode* c = node->first_child; c && !failed(r.status); c = c->next_sibling) {
    // The separator goes before each child but the first, so none is left over at the end.
    if (c != node->first_child && failed(r.status = append(r.pool, right_of(line), enclosed ? ", " : " "))) return;
    write_value(r, line, c, false);
    if (!failed(r.status)) write_children(r, line, c, depth + 1);
  }
  if (enclosed && !failed(r.status)) r.status = append(r.pool, right_of(line), ")");
}

// Each child of the root opens a line of its own, and everything below that child follows on it.
// Starting at depth 1 keeps the line's outermost list free of parentheses.
void render_function(Render& r, const DataTreeNode* root) {
  for (const DataTreeNode* c = root->first_child; c && !failed(r.status); c = c->next_sibling) {
    TreeLine* line = start_line(r);
    if (!line) return;
    write_value(r, line, c, true);
    write_children(r, line, c, 1);
  }
}

// ---- Equations ----

struct Equation {
  // The part being filled, which moves on to the continuation when the equation wraps.
  TreeLine* line;
  bool written = false;  // the intercept or a term is on the line
  // Counts the terms of the whole equation and is not reset at a wrap; the remainder by
  // terms_per_line finds each wrap point.
  int32_t terms = 0;
};

// The sign is written apart from the absolute value. After "2.5", coefficient 1 with x adds " +
// x", and -3 with z adds " - 3*z" when the times text is "*". A first term without an intercept
// gets "-" directly, or a blank if it is positive and a number format is in use.
void write_term(Render& r, Equation& e, double coefficient, const std::string& name) {
  const bool formatted = r.d->has_number_format != 0;
  const bool negative = coefficient < 0;
  const std::string k = shortest(std::fabs(coefficient), kCoefficientRoom);
  std::string s;
  if (e.written) s = std::string(" ") + (negative ? "-" : "+") + " ";
  else s = negative ? "-" : formatted ? " " : "";
  // The test uses the "%g" form even when a format is set, so a coefficient of one is left out
  // however the format would print it, and the times text with it.
  if (k != "1") s += (formatted ? number(r, std::fabs(coefficient), kCoefficientRoom) : k) + handle_text(r, r.d->times_text);
  s += name;
  r.status = append(r.pool, right_of(e.line), s, 30);
  // The flag stays set when the equation wraps, so a continuation line begins with the sign of its
  // first term, as in " + y".
  e.written = true;
}

// An equation node carries the name. Its first child is the intercept, and the next sibling holds
// the terms as alternating children, coefficient then variable: 1, x, -3, z.
void render_equation(Render& r, const DataTreeNode* eq) {
  Equation e{start_line(r)};
  if (!e.line) return;
  std::string name;
  node_text(r, eq, &name);
  name += handle_text(r, r.d->name_suffix);
  // The name and suffix are cut to 100 characters together, which just fits the left buffer's
  // first capacity.
  if (failed(r.status = append(r.pool, left_of(e.line), std::string_view(name).substr(0, kLeftMost)))) return;
  const DataTreeNode* intercept = eq->first_child;
  if (!intercept) return;
  const DataTreeNode* star = intercept->next_sibling;
  const DataTreeNode* term = star ? star->first_child : nullptr;
  double value = 0;
  tree_node_number(intercept, &value);
  // A zero intercept is left out when terms follow. Without terms it is written, so that the right
  // side of the equation is not blank.
  if (value != 0 || !term) {
    const std::string lead = r.d->has_number_format ? " " : "";
    if (failed(r.status = append(r.pool, right_of(e.line), lead + number(r, value, kNumberRoom)))) return;
    e.written = true;
  }
  // Steps over two nodes at a time, a coefficient and its variable. A last coefficient without a
  // variable is written with an empty name and ends the loop.
  for (; term && !failed(r.status); term = term->next_sibling ? term->next_sibling->next_sibling : nullptr) {
    double coefficient = 0;
    std::string variable;
    tree_node_number(term, &coefficient);
    if (term->next_sibling) node_text(r, term->next_sibling, &variable);
    write_term(r, e, coefficient, variable);
    const int32_t n = r.d->terms_per_line;
    // With terms_per_line 3 the fourth term opens the second line. Zero or a negative value turns
    // wrapping off.
    if (n > 0 && ++e.terms % n == 0 && !failed(r.status)) {
      TreeLine* more = new_line(r.pool);
      if (!more) {
        r.status = st::out_of_memory;
        return;
      }
      // The continuation comes from new_line and not from start_line, as it must not enter the
      // chain of equations.
      e.line->continuation = more;
      e.line = more;
    }
  }
}

void render_equations(Render& r, const DataTreeNode* root) {
  for (const DataTreeNode* c = root->first_child; c && !failed(r.status); c = c->next_sibling) render_equation(r, c);
}

// Leading blanks dropped, every run of blanks one blank.
void compress(char* text, int32_t* length) {
  // Works in place: out never passes i, so no character is overwritten before it is read. "  a   b
  // " becomes "a b ", where one trailing blank remains.
  int32_t out = 0;
  for (int32_t i = 0; i < *length; ++i) {
    if (text[i] == ' ' && (out == 0 || text[out - 1] == ' ')) continue;
    text[out++] = text[i];
  }
  *length = out;
}

// Visits every line with its continuations. The widths are measured after compression, so that
// they match the texts to be written.
void finish_lines(TreeViewData* d) {
  for (TreeLine* l = d->first_line; l; l = l->next)
    for (TreeLine* part = l; part; part = part->continuation) {
      if (d->compress) {
        compress(part->left, &part->left_length);
        compress(part->right, &part->right_length);
      }
      d->left_width = std::max<int64_t>(d->left_width, part->left_length);
      d->right_width = std::max<int64_t>(d->right_width, part->right_length);
    }
}

Status tree_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  TreeViewData* d = data(self, context);
  const auto* root = count > 0 ? static_cast<const DataTreeNode*>(items[treeitem::root].v.ptr) : nullptr;
  // A delivery without a root leaves the lines of an earlier one in place.
  if (!root) return 0;
  Render r{self, d, self->pool, d->view.interface_copy.string_manager};
  d->first_line = d->last_line = nullptr;  // each delivery lays the whole tree out again
  std::string heading;
  if (root->value.type == ty::handle && node_text(r, root, &heading)) {
    // The heading is cut to one byte less than its field and is described by heading_length; no
    // terminator is stored here.
    d->heading_length = size32(std::min<size_t>(heading.size(), sizeof d->heading - 1));
    std::memcpy(d->heading, heading.data(), static_cast<size_t>(d->heading_length));
  }
  if (failed(r.status)) return r.status;
  if (d->tree_kind == treekind::equation) render_equations(r, root);
  else render_function(r, root);
  // Runs after a failed rendering too, so the lines that were built are still compressed and
  // measured.
  finish_lines(d);
  return r.status;
}

// ---- Set-up ----

int32_t limited(int32_t decimals, int32_t limit) {
  if (limit < 0) return decimals;
  if (decimals >= 0 && decimals <= 32) return std::min(decimals, limit);
  if ((decimals >= 70 && decimals <= 79) || (decimals >= 80 && decimals <= 89))
    return decimals / 10 * 10 + std::min(decimals % 10, limit);
  return decimals;
}

// The number format named by the template: split into name, width and
// decimals; a character format is refused.
void number_format(Render& r) {
  // Needs format_name, so it runs after read_template. A missing name or a character format, known
  // by its leading "$", returns before has_number_format is set, and number() then falls back to
  // "%g".
  TreeViewData* d = r.d;
  const std::string text = handle_text(r, d->format_name, kFormatNameMax);
  if (text.empty()) return;
  if (text[0] == '$') {
    xpmlog(kMessages, kCharacterFormat, {text});
    return;
  }
  int16_t info[1 + fmtinfo::kCount] = {};  // the information lands in info[1] .. info[kCount]
  int32_t width = -1, decimals = -1;
  TaskContext* context = host_current_context();
  Status s = yolv::yolsplf(context, text.data(), size32(text.size()), d->split_name, info,
                           &d->format_handle, &width, &decimals);
  if (failed(s)) {
    xpmlog(kMessages, kUnknownFormat, {text});
    xprrlog(0, s);
  }
  d->number_width = width >= 1 ? width : info[1 + fmtinfo::kDefaultWidth];
  // The format's default decimals are used only when the name gave neither width nor decimals. A
  // name with a width keeps the decimals exactly as the split returned them.
  d->number_decimals = width < 0 && decimals < 0 ? info[1 + fmtinfo::kDefaultDecimals] : decimals;
  const SessionControlBlock* b = d->view.base.session;
  d->number_decimals = limited(d->number_decimals, b ? b->decimals_limit : -1);
  d->has_number_format = 1;
}

AttributeItem ask(int16_t id, uint16_t type) {
  AttributeItem it = item_of(id, type);
  it.status = 0;
  return it;
}

// An item counts only when its status is still 0 and its pointer is set; a handle that is null is
// treated as not given.
bool answered(const AttributeItem& it) { return it.status == 0 && it.v.ptr; }

Status read_template(Render& r) {
  TreeViewData* d = r.d;
  OutputInterface& out = d->view.interface_copy;
  AttributeItem scopes = item_of(0, 26);
  // A negative count is raised to zero first, since narrowing it to 16 bits would turn it into a
  // large one.
  scopes.v.counted.len = static_cast<uint16_t>(std::max(out.scope_count, 0));
  scopes.p.ptr = out.scopes;
  AttributeItem items[11] = {scopes,
                             item_ptr(0, &d->output_options),
                             ask(attr::name, ty::handle),
                             ask(attr::label, ty::handle),
                             ask(attr::dependent_name, ty::handle),
                             ask(attr::times_text, ty::handle),
                             ask(attr::format, ty::handle),
                             ask(attr::value_type, ty::handle),
                             ask(attr::caption_option, ty::i32),
                             ask(attr::style, ty::handle),
                             ask(attr::style_object, ty::object)};
  Status s = send(out.templ, sel::export_interface, std::span(items));
  if (failed(s)) return s;
  // The numbers passed here are positions in items, so a change to the order of that array must be
  // carried through to each use below.
  auto handle = [&](int32_t i) { return answered(items[i]) ? static_cast<StringHandle>(items[i].v.ptr) : nullptr; };
  d->tree_name = handle(2);
  d->tree_label = handle(3);
  d->name_suffix = handle(4);
  d->times_text = handle(5);
  d->format_name = handle(6);
  if (items[8].status == 0) d->terms_per_line = items[8].v.i32;
  if (answered(items[10])) d->tree_object = items[10].v.obj;
  uint8_t option_bytes[8];
  // The options are examined as bytes in memory order, and the compress bit is taken from the
  // eighth byte. Copying them out avoids reading the field through another type.
  std::memcpy(option_bytes, &d->output_options, sizeof option_bytes);
  d->compress = option_bytes[7] & kCompressBit ? 8 : 0;
  if (StringHandle kind = handle(7)) {
    // Only the first letter decides, in either case. An empty text or another letter gives a
    // function tree.
    const std::string k = handle_text(r, kind, 1);
    const int32_t letter = k.empty() ? 0 : upper_char(static_cast<unsigned char>(k[0]));
    d->tree_kind = letter == treekind::equation ? treekind::equation : treekind::function;
  }
  return r.status;
}

// The parent's set-up comes first because it creates the string set and starts the transfer of the
// data object; if it fails, nothing here is done.
Status tree_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s)) return s;
  TreeViewData* d = data(self, context);
  OutputInterface& out = d->view.interface_copy;
  if (out.data) {
    AttributeItem label = item_of(attr::label, ty::handle);
    if (failed(s = send(out.data, sel::get_attrs, label))) return s;
  }
  // The default has to be set before the template is read, since read_template changes the kind
  // only when the template answers with one.
  d->tree_kind = treekind::function;
  Render r{self, d, self->pool, out.string_manager};
  if (out.templ && failed(s = read_template(r))) return s;
  number_format(r);
  return r.status;
}

// Only these two selectors are handled here. Unlinking, deletion and updates are inherited from
// YOL.VIEW, which declares process_data without a body and leaves it to its subclasses.
constexpr Method kMethods[] = {
    {sel::setup, tree_setup, Bind::instance},
    {sel::process_data, tree_process, Bind::instance},
};
const char* const kModules[] = {"QUVODA  "};
}  // namespace

Status yoltrev(ClassRequest* request) {
  return setup_class(request, {"YOL", "TREE_VIEW", "YOL.VIEW", kModules, {}, sizeof(TreeViewData), 3}, kMethods);
}
