// Computations the compiler generates for box plots, ellipses, histograms,
// density curves and the diagonal of a scatter-plot matrix: the statement's
// options are written as one graph function call (BOX(Y, X=..., GROUP=...)),
// the call is parsed into its record, and the generated result columns
// (base name + suffix) become the element's options.
#include <algorithm>
#include <string>
#include <vector>

#include "destinations/statgraph/stgcomp.h"
#include "destinations/statgraph/stglist.h"
#include "host/core/log.h"
#include "host/classes/methods.h"

namespace {
// The two limits are tested at different moments: this one on the whole call once build_text has
// closed it, so 1023 characters is the longest text it passes, and again as the capacity for
// quoting.
constexpr size_t kMostGenerated = 1024;
// Tested on each value before it is added to the call; 255 characters is the longest that passes.
constexpr size_t kMostValue = 256;

// Describes one graph function call. The order of tags is the order of the arguments. The views
// and head are not copied, so they must outlive the request; the instances below are function
// statics built from string literals.
struct Request {
  const char* head;
  std::vector<int16_t> tags;  // negative: a switch, written only when on
  // Counts entries of tags, not values written: the first ones go in as bare values, the rest as
  // WORD=value.
  size_t positional;
  // Option words whose values must be in quotes before the call is parsed.
  std::vector<std::string_view> literals;
  // One result column per entry; each must be in the table that stg_autogen_suffixes returns.
  std::vector<std::string_view> suffixes;
};

// Callers pass __LINE__, so the logged number tells which check failed even though every check
// returns the same status.
Status inconsistent(int32_t line) {
  wrmksub({"stggrpg", std::to_string(line)});
  return stgst::inconsistent;
}

// An option of the element as text; empty when it is not set.
std::string option_text(const StgCall& c, Object* element, int16_t tag) {
  // A switch reads as "1" or "0". A failed read and an unset flag both give empty text, so the
  // caller cannot tell them apart.
  if (tag < 0) {
    AttributeItem flag = item_of(static_cast<int16_t>(-tag), ty::flag);
    if (failed(send(element, sel::get_attrs, flag)) || flag.status != 0) return {};
    return flag.p.flag != 0 ? "1" : "0";
  }
  AttributeItem item = item_of(tag, 0);
  if (failed(send(element, sel::get_attrs, item)) || item.status != 0) return {};
  // The type found in the item after the read picks the conversion; a type without a case here
  // reads as not set.
  switch (item.type) {
    case ty::handle: return stg_text(c.d, static_cast<StringHandle>(item.v.ptr));
    case ty::text: return std::string(item.text_view());
    case ty::i32: return std::to_string(item.v.i32);
    // Only the first entry of a list is used, and it is taken as a string handle.
    case ty::list:
      return item.v.counted.len > 0 && item.p.items ? stg_text(c.d, static_cast<StringHandle>(item.p.items[0].v.ptr))
                                                    : std::string();
    default: return {};
  }
}

// With Y set to HEIGHT and X to AGE, the box call grows from "BOX(" to "BOX(HEIGHT," and
// "BOX(HEIGHT,X=AGE,"; the last comma then gives way to the closing parenthesis.
Status build_text(const StgCall& c, const Request& r, std::string* text) {
  *text = r.head;
  for (size_t i = 0; i < r.tags.size(); ++i) {
    const int16_t tag = r.tags[i];
    const std::string value = option_text(c, c.d->current, tag);
    // The test for "0" is limited to switches, so an ordinary option with the value 0 is still
    // written.
    if (value.empty() || (tag < 0 && value[0] == '0')) continue;
    if (value.size() >= kMostValue) return inconsistent(__LINE__);
    if (Status s = stg_process_usage(c.d, value); failed(s)) return s;
    if (i >= r.positional) *text += std::string(stg_option_word(tag < 0 ? -tag : tag)) + "=";
    *text += value + ",";
  }
  // When no value was written the text still ends in "(", nothing is removed, and the result is an
  // empty argument list.
  if (text->back() == ',') text->pop_back();
  *text += ")";
  return text->size() >= kMostGenerated ? inconsistent(__LINE__) : 0;
}

// Parsing yields a base name, and each suffix makes one column name from it: base B1 with suffix
// "__X" gives "B1__X". The suffix also decides which attribute receives the column.
Status auto_generate(const StgCall& c, const std::string& text, std::span<const std::string_view> suffixes) {
  if (text.empty()) return inconsistent(__LINE__);
  std::string base;
  Status s = stg_parse_expression(c.d, c.self, kStgBaseNameLimit, text, &base);
  if (failed(s)) return s;
  // Without a base the columns would be named by their suffixes alone.
  if (base.empty()) return inconsistent(__LINE__);
  for (std::string_view suffix : suffixes) {
    const auto all = stg_autogen_suffixes();
    const auto found = std::find_if(all.begin(), all.end(), [&](const AutoSuffix& a) { return suffix == a.suffix; });
    if (found == all.end()) return inconsistent(__LINE__);
    StringHandle h = stg_handle(c.d, base + std::string(suffix));
    if (!h) return st::out_of_memory;
    // Columns are set one at a time; if a later one fails, those before it stay set.
    if (failed(s = stg_check_set_dynamic(c, h, {found->attribute, 5, false, false, stgrecord::data_term}))) return s;
  }
  return 0;
}

Status generate(const StgCall& c, const Request& r) {
  if (!c.d->current) return inconsistent(__LINE__);
  std::string text;
  Status s = build_text(c, r, &text);
  if (failed(s)) return s;
  // Quoting searches the finished text for WORD=, so it must follow build_text, and it must come
  // before the parser reads the values.
  for (std::string_view literal : r.literals)
    if (!stg_quote_option_literal(&text, kMostGenerated, literal)) return inconsistent(__LINE__);
  return auto_generate(c, text, r.suffixes);
}

// "%k" in a format replaced by a name.
std::string format_with(std::string_view format, std::string_view name) {
  std::string out(format);
  // Only the first mark is replaced, and a format without one comes back unchanged.
  const size_t at = out.find("%k");
  if (at != std::string::npos) out.replace(at, 2, name);
  return out;
}
}  // namespace

// Turns TYPE=ABC into TYPE="ABC" inside a call. False means there was no room or no end to the
// value; an option that is absent is a success.
bool stg_quote_option_literal(std::string* text, size_t capacity, std::string_view option) {
  // Room for both quotes is required even if the option turns out to be absent, so with a capacity
  // of 1024 the text may hold at most 1022 characters.
  if (capacity < text->size() + 2) return false;
  const size_t at = text->find(option);
  if (at == std::string::npos || at + option.size() >= text->size() || (*text)[at + option.size()] != '=') return true;
  const size_t start = at + option.size() + 1;
  // The value runs to the next comma or, for the last argument, to the closing parenthesis.
  size_t end = text->find(',', start);
  if (end == std::string::npos) end = text->find(')', start);
  if (end == std::string::npos) return false;
  // The closing quote goes in first; inserting the opening one first would shift end by one.
  text->insert(end, "\"");
  text->insert(start, "\"");
  return true;
}

// Y is the only bare argument. The two negated tags are switches and appear in the call only when
// on.
Status stg_generate_box(const StgCall& c) {
  static const Request r{"BOX(",
                         {attr::yvar, attr::xvar, attr::groupvar, attr::groupindex, attr::datalabelvar,
                          attr::percentile, attr::freq, static_cast<int16_t>(-attr::extreme),
                          static_cast<int16_t>(-attr::labelfar)},
                         1,
                         {},
                         {"__X", "__Y", "_ST", "_GP", "_IN", "_DL"}};
  return generate(c, r);
}

// Both variables are bare arguments here, and the value of TYPE is quoted if it was written.
Status stg_generate_ellipse(const StgCall& c) {
  static const Request r{"ELLIPSE(", {attr::xvar, attr::yvar, attr::stg_kind, attr::alpha}, 2, {"TYPE"},
                         {"_MJ", "_MN", "_SL", "_XO", "_YO"}};
  return generate(c, r);
}

Status stg_generate_bins(const StgCall& c) {
  static const Request r{"BIN(",
                         {attr::xvar, attr::plot_scale, attr::freq, attr::xvalues, attr::binstart, attr::binwidth,
                          attr::nbins, attr::boundary},
                         1,
                         {"SCALE", "XVALUES", "BOUNDARY"},
                         {"__X", "__Y"}};
  return generate(c, r);
}

// TYPE= of a density plot: the distribution as written, kept as attribute 3711.
Status stg_density_text(const StgCall& c) {
  std::string text;
  bool single = false;
  Status s = stg_collect_expression(c, stgcollect::take, &text, &single, nullptr);
  if (failed(s)) return s;
  if (text.empty()) return inconsistent(__LINE__);
  // Saved before the loop below changes the case, so "normal(mu=0)" is saved as typed while the
  // attribute gets "NORMAL(mu=0)".
  if (failed(s = stg_save_text(c.d, text))) return s;
  // The distribution is a word of the language, written in any case; the
  // graph function that computes it is named in upper case.
  for (size_t i = 0; i < text.size() && text[i] != '('; ++i)
    text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  if (!stg_quote_option_literal(&text, kMostGenerated, "WEIGHT")) return inconsistent(__LINE__);
  AttributeItem item = item_of(attr::density_type, ty::handle);
  item.v.ptr = stg_handle(c.d, text);
  return item.v.ptr ? send(stg_target(c), sel::set_attrs, item) : st::out_of_memory;
}

// Starts from the text stg_density_text stored rather than from a Request, because the function
// name itself is the user's choice; NORMAL is the default.
Status stg_generate_density(const StgCall& c) {
  if (!c.d->current) return inconsistent(__LINE__);
  std::string text = option_text(c, c.d->current, attr::density_type);
  if (text.empty()) text = "NORMAL()";
  const size_t open = text.find('(');
  if (open == std::string::npos) return inconsistent(__LINE__);
  // The analysis variable becomes the first argument: "NORMAL()" turns into "NORMAL(%k)", and
  // "KERNEL(C=1)" into "KERNEL(%k,C=1)".
  text.insert(open + 1, open + 1 < text.size() && text[open + 1] == ')' ? "%k" : "%k,");
  const std::string x = option_text(c, c.d->current, attr::xvar);
  if (Status s = stg_process_usage(c.d, x); failed(s)) return s;
  static constexpr std::string_view kSuffixes[] = {"__X", "__Y"};
  return auto_generate(c, format_with(text, x), kSuffixes);
}

// DIAGONAL=(...) of a scatter-plot matrix: the statistic each diagonal cell shows.
Status stg_diagonal(const StgCall& c) {
  StatGraphData* d = c.d;
  Status s = stg_save_text(d, stg_raw_text(c, c.token()));
  // With no current element, saving the text is all that is done, and that counts as success.
  if (failed(s) || !d->current) return s;
  std::string word = c.token().text;
  for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::string format;
  if (word == "HISTOGRAM") {
    format = "BIN(%k)";
    s = send(d->current, sel::set_attrs, item_i32(attr::histogram_switch, 1));
  } else if (word.rfind("NORMAL", 0) == 0) {
    format = "NORMAL(%k)";
    s = send(d->current, sel::set_attrs, item_i32(attr::normal_switch, 1));
  } else if (word != "NONE") {
    format = "KERNEL(%k)";
    s = send(d->current, sel::set_attrs, item_i32(attr::kernel_switch, 1));
  }
  // NONE leaves the format empty and ends here with no switch set and no column generated. Any
  // word other than HISTOGRAM, NONE or one starting with NORMAL has chosen the kernel curve.
  if (failed(s) || format.empty()) return s;
  Object* variables = stg_held_object(d->current, attr::matrix_vars);
  const int32_t n = stg_count(variables);
  static constexpr std::string_view kSuffixes[] = {"__X", "__Y"};
  // List positions start at 1. Each matrix variable gets its own call, so HISTOGRAM with variables
  // A and B generates BIN(A) and then BIN(B); the first failure stops the loop.
  for (int32_t i = 1; i <= n && !failed(s); ++i) {
    const AttributeItem name = stg_list_at(variables, i, ty::handle);
    s = auto_generate(c, format_with(format, stg_text(d, static_cast<StringHandle>(name.v.ptr))), kSuffixes);
  }
  return s;
}
