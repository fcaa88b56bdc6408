// Setting up and tearing down the page globals of a printer set-up: the
// document's output options checked against each other, the printer and the
// output file resolved from the options, the printer-path option and the
// registry, the device opened and the record published as named values of the
// task's context ("YOL_GENDOC_PAGES", "YOL_PSO_PAGENUMBER", "YOL_ANY_GLOBAL",
// "YOL_EASEL", "YOL_DEVICE_INFO").
//
// The registry values the set-up changes for the output ("Messages",
// "Compression Level") are put back by `term_global`, and by `init_global`
// itself on every failing path. The printer-path option names the set-up's
// target, ("printer" FILEREF) or ("printer" "path"), only while the device
// opens, and is put back as it was.
#pragma once
#include <cstdint>
#include <string_view>

#include "destinations/generic/include/gendoc/page_globals.h"

// What a document asks of a set-up (create_global collects it).
struct GlobalRequest {
  Object* anchor = nullptr;    // its attribute 284 is the string manager
  Object* document = nullptr;
  int32_t options = 0;         // pgopt bits
  int32_t resolution = 0;      // device units per inch wanted; 0: the device's
  int32_t relative_size = 100;
  std::string_view file;       // FILE= text
  std::string_view printer;    // PRINTER= text
  std::string_view second_text;
  std::string_view title;
  std::string_view identification;
  int32_t compression = kRegistryUnset;
  int32_t further = 0;
  int32_t bookmark_list = -2;  // below -1: not given
  int32_t explicit_mask = 0;   // option bits given explicitly
  int32_t trusted = 0;         // the document may write raw device text
};

// Finds (reuse) or makes the record; null on failure or with pgopt::check_only
// (status receives 0 or the failure; host_printing 1 when the host prints).
PageGlobals* init_global(const GlobalRequest& request, Status* status, int32_t* host_printing);
// Drops one use; the last tears the record down and writes back what it changed.
// It closes the file before it reports the pages written: a file that could not
// be written whole is logged with its name (no pages, no "finished" notice) and
// its close status answered (gdev::write_failed).
Status term_global(PageGlobals* g);

// Reads (write 0) or writes (write 1, as an int32 value) a registry value under
// the key `format` with "%*s" filled by `name`. On failure logs 341 (value
// name, name) or 340 (value name, identification), sets length 0 and answers
// 0x8012213F.
Status get_registry(PageGlobals* g, const char* format, std::string_view name, std::string_view value_name,
                    char* buffer, int32_t* length, int32_t write);

// The record of a set-up of this identification in the context's chain, or null.
PageGlobals* find_global(std::string_view identification);
