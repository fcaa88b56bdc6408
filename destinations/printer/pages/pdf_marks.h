// The PDF mark writer: a mark record (host/graphics/pdfmark.h) becomes pdfmark text,
// written piece by piece as pass-through text of the document's device, or,
// when the device writes PDF itself, goes to the device whole.
//
// Strings and names come from users (titles, labels, file names): strings
// are written with "\", "(" and ")" escaped and other bytes outside printable
// ASCII as octal escapes; a name of anything but plain characters is written
// as such a string made a name ("(...) cvn"), since PostScript reads no
// escapes in names. No text can close a string early or reach the program
// that turns the marks into PDF.
#pragma once
#include <string>
#include <vector>

#include "host/graphics/pdfmark.h"
#include "host/core/status.h"

struct PageGlobals;

// The pieces of a mark, in order; a nesting deeper than ten lists answers
// 0x8012213F (logged once by the caller's document) and no pieces.
std::vector<std::string> pdfmark_pieces(const PageGlobals* g, const PdfmarkSpec& spec, Status* status);
// Writes a mark to the page globals' drawing device: the record itself when
// the option bits ask for it (the device writes PDF), else the pieces. The
// first failing device call is returned.
Status pdf_spcl(PageGlobals* g, const PdfmarkSpec& spec);

// A named destination at (x, y) of the page body (device units), the zoom
// left as the viewer has it: "[ /Dest /name /View [ /XYZ x y 0 ] /DEST pdfmark".
Status pdf_dest_mark(PageGlobals* g, std::string_view name, int32_t x, int32_t y);

// A string of the text, parentheses included; a name, as "/name" or "(text) cvn".
std::string pdf_string(std::string_view text);
std::string pdf_name(std::string_view text);
