// A table printed to a PDF file end to end: 100,000 rows of eight columns
// (two texts, an integer, four doubles and a date) put by a procedure into a
// data object bound to the table template "common.basic_table", through the
// output manager, the server and the printer destination (the table is placed
// while it is built, a chunk of rows at a time, its head on every page);
// beside a plain C++ program on cairo that draws the same texts in DejaVu Sans
// (the face the printer's fonts come to here), 36 rows a page under a head
// line. Each side is timed in CPU time; the counter `ratio` is the
// destination's time over the plain program's (goal: at most 3 in a release
// build). Not the same pages yet: the destination splits these eight columns
// into two panels on a portrait page, the plain program draws them side by
// side.
//
// Peak memory: the same run at 100,000 and at 1,000,000 rows, each in a
// process of its own (this program again, started with the environment
// variable YOL_PDF_BENCH_ROWS), reports its peak resident size; `peak_100k_kb`,
// `peak_1m_kb` and `peak_ratio` (goal: at most 1.5: drawn rows leave memory).
// With YOL_PDF_BENCH_KEEP set, the files stay in the temporary directory.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/table_bench_rows.h"

namespace pdf_table_bench {
using namespace table_bench_rows;

std::filesystem::path pdf_file() {
  return std::filesystem::temp_directory_path() / ("yol_pdf_bench_" + std::to_string(::getpid()) + ".pdf");
}

constexpr int kRowsAPage = 36;

// The plain program: a US letter page, half-inch margins, the rows' texts
// in 8 points, eight columns at fixed places, a head line on every page.
size_t plain_writer(const std::filesystem::path& path, int64_t rows) {
  constexpr double kWidth = 612, kHeight = 792, kMargin = 36, kSize = 8;
  constexpr double kColumns[] = {0, 50, 100, 150, 240, 330, 420, 510};
  constexpr const char* kHead[] = {"Name", "City", "Count", "Value1", "Value2", "Value3", "Value4", "Date"};
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kSize);
  const double pitch = (kHeight - 2 * kMargin) / (kRowsAPage + 2);
  auto batch = std::make_unique<Batch>();
  std::string text;
  int on_page = 0;
  double y = 0;
  for (int64_t first = 0; first < rows; first += kBatch) {
    batch->fill(first);
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(kBatch, rows - first));
    for (int32_t i = 0; i < n; ++i) {
      if (on_page == 0) {
        y = kMargin + pitch;
        for (int c = 0; c < 8; ++c) {
          cairo_move_to(cr, kMargin + kColumns[c], y);
          cairo_show_text(cr, kHead[c]);
        }
      }
      y += pitch;
      for (int c = 0; c < 8; ++c) {
        text.clear();
        if (c == 0 || c == 1) {
          std::string_view t(&(c == 0 ? batch->name : batch->city)[size_t(i) * kText], kText);
          while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
          text = t;
        } else if (c == 2) {
          text = std::to_string(batch->count[size_t(i)]);
        } else {
          append_number(text, c < 7 ? batch->values[size_t(i)][size_t(c - 3)] : batch->date[size_t(i)]);
        }
        cairo_move_to(cr, kMargin + kColumns[c], y);
        cairo_show_text(cr, text.c_str());
      }
      if (++on_page == kRowsAPage) {
        cairo_show_page(cr);
        on_page = 0;
      }
    }
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// The printer destination's run of `rows` rows into `file`: 0 when it ran
// cleanly.
int32_t run_rows(const std::filesystem::path& file, int64_t rows) {
  return run_program("PDFBENCH", "YOL PDF FILE=", "YOL PDF CLOSE;", file, rows);
}

// The two PDF files never share their bytes: the run is checked, not its bytes.
constexpr EndToEnd kBench = {"YOL_PDF_BENCH_ROWS", "YOL_PDF_BENCH_KEEP", pdf_file, run_rows, plain_writer, false};
[[maybe_unused]] const bool g_child = child_run(kBench);

void BM_PdfTableEndToEnd(benchmark::State& state) { measure(state, kBench); }
BENCHMARK(BM_PdfTableEndToEnd)->Iterations(2)->Unit(benchmark::kMillisecond);

// The same table with every page numbered "Page X of Y": the pages are
// recorded to a work file and drawn when the count is known, so every page is
// drawn twice (goal: `ratio` at most 4 against the plain program; the work
// file stays on disk and the replay streams, so `peak_ratio` at most 1.5).
std::filesystem::path page_of_file() {
  return std::filesystem::temp_directory_path() / ("yol_pdf_page_of_bench_" + std::to_string(::getpid()) + ".pdf");
}

int32_t run_rows_page_of(const std::filesystem::path& file, int64_t rows) {
  return run_program("PDFBENCH", "footnote 'Page (*ESC*){thispage} of (*ESC*){lastpage}';\nYOL PDF FILE=",
                     "YOL PDF CLOSE;", file, rows);
}

constexpr EndToEnd kPageOf = {"YOL_PDF_PAGE_OF_BENCH_ROWS", "YOL_PDF_BENCH_KEEP", page_of_file, run_rows_page_of,
                              plain_writer, false};
[[maybe_unused]] const bool g_page_of_child = child_run(kPageOf);

void BM_PdfTablePageOfPages(benchmark::State& state) { measure(state, kPageOf); }
BENCHMARK(BM_PdfTablePageOfPages)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace pdf_table_bench
