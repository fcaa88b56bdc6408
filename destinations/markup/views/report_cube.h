// One page of a report table as a cube: its dimensions, axes and values,
// read from the heading trees and the values the report view's parent keeps
// for the page. Every event goes through the view's own event_out.
//
// The row and column heading trees have one node per crossing below their
// root (crossings that share a node share it); each distinct crossing node
// is an axis, and each pair of a row axis and a column axis is one block of
// values.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "destinations/generic/include/report/heading_record.h"
#include "destinations/generic/include/report/heading_view_state.h"
#include "destinations/markup/views/cube_events.h"
#include "host/services/report_cell_view.h"

struct ReportCubePage {
  Object* view;                  // the markup report view: event_out and the parent's formatting
  const ReportCellViewState* cell;
  const HeadingViewState* heads;
  const CrossingTerm* slice;     // the page's statistic (none without a page dimension)
};

class ReportCube {
 public:
  ReportCube(CubeEvents& events, const ReportCubePage& page);

  Status dimensions();
  Status axes();
  Status values();

 private:
  struct ClassVariable {
    std::string name;
    const HeadingRecord* label;             // its first label heading
    std::map<int64_t, Object*> levels;      // level number -> first heading of that level
  };
  struct Measure {
    std::string name;
    std::string label;
  };
  struct Axis {
    Object* node;     // the crossing's node
    int32_t number;   // from 1, counting axes without headings too
  };

  void gather(Object* root, bool rows);
  void gather_node(Object* node, const HeadingRecord& r, bool rows);
  Status class_dimension(const ClassVariable& v);
  Status level_member(const ClassVariable& v, Object* node, const ReportLevelInfo& info, bool known);
  Status dummy_dimension();
  Status all_dimension(bool rows);
  Status list_dimension(std::string_view name, int32_t depth, const std::vector<Measure>& members, bool measures);
  Status axis(const Axis& a, bool rows);
  Status tuple(const std::vector<Object*>& path, bool rows);
  Status member(Object* node, const HeadingRecord& r, bool rows, int32_t* carried);
  Status value_block(size_t row_axis, size_t column_axis);
  Status value(int32_t row, int32_t column);

  std::string label(int64_t handle) const;
  std::string level_text(Object* node) const;
  std::string axis_name(bool rows, int32_t number) const;
  std::vector<Axis> axes_of(bool rows) const;
  int32_t axis_index(bool rows, int32_t crossing) const;
  const CrossingCell* cell_of(int32_t row, int32_t column) const;

  CubeEvents& ev_;
  ReportCubePage page_;
  const ReportCellViewState& c_;
  std::vector<ClassVariable> variables_;
  std::vector<const HeadingRecord*> all_[2];            // class variables without levels: column, row
  std::map<const CrossingTerm*, std::string> all_names_;
  std::vector<Measure> analysis_, measures_;
  std::vector<Axis> row_axes_, column_axes_;
};

// The format text and precision a cube writes for a value's format record:
// the host's text of the format without its trailing ".", with the decimals
// code mapped (below 0 "E", 80..90 and 98 "D", 99 "BEST").
struct CubeFormatText {
  std::string text;
  int32_t precision;
};
// Every value of the page lies inside its grid of data rows and columns and
// the values come in position order; otherwise a status with a logged message.
Status report_cube_check(const ReportCellViewState& cell);

Status report_cube_format(const FormatRecord& format, CubeFormatText* out);
