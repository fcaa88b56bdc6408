// The class set-ups of quvpso. Each class derives by name from its generic
// (or root) parent; a class that adds nothing yet is sized as its parent.
#pragma once
#include <span>

#include "host/classes/classes.h"
#include "host/classes/methods.h"

Status psooda(ClassRequest* request);    // PRINTER.ODA
Status psodoc(ClassRequest* request);    // PRINTER.DOCUMENT
Status psotbl(ClassRequest* request);    // PRINTER.TABLE
Status psotrow(ClassRequest* request);   // PRINTER.ROW (requested as "trow")
Status psotcell(ClassRequest* request);  // PRINTER.TCELL
Status psoenv(ClassRequest* request);    // PRINTER.ENVIRONMENT
Status psoemgr(ClassRequest* request);   // PRINTER.ENV_MGR
Status psofont(ClassRequest* request);   // PRINTER.FONT
Status psoclr(ClassRequest* request);    // PRINTER.COLOR
Status psotblv(ClassRequest* request);   // PRINTER.TABLE_VIEW
Status psotrev(ClassRequest* request);   // PRINTER.TREE_VIEW
Status psobchv(ClassRequest* request);   // PRINTER.BATCH_VIEW
Status psobyv(ClassRequest* request);    // PRINTER.BY_VIEW
Status psonulv(ClassRequest* request);   // PRINTER.NULL_VIEW
Status psorptv(ClassRequest* request);   // PRINTER.REPORT_VIEW
Status psobitv(ClassRequest* request);   // PRINTER.BITABLE_VIEW
Status psobiev(ClassRequest* request);   // PRINTER.BIELEM_VIEW
Status psorepv(ClassRequest* request);   // PRINTER.REP_VIEW
Status psofrev(ClassRequest* request);   // PRINTER.FREQ_VIEW
Status psoprtv(ClassRequest* request);   // PRINTER.PRINT_VIEW
Status psogsgv(ClassRequest* request);   // PRINTER.GRSEG_VIEW

// A class PRINTER.<name> over <parent_package>.<parent_name> adding nothing
// yet, sized as its parent; `flags` as the class description takes them.
Status printer_thin_class(ClassRequest* request, const char* name, const char* parent_package,
                          const char* parent_name, int64_t flags = 0);

// A class PRINTER.<name> over GENDOC.<parent_name> with a level of its own of
// `level_size` bytes after its parent's data; `offset` receives where that
// level begins in an instance's data (aligned for any member).
Status printer_level_class(ClassRequest* request, const char* name, const char* parent_name, size_t level_size,
                           std::span<const Method> methods, std::span<const AttributeDeclaration> attributes,
                           int32_t* offset);
