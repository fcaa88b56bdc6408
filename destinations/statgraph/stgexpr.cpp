// Option expressions of graph statements and the graph functions. An option
// may hold an expression: each graph function call in it (MEAN(X), BIN(X),
// ELLIPSE(X, Y) ...) becomes a FuncInfo record and each compound
// sub-expression an ExprInfo record, both named by a generated column name
// that the option then refers to. Names are classified as dynamic variables
// or columns and recorded in the template's dictionaries.
//
// Records are numbered by nesting (the order number): a record's number is
// lower than the numbers of the records nested in it, and the level pass
// computes the highest numbers first. One sub-expression used twice gets one
// record, which keeps the larger of its numbers, so that it is computed
// before every record that needs it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "destinations/statgraph/stgcomp.h"
#include "destinations/statgraph/stglist.h"
#include "host/parsing/expressions.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "yol/include/yol_services.h"

namespace {
// Several names may share one code: MEDIAN and P50 are both 22, Q1 and P25 both 21, SORT and ASORT
// both 2. A code therefore does not lead back to a single name.
struct GraphFunction {
  const char* name;
  int32_t code;
};
// Searched in this order; names match byte for byte, case included.
constexpr GraphFunction kStatGrafInfo[] = {
    {"ACF", 40},       {"ACFSTD", 41},    {"ACFNORM", 42},     {"ACFPROB", 43},     {"ACFLPROB", 44},
    {"ARANK", 1},      {"ASORT", 2},      {"BETA", 75},        {"BIN", 8},          {"BOX", 86},
    {"CC", 73},        {"CCF", 58},       {"CCFSTD", 59},      {"CCF2STD", 60},     {"CCFNORM", 61},
    {"CCFPROB", 62},   {"CCFLPROB", 63},  {"CLAGS", 7},        {"CSS", 10},         {"CV", 11},
    {"DCOMP", 65},     {"DRANK", 4},      {"DROPMISSING", 87}, {"DSORT", 3},        {"EXPONENTIAL", 76},
    {"ELLIPSE", 39},   {"EXISTS", 85},    {"GAMMA", 77},       {"IACF", 50},        {"IACFSTD", 51},
    {"IACFNORM", 52},  {"IACFPROB", 53},  {"IACFLPROB", 54},   {"NUMERATE", 5},     {"IC", 70},
    {"JOHNSONSU", 79}, {"KERNEL", 80},    {"KURTOSIS", 12},    {"LAGS", 6},         {"LCLM", 13},
    {"LOGNORMAL", 81}, {"MAX", 14},       {"MEAN", 15},        {"MEDIAN", 22},      {"MIN", 16},
    {"N", 17},         {"NMISS", 18},     {"NORMAL", 82},      {"P1", 19},          {"P5", 20},
    {"P25", 21},       {"P50", 22},       {"P75", 23},         {"P90", 24},         {"P95", 25},
    {"P99", 26},       {"PACF", 45},      {"PACFSTD", 46},     {"PACFNORM", 47},    {"PACFPROB", 48},
    {"PACFLPROB", 49}, {"PCSA", 74},      {"PROBT", 27},       {"Q1", 21},          {"Q3", 23},
    {"QRANGE", 28},    {"RANK", 1},       {"RANGE", 29},       {"SA", 71},          {"SC", 68},
    {"SCALE", 64},     {"SIC", 67},       {"SKEWNESS", 30},    {"SORT", 2},         {"STDDEV", 31},
    {"STDERR", 32},    {"SUM", 33},       {"SUMWGT", 34},      {"T", 35},           {"TC", 72},
    {"TCC", 66},       {"TCS", 69},       {"UCLM", 36},        {"USS", 37},         {"VAR", 38},
    {"WEIBULL", 83},   {"WEIBULL2", 84},  {"WHERE", 9},        {"WN", 55},          {"WNPROB", 56},
    {"WNLPROB", 57},
};
// Pins the number of entries, so a row lost or added by accident stops the build; change the
// number together with the table.
static_assert(std::size(kStatGrafInfo) == 91);
// Codes that are graph functions only with at most one argument; with more
// they are the expression language's row functions.
constexpr int32_t kDualUse[] = {1, 10, 11, 12, 14, 15, 16, 17, 18, 27, 29, 30, 31, 32, 33, 37, 38};

// Pairs the suffix of a generated column name with the attribute it belongs to. The table leaves
// this file through stg_autogen_suffixes.
constexpr AutoSuffix kSuffixes[] = {
    {"__X", attr::xvar},        {"__Y", attr::yvar},       {"_ST", attr::statvar},  {"_GP", attr::groupvar},
    {"_IN", attr::groupindex},  {"_DL", attr::datalabelvar}, {"_MJ", attr::semimajor}, {"_MN", attr::semiminor},
    {"_SL", attr::slope},       {"_XO", attr::origin_x},   {"_YO", attr::origin_y},
};

// The parameters of a graph function that name columns.
constexpr std::string_view kColumnParameters[] = {"X", "GROUP", "INDEX", "DATALABEL", "FREQ"};

// Classes of the dynamic-variable set that mark a dynamic variable.
constexpr int32_t kDynamicClasses[] = {544, 596, 625};
// Bounds the walk along linked dictionaries, so a chain that leads back to itself still ends.
constexpr int32_t kMaxDictionaryDepth = 100;
constexpr int32_t kColumnClass = 5, kDynamicClass = 2;
// A generated name is made valid under the session's naming option and
// unique within the template (decision 830).
constexpr int32_t kUniqueNameMode = 0;

// The casts to unsigned char are needed because toupper is undefined for negative values, which a
// plain char above 127 may have.
bool equal_upper(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The first kExprInlineOperands operands lie in the node, the rest in the array at more, where
// counting starts again at 0. The address of the slot is answered, not the operand, so that the
// walk can put another node in its place. The caller must keep i below the node's count.
ExprNode** operand_slot(ExprNode* node, int32_t i) {
  return i < kExprInlineOperands ? &node->operands[i] : &node->more[i - kExprInlineOperands];
}

// The length is held between 0 and kExprNameMax, so a negative or oversized name_length cannot
// lead the copy outside the name.
std::string node_name_text(const ExprNode* n) {
  return std::string(n->name, static_cast<size_t>(std::clamp<int32_t>(n->name_length, 0, kExprNameMax)));
}

std::string number_text(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

// The walk of one expression tree (processXow).
class Walk {
 public:
  Walk(StatGraphData* d, Object* dynamic_set, int32_t limit, StringHandle source)
      : d_(d), dynamic_set_(dynamic_set), limit_(limit), source_(source) {}

  // The number of order numbers given out, which is not the number of records: a repeated
  // sub-expression takes a new number but no new record. MEAN(X)+MEAN(X) uses 0 for the sum and 1
  // and 2 for the calls, so the counter ends at 3 with two records.
  int32_t counter() const { return counter_; }

  // Sends a node one of four ways: a graph function call becomes a FuncInfo, an operator at the
  // top or directly in an argument becomes an ExprInfo, a leaf gives its text, and what remains is
  // only written out. The text is appended to out; argument, when not null, takes the kind and
  // value for the enclosing function's record. The node in the slot may be replaced, so pointers
  // to it must not be kept across the call.
  Status node(ExprNode** slot, bool in_arguments, std::string* out, TermArgument* argument) {
    ExprNode* n = *slot;
    // A negative counter marks the first call of the walk. Only that node is the top, and only its
    // record gets the source text.
    const bool top = counter_ < 0;
    if (top) counter_ = 0;
    // A call named as written: MAX(X) is a graph function, though the
    // engine's max takes it too; max(X) is not.
    if (is_call(n) && stg_graph_function(node_name_text(n), n->count) != 0)
      return graph_function(slot, top, out, argument);
    // A named argument is left out because it is a parameter and its value, not something to
    // compute; fill_argument takes it apart.
    if (exprkind::is_operator(n->kind) && n->kind != exprkind::named_argument && (in_arguments || top))
      return expression(slot, top, out, argument);
    if (!exprkind::is_operator(n->kind)) return leaf(n, out, argument);
    return text_only(n, out);
  }

 private:
  // Appends the leaf's text and, for a direct argument of a graph function, records its kind and
  // value. Inside a compound expression argument is null and the text alone counts.
  Status leaf(const ExprNode* n, std::string* out, TermArgument* argument) {
    switch (n->kind) {
      case exprkind::number:
        *out += number_text(n->number);
        if (argument) {
          argument->kind = termkind::number;
          argument->value.number = n->number;
        }
        return 0;
      case exprkind::text: {
        const std::string text(n->text ? n->text : "", static_cast<size_t>(std::max(n->length, 0)));
        *out += quoted(text);
        if (!argument) return 0;
        argument->kind = termkind::text;
        argument->value.text = stg_handle(d_, text);
        return argument->value.text ? 0 : st::out_of_memory;
      }
      case exprkind::name: {
        const std::string name = node_name_text(n);
        *out += name;
        // The dynamic set decides first: a name found there is a dynamic variable even if a column
        // has the same name.
        const bool dynamic = stg_is_dynamic(dynamic_set_, name) != 0;
        StringHandle h = stg_handle(d_, name);
        if (!h) return st::out_of_memory;
        if (argument) {
          argument->kind = dynamic ? termkind::dynamic : termkind::column;
          argument->value.text = h;
        }
        // Names are entered as unresolved whether or not they are an argument, so those deep
        // inside an expression are entered too.
        return stg_add_unresolved(d_, h, dynamic ? kDynamicClass : kColumnClass, stgrecord::unresolved);
      }
      default: return 0;
    }
  }

  // Doubles each quote within the text, so a"b becomes "a""b" and the end of the text stays
  // unambiguous.
  static std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + "\"";
  }

  // The text of a node that becomes no record.
  Status text_only(ExprNode* n, std::string* out) {
    // The operands are still walked, so a graph function call below an operator gets its record,
    // and its generated name stands in the text built here.
    std::vector<std::string> parts;
    for (int32_t i = 0; i < n->count; ++i) {
      std::string part;
      if (Status s = node(operand_slot(n, i), false, &part, nullptr); failed(s)) return s;
      parts.push_back(std::move(part));
    }
    *out += canonical(n, parts);
    return 0;
  }

  // A call as name "(" arguments ")"; an operator as "(" operands ")" with
  // its symbol between the last two.
  static std::string canonical(const ExprNode* n, const std::vector<std::string>& parts) {
    // This text is the key under which a record is found again, so equal expressions must give
    // equal texts. X+Y gives (X+Y), a negated X gives (-X) and MEAN(X) stays MEAN(X). The
    // parentheses keep the nesting visible, so that (A+B)*C and A+(B*C) differ.
    std::string text;
    if (n->kind == exprkind::named_argument) return parts.size() == 2 ? parts[0] + "=" + parts[1] : std::string();
    if (n->kind == exprkind::fn_call || function_kind(n->kind)) {
      // The name as written is preferred; the engine's spelling is used only when the node carries
      // no name.
      text = (n->name_length > 0 ? node_name_text(n) : engine_name(n)) + "(";
      for (size_t i = 0; i < parts.size(); ++i) text += (i ? "," : "") + parts[i];
      return text + ")";
    }
    text = "(";
    for (size_t i = 0; i < parts.size(); ++i) {
      if (i + 1 == parts.size() && i > 0) text += symbol(n);
      else if (i > 0) text += ",";
      if (parts.size() == 1) text += symbol(n);
      text += parts[i];
    }
    return text + ")";
  }

  // Relies on the function kinds lying without a gap between fn_abs and fn_resolve; a new function
  // kind has to be placed inside that range.
  static bool function_kind(int16_t kind) { return kind >= exprkind::fn_abs && kind <= exprkind::fn_resolve; }
  static bool is_call(const ExprNode* n) { return n->kind == exprkind::fn_call || function_kind(n->kind); }

  // An engine function's name as its own source prints it.
  static std::string engine_name(const ExprNode* n) {
    std::string source;
    if (failed(expr_source(n, &source))) return "?";
    return source.substr(0, source.find('('));
  }

  // The operator as its source writes it. Distinct operators keep distinct
  // texts, so that two different sub-expressions never share one name.
  static std::string symbol(const ExprNode* n) {
    switch (n->kind) {
      case exprkind::op_add: return "+";
      // Subtraction and negation may share a sign, because the number of operands keeps them
      // apart: (A-B) against (-A).
      case exprkind::op_sub:
      case exprkind::op_neg: return "-";
      case exprkind::op_mul: return "*";
      case exprkind::op_div: return "/";
      case exprkind::op_eq: return "=";
      default: break;
    }
    // The engine's own spelling: print a copy with plain operands.
    std::string source;
    if (failed(expr_source(n, &source))) return "?";
    std::string word;
    for (char ch : source)
      if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != ' ' && ch != '_' && ch != '(' && ch != ')' &&
          ch != '.' && ch != '\'' && ch != '"')
        word += ch;
    return word.empty() ? "?" : word;
  }

  // Builds the record of one graph function call: code and order number first, then the arguments,
  // then the name through name_record. Records come from the pool and are not released one by one
  // when a later step fails.
  Status graph_function(ExprNode** slot, bool top, std::string* out, TermArgument* argument) {
    ExprNode* n = *slot;
    const std::string name = node_name_text(n);
    auto* info = static_cast<FuncInfo*>(pool_alloc(d_->pool, sizeof(FuncInfo)));
    if (!info) return st::out_of_memory;
    info->code = stg_graph_function(name, n->count);
    // The number is taken before the arguments are walked, which gives nested calls higher ones.
    // In BIN(MEAN(X)), BIN gets 0 and MEAN 1, so MEAN is computed first.
    info->level = counter_++;
    info->argument_count = n->count;
    info->label = top ? source_ : nullptr;
    if (n->count > 0) {
      info->arguments = static_cast<TermArgument*>(pool_alloc(d_->pool, sizeof(TermArgument) * n->count));
      if (!info->arguments) return st::out_of_memory;
    }
    std::vector<std::string> parts;
    for (int32_t i = 0; i < n->count; ++i) {
      std::string part;
      // The slot is passed on so that a nested call is replaced in this node by its generated
      // name; part then holds that name too.
      Status s = fill_argument(operand_slot(n, i), &info->arguments[i], &part);
      if (failed(s)) return s;
      parts.push_back(std::move(part));
    }
    // The text must be built before name_record runs, since that call gives up the node n points
    // to.
    return name_record(slot, canonical(n, parts), info, nullptr, out, argument);
  }

  // A plain argument goes straight to node. For a named one the parameter is kept in option_name
  // and the value is walked into the same TermArgument, so GROUP=G yields the option name GROUP
  // and the column G.
  Status fill_argument(ExprNode** slot, TermArgument* a, std::string* part) {
    ExprNode* n = *slot;
    if (n->kind != exprkind::named_argument) return node(slot, true, part, a);
    ExprNode* key = operand(n, 0);
    const std::string parameter = key ? node_name_text(key) : std::string();
    a->option_name = stg_handle(d_, parameter);
    if (!a->option_name) return st::out_of_memory;
    std::string value;
    Status s = node(operand_slot(n, 1), true, &value, a);
    if (failed(s)) return s;
    // A name given to a parameter that names no column is a plain name.
    if (a->kind == termkind::column && operand(n, 1)->kind == exprkind::name && !column_parameter(parameter))
      a->kind = termkind::name;
    *part = parameter + "=" + value;
    return 0;
  }

  // Compares without regard to case, unlike the function names, so group=G and GROUP=G are treated
  // alike.
  static bool column_parameter(std::string_view parameter) {
    for (std::string_view p : kColumnParameters)
      if (equal_upper(p, parameter)) return true;
    return false;
  }

  static ExprNode* operand(ExprNode* n, int32_t i) { return i < n->count ? *operand_slot(n, i) : nullptr; }

  // Makes one record for the whole compound. Its operands are walked with in_arguments false, so
  // inner operators become part of the text and get no record of their own, while graph function
  // calls still do. In MEAN(X)+Y*2 the sum gets number 0, MEAN(X) gets 1, and Y*2 is only text.
  Status expression(ExprNode** slot, bool top, std::string* out, TermArgument* argument) {
    auto* info = static_cast<ExprInfo*>(pool_alloc(d_->pool, sizeof(ExprInfo)));
    if (!info) return st::out_of_memory;
    // As for functions, the number is taken before the operands are walked, so that calls inside
    // are computed earlier.
    info->level = counter_++;
    info->source = top ? source_ : nullptr;
    ExprNode* n = *slot;
    std::vector<std::string> parts;
    for (int32_t i = 0; i < n->count; ++i) {
      std::string part;
      if (Status s = node(operand_slot(n, i), false, &part, nullptr); failed(s)) return s;
      parts.push_back(std::move(part));
    }
    return name_record(slot, canonical(n, parts), nullptr, info, out, argument);
  }

  // Names the record of a node by its canonical text; a text named before
  // keeps its record, which takes the larger order number.
  Status name_record(ExprNode** slot, const std::string& text, FuncInfo* f, ExprInfo* e, std::string* out,
                     TermArgument* argument) {
    // Exactly one of f and e is given, and the other is null; the tests on f below choose the list
    // by this.
    const int32_t level = f ? f->level : e->level;
    StringHandle name = find_name(text);
    if (name) {
      // The new record is dropped in favour of the old one. Records nested in the repeat were
      // raised while its operands were walked, so they stay above this one. In MEAN(X)+MEAN(X) the
      // single MEAN record rises from 1 to 2.
      raise_level(name, level);
    } else {
      Status s = new_name(text, &name);
      if (failed(s)) return s;
      if (f) f->result_name = name;
      if (e) {
        e->result_name = name;
        // The tree has to be taken before replace gives up the node in the slot. By now its
        // operands are already rewritten, so it refers to nested graph functions by their
        // generated names.
        if ((s = xowrcpyt(d_->pool, *slot, &e->tree)); failed(s)) return s;
      }
      if ((s = send(f ? d_->func_infos : d_->expr_infos, sel::add, item_ptr(attr::positional, f ? static_cast<void*>(f) : e)));
          failed(s))
        return s;
    }
    const std::string generated = stg_text(d_, name);
    *out += generated;
    // To the enclosing function a computed result looks like any other column, known by its
    // generated name.
    if (argument) {
      argument->kind = termkind::column;
      argument->value.text = name;
    }
    return replace(slot, generated);
  }

  // Looks up the canonical text, not the generated name. Null means that the text has not been
  // named yet.
  StringHandle find_name(const std::string& text) {
    AttributeItem probe[2] = {item_text(attr::positional, text), item_of(attr::positional, ty::handle)};
    if (failed(send(d_->expr_names, sel::get, std::span(probe)))) return nullptr;
    return static_cast<StringHandle>(probe[1].v.ptr);
  }

  Status new_name(const std::string& text, StringHandle* name) {
    *name = stg_handle(d_, text);
    if (!*name) return st::out_of_memory;
    // yoluniq gets the address of the handle and may put another name there, so the handle is read
    // again only afterwards.
    Status s = yolv::yoluniq(d_->string_manager, d_->pool, &d_->unique_state, name,
                             limit_ < 0 ? 0 : limit_, kUniqueNameMode, uniqueness::make_unique);
    if (failed(s)) return s;
    AttributeItem value = item_of(attr::positional, ty::handle);
    value.v.ptr = *name;
    // The entry is keyed by the canonical text and holds the final name, so the next equal
    // expression is found however much the name was changed.
    AttributeItem add[2] = {item_text(attr::positional, text), value};
    return send(d_->expr_names, sel::add, std::span(add));
  }

  // Both lists are searched because a name does not tell whether it belongs to a function or an
  // expression. Records are matched by handle, not by text, which works because find_name answers
  // the same handle that the record keeps as result_name.
  void raise_level(StringHandle name, int32_t level) {
    for (Object* list : {d_->func_infos, d_->expr_infos}) {
      const int32_t n = stg_count(list);
      for (int32_t i = 1; i <= n; ++i) {
        void* record = stg_list_at(list, i, ty::pointer).v.ptr;
        if (!record) continue;
        if (list == d_->func_infos) {
          auto* f = static_cast<FuncInfo*>(record);
          if (f->result_name == name) f->level = std::max(f->level, level);
        } else {
          auto* e = static_cast<ExprInfo*>(record);
          if (e->result_name == name) e->level = std::max(e->level, level);
        }
      }
    }
  }

  // The node becomes a name node holding the generated name.
  Status replace(ExprNode** slot, const std::string& name) {
    // The new node is made before the old one is released, so after a failure the slot still holds
    // a whole tree that the caller can free.
    ExprNode* named = nullptr;
    Status s = xowrpars(d_->pool, name.data(), size32(name.size()), &named);
    if (failed(s)) return s;
    xowrfret(*slot);
    *slot = named;
    return 0;
  }

  StatGraphData* d_;
  Object* dynamic_set_;
  int32_t limit_;
  StringHandle source_;
  // -1 until the walk begins, then the next free order number. One Walk serves one expression; a
  // second one would not be seen as a new top.
  int32_t counter_ = -1;
};

// An attribute that is missing or cannot be read counts as 0, so the first expression of a graph
// needs no preparation.
Status top_level(Object* self, int32_t* value) {
  AttributeItem item = item_of(attr::graph_top_level, ty::i32);
  Status s = send(self, sel::get_attrs, item);
  *value = !failed(s) && item.status == 0 ? item_int(item) : 0;
  return 0;
}

// Token kinds that stand for a value. Two of them in a row have no operator between them, which
// stg_collect_expression refuses.
bool operand_class(TokenKind kind) {
  return kind == TokenKind::word || kind == TokenKind::number || kind == TokenKind::string;
}
}  // namespace

// Answers the code, or 0 when the call is no graph function. The number of arguments matters for
// the codes in kDualUse: MAX(X) gives 14, MAX(X,Y) gives 0 and is then handled as an ordinary row
// function.
int32_t stg_graph_function(std::string_view name, int32_t arguments) {
  for (const GraphFunction& f : kStatGrafInfo) {
    if (name != f.name) continue;
    if (arguments > 1 && std::find(std::begin(kDualUse), std::end(kDualUse), f.code) != std::end(kDualUse)) return 0;
    return f.code;
  }
  return 0;
}

std::span<const AutoSuffix> stg_autogen_suffixes() { return kSuffixes; }

int32_t stg_is_dynamic(Object* dynamic_set, std::string_view name, int32_t* cls) {
  std::string key(name);
  // The key is looked up in upper case, so names match whatever their case, provided the
  // dictionaries hold upper-case keys.
  for (char& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  Object* dictionary = dynamic_set;
  for (int32_t depth = 0; dictionary && depth < kMaxDictionaryDepth; ++depth) {
    AttributeItem probe[2] = {item_text(attr::positional, key), item_of(attr::positional, ty::object)};
    if (!failed(send(dictionary, sel::get, std::span(probe)))) {
      // The class of the name is carried in the id of the returned item. The first dictionary that
      // has the name decides, even when its class is not a dynamic one; those further along are
      // then not asked. cls is written only when the name was found.
      const int32_t found = probe[1].id;
      if (cls) *cls = found;
      return std::find(std::begin(kDynamicClasses), std::end(kDynamicClasses), found) != std::end(kDynamicClasses);
    }
    // When the name is absent, the search goes on in the dictionary stored under published_key;
    // without such a link the name is not dynamic.
    AttributeItem link[2] = {item_text(attr::positional, prse::published_key), item_of(attr::positional, ty::object)};
    if (failed(send(dictionary, sel::get, std::span(link))) || link[1].type != ty::object) break;
    dictionary = link[1].v.obj;
  }
  return 0;
}

// Parses the text, walks the tree and leaves in out the text the option is to use. A single name
// or number comes back as itself; a computed expression comes back as a generated column name.
Status stg_parse_expression(StatGraphData* d, Object* self, int32_t limit, std::string_view text, std::string* out) {
  out->clear();
  StringHandle source = stg_handle(d, text);
  if (!source) return st::out_of_memory;
  ExprNode* tree = nullptr;
  Status s = xowrparc(d->pool, text.data(), size32(text.size()), &tree);
  // A parse that succeeds without a tree is answered as a success with out empty.
  if (failed(s) || !tree) return s;
  int32_t highest = 0;
  top_level(self, &highest);
  Walk walk(d, static_cast<Object*>(d->dynamic_set), limit, source);
  // The root is passed by address because the walk may replace it; the tree freed next is whatever
  // stands there afterwards, also when the walk failed.
  s = walk.node(&tree, false, out, nullptr);
  xowrfret(tree);
  if (failed(s)) return s;
  // The graph keeps the largest count of all its expressions: with 2 stored, a walk that ends at 3
  // raises it, and one that ends at 1 leaves it alone.
  if (walk.counter() > highest) s = send(self, sel::set_attrs, item_i32(attr::graph_top_level, walk.counter()));
  return s;
}

// Joins the raw texts of the tokens without blanks, from the current one to the end of the
// expression. With opened the caller has already taken the "(", so the text begins with it and the
// depth with 1. Without take the tokens are only looked at and stay for the next reader.
Status stg_collect_expression(const StgCall& c, int32_t flags, std::string* text, bool* single, Token* single_token) {
  Tokenizer* t = c.tokens();
  const bool opened = (flags & stgcollect::opened) != 0;
  int32_t depth = opened ? 1 : 0;
  *text = opened ? "(" : "";
  *single = false;
  int32_t taken = 0;
  bool last_operand = false;
  size_t ahead = 0;
  for (;;) {
    const Token* tok = xttkpk(t, static_cast<int32_t>(ahead));
    if (ahead == 0) tok = xttknx(t, 1);
    if (!tok || tok->kind == TokenKind::end) return stgst::expression_malformed;
    const bool operand = operand_class(tok->kind);
    // Two operands side by side, as in X Y, cannot be an expression; joined without a blank they
    // would read as one name.
    if (operand && last_operand) return stgst::expression_malformed;
    last_operand = operand;
    if (tok->is_special(";")) return stgst::expression_malformed;
    const std::string piece = stg_raw_text(c, *tok);
    // Tested before the piece is appended, with one character to spare, so the text stays below
    // four times kStgValueMost.
    if (text->size() + piece.size() + 1 > static_cast<size_t>(kStgValueMost) * 4) return stgst::expression_too_long;
    *text += piece;
    if (taken == 0 && single_token) *single_token = *tok;
    ++taken;
    ++ahead;
    if (tok->kind == TokenKind::special) {
      if (tok->text == "(") ++depth;
      else if (tok->text == ")" && --depth == 0) break;
      else if (depth == 0 && tok->text.size() == 1) break;
    }
  }
  // The closing parenthesis counts as a token, so (X) takes two, X and ")". An empty pair takes
  // one and is not single.
  if (opened && taken == 2) *single = true;
  if (flags & stgcollect::take)
    for (size_t i = 0; i < ahead; ++i) xttknx(t, 0);
  return 0;
}

// The two bits of record are independent. The unresolved list keeps the class a name was first
// entered with; the data terms count how often a name is used.
Status stg_add_unresolved(StatGraphData* d, StringHandle name, int32_t cls, int32_t record) {
  AttributeItem key = item_of(attr::positional, ty::handle);
  key.v.ptr = name;
  if (record & stgrecord::unresolved) {
    AttributeItem probe[2] = {key, item_of(attr::positional, ty::i32)};
    if (failed(send(d->unresolved_terms, sel::get, std::span(probe)))) {
      AttributeItem add[2] = {key, item_i32(attr::positional, cls)};
      if (Status s = send(d->unresolved_terms, sel::add, std::span(add)); failed(s)) return s;
    }
  }
  if (!(record & stgrecord::data_term)) return 0;
  AttributeItem probe[2] = {key, item_of(attr::positional, ty::pointer)};
  if (!failed(send(d->data_terms, sel::get, std::span(probe))) && probe[1].v.ptr) {
    // A known term only gains a use; its kind stays as first recorded.
    ++static_cast<DataTerm*>(probe[1].v.ptr)->uses;
    return 0;
  }
  auto* term = static_cast<DataTerm*>(pool_alloc(d->pool, sizeof(DataTerm)));
  if (!term) return st::out_of_memory;
  term->kind = cls;
  term->registered = 1;
  term->uses = 1;
  AttributeItem add[2] = {key, item_ptr(attr::positional, term)};
  return send(d->data_terms, sel::add, std::span(add));
}

// Takes back one use counted by stg_add_unresolved. A term entered twice survives the first call
// and is removed by the second.
Status stg_process_usage(StatGraphData* d, std::string_view name) {
  StringHandle h = stg_handle(d, name);
  if (!h) return st::out_of_memory;
  AttributeItem key = item_of(attr::positional, ty::handle);
  key.v.ptr = h;
  AttributeItem probe[2] = {key, item_of(attr::positional, ty::pointer)};
  if (failed(send(d->data_terms, sel::get, std::span(probe))) || !probe[1].v.ptr) return 0;  // not a term: fine
  auto* term = static_cast<DataTerm*>(probe[1].v.ptr);
  if (--term->uses > 0) return 0;
  // Only the entry goes; the DataTerm itself lies in the pool and lives as long as the pool does.
  return send(d->data_terms, sel::remove, key);
}

// Stores a name in an attribute and records it. A name given as a column is first looked up in the
// dynamic variables and changes to that class when found there. An attribute of 0 means that
// nothing is stored and the name is only recorded.
Status stg_check_set_dynamic(const StgCall& c, StringHandle name, NameUse use) {
  StatGraphData* d = c.d;
  Object* target = stg_target(c);
  const std::string text = stg_text(d, name);
  int32_t type = use.type;
  auto store = [&](AttributeItem item) -> Status {
    // While collecting, the item goes to collect_target instead of the element; without such a
    // target it is dropped and that counts as success.
    if (use.collect) return d->collect_target ? send(d->collect_target, sel::add, item) : 0;
    return send(target, use.append ? sel::set_boolean : sel::set_attrs, item);
  };
  AttributeItem handle = item_of(static_cast<int16_t>(use.attribute), ty::handle);
  handle.v.ptr = name;
  Status s = 0;
  if (type == kColumnClass) {
    int32_t cls = 0;
    if (stg_is_dynamic(c.dictionary, text, &cls)) {
      type = kDynamicClass;
      if (use.attribute != 0) {
        // A dynamic variable is stored as a list of one item, whose id is the class found in the
        // dictionary, so that it can be told from a plain column name.
        AttributeItem nested = item_of(static_cast<int16_t>(cls), ty::handle);
        nested.v.ptr = name;
        if (use.collect) {
          s = store(handle);
        } else {
          // The list item refers to this copy after the function has returned, so it comes from
          // the pool and not from the stack.
          auto* kept = static_cast<AttributeItem*>(pool_alloc(d->pool, sizeof(AttributeItem)));
          if (!kept) return st::out_of_memory;
          *kept = nested;
          s = store(item_list(static_cast<int16_t>(use.attribute), kept, 1));
        }
      }
    } else if (use.attribute != 0) {
      s = store(handle);
    }
  } else if (use.attribute != 0) {
    s = store(handle);
    // Types below 2 are literal values such as numbers and texts: they are stored but have no name
    // to resolve, so nothing is recorded.
    if (type < kDynamicClass) return s;
  } else if (type < kDynamicClass) {
    return 0;
  }
  if (failed(s)) return s;
  return stg_add_unresolved(d, name, type, use.record);
}

// Handles one data term of a statement. Kinds other than 3 take the current token as it stands;
// kind 3 collects a parenthesised expression, which is either a single operand or goes through
// stg_parse_expression.
Status stg_process_data_term(const StgCall& c, int32_t option_id, int32_t term_kind) {
  StatGraphData* d = c.d;
  constexpr int32_t kExpression = 3;
  if (term_kind != kExpression) {
    StringHandle h = stg_handle(d, stg_raw_text(c, c.token()));
    if (!h) return st::out_of_memory;
    Status s = stg_check_set_dynamic(c, h, {option_id, term_kind, false, false,
                                            stgrecord::unresolved | stgrecord::data_term});
    return failed(s) ? s : stg_save_handle(d, h);
  }
  std::string text;
  bool single = false;
  Token first;
  Status s = stg_collect_expression(c, stgcollect::opened | stgcollect::take, &text, &single, &first);
  if (failed(s)) return s;
  // Two characters are just the parentheses, so "()" is refused here as an empty term.
  if (text.size() <= 2) return stgst::empty_term;
  StringHandle unparsed = stg_handle(d, text);
  if (!unparsed) return st::out_of_memory;
  // A lone operand needs no record: a word is treated as a column or dynamic variable, a number
  // gets type 1 and a string type 0. A lone special character is malformed.
  if (single) {
    int32_t type = 0;
    std::string value = first.text;
    if (first.kind == TokenKind::word) type = kColumnClass;
    else if (first.kind == TokenKind::number) type = 1;
    else if (first.kind == TokenKind::string) value = stg_raw_text(c, first);
    else return stgst::expression_malformed;
    StringHandle h = stg_handle(d, value);
    if (!h) return st::out_of_memory;
    s = stg_check_set_dynamic(c, h, {option_id, type, false, false, stgrecord::unresolved | stgrecord::data_term});
    // The source record gets the text with its parentheses, "(X)", while the attribute holds the
    // bare X.
    return failed(s) ? s : stg_save_handle(d, unparsed);
  }
  std::string rewritten;
  if (failed(s = stg_parse_expression(d, c.self, -1, text, &rewritten))) return s;
  StringHandle h = stg_handle(d, rewritten);
  if (!h) return st::out_of_memory;
  // Only data_term is asked for: the walk has already entered the names inside the expression as
  // unresolved, and the generated name is a result rather than a name to look up.
  s = stg_check_set_dynamic(c, h, {option_id, kColumnClass, false, false, stgrecord::data_term});
  // The expression as written is saved, not the rewritten text, so the generated name does not
  // show in the record of the source.
  return failed(s) ? s : stg_save_handle(d, unparsed);
}
