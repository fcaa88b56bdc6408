// What the listings of stored scalars and by-groups share: an output manager
// of their own (so that a listing is broadcast like any other output), the
// texts they hand it, and the path of the listed entry as users read it.
#pragma once
#include <string>
#include <string_view>

#include "destinations/document/document/document_internal.h"
#include "host/classes/classes.h"
#include "yol/include/output_paths.h"

// A manager made through the class catalog and told a page begins; deleted
// (with what it made) when the listing ends.
class ListingManager {
 public:
  ListingManager() = default;
  ~ListingManager();
  ListingManager(const ListingManager&) = delete;
  ListingManager& operator=(const ListingManager&) = delete;
  Status open();
  Object* get() const { return manager_; }

 private:
  Object* manager_ = nullptr;
};

// A string handle of `text` in the document's string manager.
AttributeItem listing_handle(const DocumentData* d, int16_t id, std::string_view text);
// The text of message `number` of the document's message table.
std::string listing_message(int32_t number);
// The document's name, then the path in it: "LIB.MEMBER\dir\entry".
std::string listing_path(const DocumentData* d, const OutputPathNode* path);
