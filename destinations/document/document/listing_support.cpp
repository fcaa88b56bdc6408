/*
 * Serves the listings with a manager object, which open makes and starts on a page and the
 * destructor deletes, and with free functions that prepare text handles, messages and paths.
 */
#include "destinations/document/document/listing_support.h"

#include "destinations/document/document/doc_paths.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kMessageTable = 580;
constexpr int32_t kMostMessage = 256;
}  // namespace

ListingManager::~ListingManager() {
  // The task's manager counts this use; it goes with the last one.
  if (manager_) host_delete(manager_);
}

Status ListingManager::open() {
  // manager_ is set before the page begins, so the destructor also deletes it when that step
  // fails.
  Status s = host_new_inst("YOL", "Manager", &manager_, nullptr);
  if (failed(s)) return s;
  return manager_ ? send(manager_, sel::page) : st::bad_item;
}

AttributeItem listing_handle(const DocumentData* d, int16_t id, std::string_view text) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = yolv::yolstxt(d->string_manager, text.data(), size32(text.size()));
  return it;
}

std::string listing_message(int32_t number) {
  char text[kMostMessage];
  int32_t length = 0;
  // A message that cannot be read and one of no length both come back as an empty string.
  if (failed(xpmstr(kMessageTable, number, text, kMostMessage, &length)) || length <= 0) return {};
  return std::string(text, static_cast<size_t>(length));
}

std::string listing_path(const DocumentData* d, const OutputPathNode* path) {
  return std::string(document_name(d)) + path_text(path);
}
