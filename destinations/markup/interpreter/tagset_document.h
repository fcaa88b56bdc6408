// What the tagset interpreter asks of the markup document it runs for: to
// write output pieces to the current output, to switch the current output
// between the main stream and a named stream, to open and close the style
// environment of a triggered event, to run an event on the document of
// another file, and what it knows of itself.
#pragma once
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "destinations/generic/include/text/document.h"
#include "host/core/attribute.h"
#include "host/core/status.h"

struct Object;

class TagsetDocument {
 public:
  virtual ~TagsetDocument() = default;
  // Writes the pieces (`putit2`) to the current output.
  virtual Status put_pieces(const PendingText* pieces, int32_t count) = 0;
  // Writes what the document buffered to its current output (`flush_buf`).
  virtual Status flush_buf() = 0;
  // Makes a stream the current output; null: the main stream again.
  virtual Status switch_stream(Object* stream) = 0;
  // The current output as a stream object (the target of a stream's copy).
  virtual Object* current_output() = 0;
  // The environment of a triggered event's style, with the caller's style
  // items (`extra`, as the called event's own environment gets them), and its end.
  virtual Status env_start_level(std::string_view style, bool style_flag, std::span<const AttributeItem> extra) = 0;
  virtual Status env_end() = 0;
  // Runs `event` on the document of file `file` with the anchor and the
  // caller's items; *handled false when there is no such document.
  virtual Status trigger_elsewhere(int32_t file, Object* event, std::string_view anchor, int32_t count,
                                   AttributeItem* items, bool* handled) = 0;
  // The document's file kind (1 body ... 7 data).
  virtual int32_t file_kind() = 0;
  // The tagset's name, for messages.
  virtual std::string tagset_name() = 0;
  // Sets the document's failed mark (2648).
  virtual void mark_failed() = 0;
  // The style item array of the current environment (kEnvSlots items), or null.
  virtual const AttributeItem* style_items() = 0;
  // The events blocked now, by lower-case name, which `event_out` consults.
  virtual std::set<std::string>& blocked() = 0;
};
