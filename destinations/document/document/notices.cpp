// The one hook document notices go to for now.
#include "destinations/document/document/notices.h"

namespace {
DocumentNoticeHook& hook() {
  static DocumentNoticeHook h = nullptr;
  return h;
}
}  // namespace

void set_document_notice_hook(DocumentNoticeHook h) { hook() = h; }

void document_notice(int32_t kind, std::string_view document, std::string_view path, const uint8_t* header) {
  if (DocumentNoticeHook h = hook()) h(kind, document, path, header);
}
