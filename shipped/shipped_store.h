// The store of shipped templates and styles, written whole: DIRECTORY/
// tmplmst.yis, the member TMPLMST of the library QUVHELP when YOL_HELP names
// DIRECTORY. The items are written into a fresh store beside the old one,
// which the new one replaces only when every item is in it: a failed run
// leaves the previous store, and a reader never sees half a store.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "shipped/shipped_source.h"

namespace shipped {

// The file name of the store in its directory.
inline constexpr char kStoreFile[] = "tmplmst.yis";

// Starts a session of its own (the main module found through the class
// catalog), writes the items and ends the session; "" or what went wrong,
// naming the item and its line. Anything the system logs while an item is
// built or written (a refused style value, say) fails the run.
std::string write_store(const std::vector<Item>& items, const std::filesystem::path& directory);

}  // namespace shipped
