// GENDOC.REPORT_VIEW: writes a report table (a cross-tabulation over page,
// row and column dimensions) page by page as document events. Its parent
// REPORT.CELL_VIEW (host/services/report_cell_view.h) walks the cells: the view
// merges each cell's headings into its row and column heading trees
// (`process_level` 1637) and writes the page when it is complete
// (`output_page` 1636): captions, the box cell, the column headings with
// their spans, the row headings and the data cells.
#pragma once
#include "host/classes/classes.h"

Status mrkrptv(ClassRequest* request);  // GENDOC.REPORT_VIEW
