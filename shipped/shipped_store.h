// The store of shipped templates and styles, compiled whole from their
// template source: DIRECTORY/tmplmst.yis, the member TMPLMST of the library
// QUVHELP when YOL_HELP names DIRECTORY. The statements are compiled into a
// fresh store beside the old one, which the new one replaces only when every
// statement went through cleanly: a failed run leaves the previous store, and
// a reader never sees half a store.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace shipped {

// The file name of the store in its directory.
inline constexpr char kStoreFile[] = "tmplmst.yis";

// The source files of a folder (*.tpl), in the order of their names.
std::vector<std::filesystem::path> source_files(const std::filesystem::path& folder);

// Starts a session as the yol command does, with a template path of the fresh
// store alone, runs every statement of the files through the template
// procedure and ends the session; "" or what went wrong, naming the file, the
// line and the column. A message above a note fails the run.
std::string write_store(const std::vector<std::filesystem::path>& sources, const std::filesystem::path& directory);

}  // namespace shipped
