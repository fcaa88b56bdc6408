// Document notices (creation 1, deletion 2 ...) as the document object gives
// them. Until the results-window notices are built they go to one hook, which
// tests set to record them; without a hook they go nowhere.
#pragma once
#include <cstdint>
#include <string_view>

namespace docnotice {
constexpr int32_t created = 1;
constexpr int32_t deleted = 2;
}  // namespace docnotice

// kind, document name, entry path, entry header (120 bytes, or null).
using DocumentNoticeHook = void (*)(int32_t kind, std::string_view document, std::string_view path,
                                    const uint8_t* header);
void set_document_notice_hook(DocumentNoticeHook hook);
void document_notice(int32_t kind, std::string_view document, std::string_view path, const uint8_t* header);
