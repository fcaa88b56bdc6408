// TEMPLATE.STATGRAPH, `source` (1810): the graph's statements as compiled,
// from the tokens the compiler kept (";" ends a statement, ">" and "<"
// indent and outdent, "=" joins its neighbours), then the template's own
// listing without the attributes the compiler keeps for itself.
#include <string>

#include "destinations/statgraph/stgcomp.h"
#include "destinations/statgraph/stglist.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/include/source_codes.h"

namespace {
// Attributes the listing leaves out: titles and sizes the statements do not
// write, the record counts and the highest order number.
constexpr int16_t kLeftOut[] = {attr::printer_title, 3232, attr::graph_aspect, attr::expr_info_count,
                                attr::func_info_count, attr::unresolved_count, 3246, attr::graph_top_level, 2909};

Status add_code(Object* out, int32_t code) { return send(out, sel::add, item_i32(attr::positional, code)); }

// The one-character marks the compiler keeps among the tokens: a restored
// template has handles of its own, so they are known by their texts.
Status add_token(Object* out, const StatGraphData* d, StringHandle token) {
  const std::string text = stg_text(d, token);
  if (text == ";") return add_code(out, srcctl::end_statement);
  if (text == "\n") return add_code(out, srcctl::end_line);
  if (text == ">") return add_code(out, srcctl::indent);
  if (text == "<") return add_code(out, srcctl::outdent);
  if (text == "=") {
    Status s = add_code(out, srcctl::join);
    if (!failed(s)) s = send(out, sel::add, item_text(attr::positional, "="));
    return failed(s) ? s : add_code(out, srcctl::join);
  }
  return send(out, sel::add, item_text(attr::positional, text));
}

Status list_tokens(Object* self, Object* out) {
  const StatGraphData* d = statgraph_data(self);
  const int32_t n = stg_count(d->source_tokens);
  for (int32_t i = 1; i <= n; ++i) {
    const AttributeItem token = stg_list_at(d->source_tokens, i, ty::handle);
    if (Status s = add_token(out, d, static_cast<StringHandle>(token.v.ptr)); failed(s)) return s;
  }
  return 0;
}
}  // namespace

// Items: 0 the output list, 1 the width, 2 the part (596 the heading only).
Status stg_source(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 3 || !items || !items[0].v.obj) return st::bad_item;
  Status s = 0;
  if (item_int(items[2]) != srcpart::heading) s = list_tokens(self, items[0].v.obj);
  if (failed(s)) {
    xprrlog(0, s);
    return s;
  }
  std::vector<AttributeItem> request(items, items + 3);
  for (int16_t id : kLeftOut) request.push_back(item_i32(attr::source_omit, id));
  s = wobmth(self, context->parent, sel::source, size32(request.size()), request.data());
  if (failed(s)) xprrlog(0, s);
  return s;
}
