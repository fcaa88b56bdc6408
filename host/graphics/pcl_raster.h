// PCL 5 raster output: pages drawn elsewhere (the PCL device draws each page
// on a cairo image surface at its resolution) become black-and-white raster
// graphics in a PCL job. The job begins and ends with a printer reset; each
// page sets its paper size, orientation and resolution, places the raster at
// the page's top-left, sends its rows compressed (TIFF run lengths, mode 2;
// a blank row as a zero-length row) and ends with a form feed.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// A page in 32-bit pixels (cairo's RGB24: blue, green, red, unused, as one
// native word 0x00RRGGBB): a pixel is black when its grey is below half.
struct PclPage {
  const uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0, stride = 0;  // pixels, rows, bytes a row
  int32_t resolution = 300;                   // dots per inch
  double width_mm = 0, height_mm = 0;         // the paper
  std::string_view pass_through;              // the page's pass-through bytes, sent before the raster
};

// The reset that opens and closes a job.
std::string pcl_reset();
// The PCL page-size code of the paper (Letter 2, Legal 3, A4 26, A3 27,
// Executive 1; 2 for other sizes) and whether it is on its side.
int32_t pcl_paper_code(double width_mm, double height_mm, bool* landscape);
// A row of 1-bit pixels compressed as TIFF run lengths (PCL mode 2).
std::string pcl_pack_row(const uint8_t* row, int32_t bytes);
// The whole of one page: settings, raster and form feed.
std::string pcl_page(const PclPage& page);
