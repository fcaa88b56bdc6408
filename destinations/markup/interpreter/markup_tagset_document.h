// A markup document as the tagset interpreter sees it: output pieces go
// through the text-output level's buffered write, named streams become the
// document's current stream, triggered events with a style open an
// environment of the document, and an event of another file runs on the
// adapter's document of that file. The indentation and line state are the
// document's own fields; the interpreter works on a copy for one run.
#pragma once
#include "destinations/markup/interpreter/tagset_document.h"
#include "destinations/markup/interpreter/tagset_state.h"

struct MarkupDocData;

// Puts the document's options (a dictionary of texts by name) into the
// interpreter's $options dictionary: those new or changed since last put.
void markup_take_options(Object* options, TagsetState& state);

class MarkupTagsetDocument : public TagsetDocument {
 public:
  explicit MarkupTagsetDocument(Object* document);

  Status put_pieces(const PendingText* pieces, int32_t count) override;
  Status flush_buf() override;
  Status switch_stream(Object* stream) override;
  Object* current_output() override;
  Status env_start_level(std::string_view style, bool style_flag, std::span<const AttributeItem> extra) override;
  Status env_end() override;
  Status trigger_elsewhere(int32_t file, Object* event, std::string_view anchor, int32_t count, AttributeItem* items,
                           bool* handled) override;
  int32_t file_kind() override;
  std::string tagset_name() override;
  void mark_failed() override;
  const AttributeItem* style_items() override;
  std::set<std::string>& blocked() override;

 private:
  Object* doc_;
  MarkupDocData* d_;
};
