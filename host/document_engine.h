// The document data engine as this host has it. A document's stored tables
// are data sets in a directory of their own, one per document path, under
// WORK (so they go at the end of the run). `xhlasn2` assigns a library name
// to such a directory when asked for the engine "QUVEDOC " (blank-padded); a
// blank engine takes the path as a directory. Writers of stored tables (the
// document destination, or a test standing in for it) assign their own
// library the same way.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/status.h"

inline constexpr char kDocumentEngine[] = "QUVEDOC ";
namespace libmode {
constexpr int32_t read_only = 0x8000;  // nothing may be written through the library
}

// The directory of a document path's stored tables, made on demand; empty
// (with a status) when WORK cannot hold it.
std::string host_document_directory(std::string_view path, Status* status = nullptr);
// Assigns library `name` (blank padding dropped) through `engine`.
// lib_st::bad_request for an engine this host does not know or an empty path.
Status xhlasn2(std::string_view name, std::string_view engine, std::string_view path, int32_t mode);
// Removes the assignment of library `name`.
Status xhldas2(std::string_view name);
