// The directory a document destination stores under when its statement names
// one (DIR=): the levels of the path object the statement hands over, looked
// for in the document and made where missing, its label set.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/classes/classes.h"
#include "yol/include/output_paths.h"

// The levels of a path object from its first level down, each as its name
// and, when it has one, "#" and its copy number. The path is released after
// (it is the adapter's once handed over).
std::vector<std::string> doc_take_directory(OutputPathNode* node);

// Opens the levels in the document from its root down: with an update
// access (bit 8) a level that is there is used, the first missing one and
// every one below it are made; with a write access every level is made anew.
// The label, when given, goes to the last level. With empty_first, a last
// level that was there is emptied (its entries deleted, itself kept). *path
// gets the directory's path text from the root, with the copy numbers of the
// levels made.
Status doc_enter_directory(Object* document, const std::vector<std::string>& levels, int32_t access,
                           std::string_view label, bool empty_first, std::string* path);

// The number of entries a directory of the document holds (links, notes,
// outputs and directories; not the items the store keeps for itself).
Status doc_directory_entries(Object* document, const std::string& path, int32_t* count);
