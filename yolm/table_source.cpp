// TEMPLATE.TABLE, `source` (1810): the name lists as COLUMN (with its groups
// and stacking), ROW, HEADER, FOOTER and CELL statements, then the base
// listing, which asks `query` which nested definitions a list names.
#include <string>
#include <vector>

#include "host/classes/methods.h"
#include "yol/include/template_table.h"
#include "yol/include/source_codes.h"
#include "yolm/class_compile.h"
#include "yolm/quvyolm.h"
#include "yolm/source_words.h"

namespace {
// Turns a table's stored name lists back into source statements. The entry point writes columns,
// rows, headers, footers and cells in that order through one writer, stops at the first failure,
// and then has the parent class add its part to the same item list. Empty lists produce no
// statement. The table data is only read; the one state changed is a marker in the scratch, set
// just for the parent call.
constexpr int32_t kTextPart = attr::text;  // a title's source part that lists its TEXT line alone

struct Pair {
  StringHandle earlier;
  StringHandle later;
};

std::vector<const RawNameEntry*> entries(const TableNameList& list) {
  std::vector<const RawNameEntry*> out;
  // The list is circular and `raw_last` is its tail, so the tail's `next` is the first entry. The
  // count ends the walk, since a closed circle has no null link to stop at.
  const RawNameEntry* e = list.raw_last ? list.raw_last->next : nullptr;
  for (int32_t i = 0; e && i < list.raw_count; ++i, e = e->next) out.push_back(e);
  return out;
}

std::string name_word(Object* self, const RawNameEntry& e) {
  const std::string name = yolm::handle_text(self, e.name);
  return e.by_reference ? name : yolm::name_text(name);
}

bool same_group(Object* self, StringHandle a, StringHandle b) {
  // A missing group matches only another missing one. Two present handles are compared by their
  // text, so equal names match even when the handles differ.
  if (!a || !b) return a == b;
  return yolm::handle_text(self, a) == yolm::handle_text(self, b);
}

Status list_columns(Object* self, yolm::SourceWriter& out) {
  const TableData* d = table_data(self);
  const std::vector<const RawNameEntry*> columns = entries(d->lists[0]);
  if (columns.empty()) return 0;
  std::vector<Pair> pairs;
  for (const RawNameEntry* p : entries(d->lists[5])) pairs.push_back({p->name, p->second});
  size_t next_pair = 0;
  out.word("column");
  StringHandle open = nullptr;
  bool first = true;
  for (const RawNameEntry* e : columns) {
    // Brackets change only where the group changes. Columns a and b in g1 and c in g2, with a pair
    // whose later name is g2, list as column ( a b ) * ( c ).
    if (first || !same_group(self, e->second, open)) {
      if (open) {
        out.code(srcctl::join);
        out.word(")");
      }
      // Only the front pair is tested, and it is used up on a match, so pairs take effect in list
      // order.
      if (e->second && next_pair < pairs.size() && same_group(self, pairs[next_pair].later, e->second)) {
        out.word("*");
        ++next_pair;
      }
      if (e->second) {
        out.word("(");
        out.code(srcctl::join);
      }
      open = e->second;
    }
    first = false;
    out.word(name_word(self, *e));
  }
  // The loop closes a group only on meeting a different one, so the last group is closed here.
  if (open) {
    out.code(srcctl::join);
    out.word(")");
  }
  return out.code(srcctl::end_statement);
}

// A header or footer the table made for a text lists as its text.
Status list_titles(Object* self, yolm::SourceWriter& out, const TableNameList& list, const char* word,
                   int32_t width) {
  const std::vector<const RawNameEntry*> titles = entries(list);
  if (titles.empty()) return 0;
  out.word(word);
  for (const RawNameEntry* e : titles) {
    const ElementEntry* child = yolm::own_child_entry(self, yolm::handle_text(self, e->name));
    if (child && child->mark == 1) {
      AttributeItem items[3] = {item_obj(attr::positional, out.list()), item_i32(attr::positional, width),
                                item_i32(attr::positional, kTextPart)};
      // The child gets the same output list, so its text lands right after the statement word, in
      // title order.
      if (Status s = send(child->inline_area.reference.object, sel::source, std::span(items)); failed(s)) return s;
    } else {
      out.word(name_word(self, *e));
    }
  }
  return out.code(srcctl::end_statement);
}

Status list_names(Object* self, yolm::SourceWriter& out, const TableNameList& list, const char* word) {
  const std::vector<const RawNameEntry*> names = entries(list);
  if (names.empty()) return 0;
  out.word(word);
  for (const RawNameEntry* e : names) out.word(name_word(self, *e));
  return out.code(srcctl::end_statement);
}

Status table_source(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 3 || !items[0].v.obj) return st::bad_item;
  // A heading request goes straight to the parent class, without the name lists or the marker.
  if (item_int(items[2]) == srcpart::heading) return wobmth(self, context->parent, sel::source, count, items);
  const TableData* d = table_data(self);
  const int32_t width = item_int(items[1]);
  yolm::SourceWriter out(items[0].v.obj);
  Status s = list_columns(self, out);
  if (!failed(s)) s = list_names(self, out, d->lists[1], "row");
  if (!failed(s)) s = list_titles(self, out, d->lists[2], "header", width);
  if (!failed(s)) s = list_titles(self, out, d->lists[3], "footer", width);
  if (!failed(s)) s = list_names(self, out, d->lists[4], "cell");
  if (failed(s)) return s;
  yolm::CompileScratch* scratch = yolm::scratch_of(self);
  if (!scratch) return st::out_of_memory;
  scratch->listing_marker = yolm::kListingAsksQuery;
  s = wobmth(self, context->parent, sel::source, count, items);
  // Cleared before the status is returned, so a failed parent call does not leave the marker set
  // for later calls.
  scratch->listing_marker = 0;
  return s;
}
}  // namespace

Status yoltbl2l_source(ClassRequest* request) {
  static constexpr Method kMethods[] = {{sel::source, table_source, Bind::instance}};
  bind_methods(request, kMethods);
  return 0;
}
