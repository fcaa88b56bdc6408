/*
 * Writes the text labels of a crosstab's cube as label events, each started and finished by one
 * helper that also cuts its text to a fixed room. Both public functions put the title labels
 * first, and then a line at the bottom that differs for tables with and without values. They pass
 * over the status of the title step and answer with a status taken at the end.
 */
#include "destinations/markup/views/freq_labels.h"

#include <string>

#include "destinations/generic/include/report/freq_header.h"
#include "destinations/markup/tables/cell_raw.h"
#include "host/core/ids.h"
#include "yol/include/tagset_vocabulary.h"

namespace {
constexpr size_t kLabelRoom = 512;
constexpr CubeFormat kCountText{12, 99, 0};

std::string trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

// A blank is dropped when the text kept so far already ends in one, so "a   b" becomes "a b" while
// a single leading or trailing blank stays.
std::string squeezed(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ' || out.empty() || out.back() != ' ') out.push_back(c);
  return out;
}

Status label(CubeEvents& ev, std::string_view text, std::string_view position, bool strata = false) {
  std::string_view cut = text.substr(0, std::min(text.size(), kLabelRoom));
  if (strata)
    ev.start(tev::cube_label, {item_i32(attr::control, 0), item_text(attr::scalar_value, cut), item_text(attr::position, position)});
  else
    ev.start(tev::cube_label, {item_text(attr::scalar_value, cut), item_text(attr::position, position)});
  return ev.finish(tev::cube_label);
}

// "Controlling for" and each controlling variable's name and current level.
std::string strata_line(const CrosstabCube& x) {
  std::string line = freq_message(freqmsg::controlling);
  for (int32_t k = 0; k < x.strata_count && line.size() < kLabelRoom; ++k) {
    const CubeVariable& v = x.variables[x.strata[k]];
    // Level numbers count from one, hence the - 1, and the k-th controlling variable's number
    // stands at k + 1 in current_levels.
    const CubeLevelText& level = v.levels[x.current_levels[k + 1] - 1];
    line += " " + std::string(v.name_view()) + "=" + trimmed(level.view());
  }
  // The cut comes before the squeezing, so a line with runs of blanks can end up shorter than the
  // room.
  if (line.size() > kLabelRoom) line.resize(kLabelRoom);
  return squeezed(line);
}

Status title_labels(CubeEvents& ev, const CrosstabCube& x) {
  if (!x.print_labels) return ev.status();
  const std::string title = freq_table_title(x.variable_count, x.table_number, x.variables[x.row_variable].name_view(),
                                             x.variables[x.column_variable].name_view());
  label(ev, title, "top");
  if (x.variable_count > 2) label(ev, strata_line(x), "top", true);
  return ev.status();
}
}  // namespace

Status freq_cube_labels(CubeEvents& ev, const CrosstabCube& x) {
  title_labels(ev, x);
  if (x.frequency_missing != 0)
    label(ev, freq_message(freqmsg::frequency_missing, {cube_format_value(kCountText, x.frequency_missing)}), "bottom");
  return ev.status();
}

Status freq_cube_empty_labels(CubeEvents& ev, const CrosstabCube& x) {
  title_labels(ev, x);
  return label(ev, freq_message(freqmsg::no_observations) + " = 0", "bottom");
}
