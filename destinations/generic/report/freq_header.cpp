// freq_header_rows (destinations/generic/include/report/freq_header.h).
#include "destinations/generic/include/report/freq_header.h"

#include <span>
#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"

namespace {
constexpr int32_t kTexts = 159;  // the frequency tables' message table
namespace msg = freqmsg;
constexpr size_t kTitleRoom = 511;  // a title is cut to what its buffer holds

// A text of blanks alone must return early, since substr throws when its start lies past the end.
std::string trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

// Sends the table start and its head rows as a sequence of events to the document. The steps do
// not test for errors themselves: status_ keeps the first failure, event() sends nothing after it,
// and run() returns it. The header is held by reference and must outlive the writer.
class FreqWriter {
 public:
  FreqWriter(const FreqHeader& h, const CrosstabRecord& x) : h_(h), x_(x) {}

  Status run() {
    // Two columns are added to the column values, one for the row variable and one for the total:
    // 3 values give a width of 5.
    const int32_t across = x_.column_values + 2;
    event(sel::table_start, {item_obj(attr::style, h_.style), item_i32(attr::page_setting_2, across)});
    event(sel::head_start, {});
    if (x_.title) title_rows(across);
    const bool empty_header = x_.definition && (x_.definition->options & crosstabopt::empty_header);
    // The variable and value rows appear when the total is not zero, when the record asks for a
    // header, or when a nonzero second count meets the empty_header option. Otherwise one message
    // cell spans the whole table.
    if (h_.total != 0 || x_.header || (x_.second_count != 0 && empty_header)) {
      variable_row();
      values_row();
      event(sel::head_end, {});
    } else {
      event(sel::row_start, {});
      cell(sel::format_cell, {item_text(attr::cell_text, freq_message(msg::no_observations) + " = 0"), style(), justify("C"),
                              item_i32(attr::blank_mode, 1), item_i32(attr::cell_col_span, across)});
      event(sel::row_end, {});
    }
    return status_;
  }

 private:
  // Null stands for an index out of range or a record without variables, so callers test the
  // result. name() turns it into an empty text.
  const CrosstabVariable* variable(int32_t index) const {
    return x_.variables && index >= 0 && index < x_.variable_count ? &x_.variables[index] : nullptr;
  }
  std::string_view name(int32_t index) const {
    const CrosstabVariable* v = variable(index);
    return v ? v->name.view() : std::string_view();
  }
  // The heading style is optional, and the table's own style stands in when it is null.
  AttributeItem style() const { return item_obj(attr::style, h_.heading ? h_.heading : h_.style); }
  static AttributeItem justify(std::string_view letter) { return item_text(attr::horizontal_justify, letter); }

  void event(int32_t selector, std::vector<AttributeItem> items) {
    // Once a send has failed the rest of the sequence is dropped, so the first error is not
    // overwritten by a later one.
    if (failed(status_)) return;
    status_ = items.empty() ? send(h_.document, selector) : send(h_.document, selector, std::span(items));
  }
  void cell(int32_t selector, std::vector<AttributeItem> items) { event(selector, std::move(items)); }

  std::string title_text() const {
    return freq_table_title(x_.dimensions, x_.table_number, name(x_.row_variable), name(x_.column_variable));
  }

  void title_rows(int32_t across) {
    event(sel::row_start, {});
    cell(sel::cell_start,
         {item_text(attr::cell_text, title_text()), style(), item_i32(attr::cell_col_span, across), justify("C")});
    event(sel::cell_end, {});
    event(sel::row_end, {});
    // Tables of up to two dimensions have no controlling variables, so the title row is all they
    // get.
    if (x_.dimensions <= 2) return;
    event(sel::row_start, {});
    // The cell stays open after its opening text so that the loop can add a string per controlling
    // variable, and cell_end closes it afterwards.
    cell(sel::cell_start, {item_text(attr::cell_text, freq_message(msg::controlling)), item_i32(attr::cell_col_span, across),
                          style(), item_i32(attr::blank_mode, 1), justify("C")});
    for (int32_t k = 0; k < x_.control_count && x_.controls; ++k) {
      const CrosstabVariable* v = variable(x_.controls[k]);
      // An index that names no variable is passed over, and the remaining controls are still
      // written.
      if (!v) continue;
      // -1 marks a control without a recorded value, which fails the range test below and shows as
      // " name=" with nothing after it. A value " F " of the variable sex shows as " sex=F".
      const int32_t at = x_.control_values ? x_.control_values[k] : -1;
      const std::string value = v->values && at >= 0 && at < v->value_count ? trimmed(v->values[at].view()) : "";
      cell(sel::put_string, {item_text(0, " " + std::string(v->name.view()) + "=" + value), style(),
                             item_i32(attr::blank_mode, 1), justify("C")});
    }
    event(sel::cell_end, {});
    event(sel::row_end, {});
  }

  void variable_row() {
    event(sel::row_start, {});
    const CrosstabVariable* row = variable(x_.row_variable);
    const std::string_view row_label = row ? row->label.view() : std::string_view();
    std::vector<AttributeItem> head = {item_text(attr::cell_text, name(x_.row_variable)), justify("C"), style(),
                                       item_text(attr::vertical_alias, "B")};
    // Without a label the name fits in one complete cell event. With a label the cell is opened,
    // takes "(", the label and ")" as separate strings, and is then closed.
    if (row_label.empty()) {
      cell(sel::format_cell, head);
    } else {
      cell(sel::cell_start, head);
      for (std::string_view piece : {std::string_view("("), row_label, std::string_view(")")})
        cell(sel::put_string, {item_text(0, piece)});
      event(sel::cell_end, {});
    }
    const CrosstabVariable* column = variable(x_.column_variable);
    std::string heading(name(x_.column_variable));
    // The column variable's label is joined to its name in a single text, such as "sex(Gender)",
    // so one cell event is enough here.
    if (column && !column->label.view().empty()) heading += "(" + std::string(column->label.view()) + ")";
    cell(sel::format_cell, {item_text(attr::cell_text, heading), justify("C"), style(),
                            item_i32(attr::cell_col_span, x_.column_span), item_text(attr::vertical_alias, "B")});
    // The total heading spans two rows and so also fills the last column of the value row, which
    // sends no cell for it.
    cell(sel::format_cell, {item_text(attr::cell_text, freq_message(msg::total)), style(), justify("R"),
                            item_text(attr::vertical_alias, "B"), item_i32(attr::cell_row_span, 2)});
    event(sel::row_end, {});
  }

  // Writes the header's label in the first column and then one cell per column value. If the
  // column variable or its values are absent, only the label cell is sent.
  void values_row() {
    event(sel::row_start, {});
    cell(sel::format_cell, {item_text(attr::cell_text, h_.label), item_i32(attr::control, 1),
                            item_text(attr::vertical_alias, "T"), justify("L"), item_i32(attr::blank_mode, 1), style()});
    const CrosstabVariable* column = variable(x_.column_variable);
    // in_order starts at the first stored value, otherwise the table shows a window of the list. A
    // start of 4 with 3 column values shows 4, 5 and 6, or only 4 and 5 when the variable has 6
    // values.
    const int32_t first = x_.in_order ? 0 : x_.first_column_value;
    for (int32_t k = first; column && column->values && k < column->value_count && k - first < x_.column_values; ++k)
      cell(sel::format_cell, {item_text(attr::cell_text, column->values[k].view()), style(), justify("R"),
                              item_text(attr::vertical_alias, "B")});
    event(sel::row_end, {});
  }

  const FreqHeader& h_;
  const CrosstabRecord x_;  // a copy: the parent may change its record while the rows go out
  Status status_ = 0;
};
}  // namespace

// Gives an empty string when the message cannot be read, without reporting an error, so callers
// carry on with an empty text.
std::string freq_message(int32_t number, const std::vector<std::string>& substitutions) {
  const char* text = nullptr;
  int32_t length = 0;
  if (failed(wkread(kTexts, number, &text, &length)) || !text) return {};
  return host_apply_substitutions(std::string_view(text, static_cast<size_t>(length)), substitutions);
}

std::string freq_table_title(int32_t dimensions, int32_t table_number, std::string_view row, std::string_view column) {
  std::string t;
  if (dimensions <= 2) {
    t = freq_message(msg::two_way_title, {std::string(row), std::string(column)});
  } else {
    const std::string number = std::to_string(table_number);
    // The longer title takes the table number's digit count as its first substitution, ahead of
    // the number: table 12 passes "2", "12", then the row and column names.
    t = freq_message(msg::title, {std::to_string(number.size()), number, std::string(row), std::string(column)});
  }
  // The limit applies after substitution and counts bytes, so long variable names can cost the
  // title its end.
  if (t.size() > kTitleRoom) t.resize(kTitleRoom);
  return t;
}

Status freq_header_rows(const FreqHeader& h, const CrosstabRecord& record) {
  // Tested before the writer exists, so a header without a document sends no events at all.
  if (!h.document) return st::bad_item;
  return FreqWriter(h, record).run();
}
