/*
 * Builds a measured document over a memory stream and writes one cell text into it, the first
 * input byte choosing how and the rest being the text.
 */
#include "fuzz/entries/measured_inputs.h"

#include <string>
#include <string_view>

#include "destinations/measured/include/cell_texts.h"
#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/tasks.h"

namespace {
constexpr uint8_t kKeepBlanks = 0x4;
constexpr uint8_t kWithImage = 0x8;

// The text as the writer gets it: straight from the input (so that a read
// past its end is one past the fuzzer's buffer), or after an image escape
// of the document's own making.
Status write_text(Object* doc, uint8_t flags, std::string_view text) {
  // The mode comes from the whole byte, so the two flag bits also shift it: 0x5 gives mode 5 % 3 =
  // 2 with blanks kept and no image.
  const int32_t mode = flags % 3;
  const bool keep = (flags & kKeepBlanks) != 0;
  if (!(flags & kWithImage)) return meas_cell_text(doc, text, keep, mode);
  const std::string picture = meas_picture_escape(doc, "\x89PNG");
  // An empty escape is taken as a failure to make one.
  if (picture.empty()) return st::out_of_memory;
  return meas_cell_text(doc, picture + std::string(text), keep, mode);
}
}  // namespace

Status write_measured_cell_input(Object* manager, const uint8_t* data, size_t size) {
  // Without a flags byte there is nothing to write; a single byte gives an empty text.
  if (size < 1) return 0;
  AttributeItem with_manager = item_obj(attr::string_manager, manager);
  Object* tagset = nullptr;
  Status s = host_new_inst("template", "tagset", &tagset, nullptr, 1, &with_manager);
  if (failed(s)) return s;
  Object* stream = nullptr;
  AttributeItem task = item_ptr(attr::task_context, host_current_context());
  s = host_new_inst("yol", "stream_memory", &stream, &task);
  Object* doc = nullptr;
  if (!failed(s)) {
    AttributeItem items[] = {item_obj(attr::tagset_object, tagset), item_obj(attr::stream, stream),
                             item_obj(attr::string_manager, manager)};
    s = host_new_inst("measured", "document", &doc, nullptr, 3, items);
  }
  if (!failed(s) && doc) {
    // The document is started before the text is written, and a failed start skips the write.
    s = send(doc, sel::doc_start);
    if (!failed(s)) s = write_text(doc, data[0], std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    // The document was handed the stream and the tagset, so it is deleted before both.
    host_delete(doc);
  }
  if (stream) host_delete(stream);
  host_delete(tagset);
  return s;
}
