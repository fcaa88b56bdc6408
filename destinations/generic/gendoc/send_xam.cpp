// send_xam: tells the results window about the set-up's output file.
#include <string_view>

#include "destinations/generic/include/gendoc/page_globals.h"
#include "host/core/narrowing.h"
#include "host/services/results.h"
#include "yol/include/file_notice.h"

Status send_xam(PageGlobals* g, int32_t action) {
  if (!g) return 0;
  int32_t item = 0;
  if (g->kind == pgkind::postscript) item = filenotice::postscript;
  else if (g->kind == pgkind::pdf) item = filenotice::pdf | filenotice::binary;
  else if (g->kind == pgkind::pcl) item = filenotice::pcl | filenotice::binary;
  if (!item) return 0;  // other kinds are not announced
  const int32_t kind = (g->flags & pgopt::path) ? filenotice::by_path
                       : (g->flags & pgopt::fileref) ? filenotice::by_fileref
                                                     : 0;
  const std::string_view path(g->file_path.text ? g->file_path.text : "",
                              static_cast<size_t>(g->file_path.text ? g->file_path.length : 0));
  const auto block = file_notice_build(kind, path);
  // The header every listener reads: class 8, the kind (with the messenger's
  // flag for binary files), the action as the sub-kind.
  return xamsend(filenotice::message_class, item, action, block.data(), size32(block.size()));
}
