// PRINTER.DOCUMENT: the paginated document of the printer destination. Its
// instance data (PsoDocData) is in pages/doc_data.h, below the page engine.
//
// Files: document.cpp (the class and its method table, new), document_renew.cpp
// (renew and the numbered file names), document_delete.cpp (delete, the file
// name accessor, head_start), target_device.cpp (the graphics target name).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "destinations/generic/include/gendoc/event_method.h"
#include "destinations/printer/pages/doc_data.h"
#include "host/classes/methods.h"

// The name of the next numbered file: the number before the extension raised
// by one, keeping the old number's width (zero padded); 1 after a name without
// one. Empty when the name cannot be split.
std::string pso_next_file_name(std::string_view name);

// The graphics target-device name of a colour mode ("quvPrtC " and the like).
std::string_view pso_target_name(int32_t colour_mode);
// Writes the target-device name into the task's graphics control block as
// `new` and `renew` do; `release` undoes it as `delete` does.
void pso_claim_target(PsoDocData* d);
void pso_release_target(PsoDocData* d);

// The name of a temporary image fileref: "PS#I" and four digits; empty past
// 9999, where the name would no longer be unique in eight characters.
std::string pso_image_fileref(int64_t number);

YOL_METHOD(psodoc_renew);
YOL_METHOD(psodoc_delete);
YOL_METHOD(psodoc_get_filename);
YOL_METHOD(psodoc_toc);
YOL_METHOD(psodoc_doc_end);
// In pdfmark output: the viewer settings when there are contents, and the
// document information.
Status pso_end_marks(Object* doc);
YOL_METHOD(psodoc_head_start);
