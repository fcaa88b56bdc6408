// RtfWorkStore: the temporary item store an RTF document writes into. An RTF
// file's font and colour tables come first, but fonts and colours become
// known only while the body is written, so each piece goes to its member
// ("_fonts_", "_colors_", "_styles_", "_body_") as counted-text records, and
// the end joins the members in that order, record by record, into the file.
// The body, which grows with the output (a table of a million rows writes a
// gigabyte), is a host work file on disk: an item store keeps a member being
// written in memory and takes at most 512 MiB in one.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "destinations/rtf/document/rtf_text.h"
#include "host/stores/itemstore.h"
#include "host/graphics/work_file.h"

class RtfWorkStore {
 public:
  // Flush targets, as the output buffer numbers them (1 to 4).
  enum Member : int32_t { fonts = 1, colors = 2, styles = 3, body = 4 };

  RtfWorkStore() = default;
  ~RtfWorkStore() { close(); }
  RtfWorkStore(const RtfWorkStore&) = delete;
  RtfWorkStore& operator=(const RtfWorkStore&) = delete;

  // A new temporary store with its four members open for writing.
  Status open();
  bool is_open() const { return store_ != 0; }
  // One record into a member.
  Status put(Member member, std::string_view text);
  // Closes the groups of the first three members and copies the four into
  // `out`; the store is closed after it, so a second join writes nothing.
  Status join(RtfSink& out);
  // Closes and deletes the store (what was not joined is dropped).
  void close();

 private:
  static constexpr int32_t kEnd = -1;
  Status copy(int32_t index, RtfSink& out);
  Status copy_body(RtfSink& out);
  IsHandle store_ = 0;
  std::array<IsHandle, 3> members_{};  // fonts, colours, styles
  WorkFile body_;
};
