// A key added to the catalog of a finished PDF file, written as an
// incremental update at the file's end (a new version of the catalog object,
// a cross-reference section naming it and a trailer pointing back at the
// previous one). The PDF library the file device draws with has no call for
// the catalog's keys beyond its own (the page mode among them).
#pragma once
#include <string>
#include <string_view>

// Adds `/key value` to the catalog of the PDF file at `path` (a key the
// catalog already has is left as it is). False when the file is not a PDF
// with a plain cross-reference table, or cannot be read or written.
//
//   pdf_add_catalog_key("out.pdf", "PageMode", "/UseOutlines");
bool pdf_add_catalog_key(const std::string& path, std::string_view key, std::string_view value);
