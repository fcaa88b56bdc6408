// The RTF text writers: escaping of the characters RTF reserves, the inline
// escape sequences of formatted text (line breaks, hard spaces, fields,
// superscripts, symbols, style switches, pictures), hyperlink fields and the
// inline functions of the RTF document. They write through an RtfSink, which
// the RTF document binds to its output buffer's body member; tests bind it to
// a string.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "destinations/rtf/document/rtf_charset.h"
#include "host/core/status.h"

// Where the writers put their pieces, and what they ask of the document.
class RtfSink {
 public:
  virtual ~RtfSink() = default;
  // One piece with its write flags (0 raw, 1 line end). A failure is
  // logged once by the sink.
  virtual Status put(std::string_view text, int32_t flags) = 0;
  // The words of a style switch to the resolved style the 16-character
  // pointer names ("" when it names none).
  virtual std::string style_words(std::string_view /*pointer*/) { return {}; }
  // Copies the picture the pointer names, chunk by chunk, into the sink.
  virtual Status picture(char /*kind*/, std::string_view /*pointer*/) { return 0; }
  // The document's link base (empty for none).
  virtual std::string link_base() { return {}; }
  // Whether pieces of flags 0 and line end may go as one piece: each line end
  // as the bytes `*end` between them, the last with the line-end flag. False:
  // each piece goes by itself.
  virtual bool joins_lines(std::string_view* /*end*/) { return false; }
};

// Escape modes of esc_rtf.
namespace rtfesc {
constexpr int32_t escape = 0;
constexpr int32_t group_as_is = 1;  // an RTF group ("{...}") as it stands, else escape
constexpr int32_t as_is = 2;
}  // namespace rtfesc

// The byte that starts an inline escape sequence of formatted text.
constexpr char kRtfEscape = '\x03';

// Writes text with "{", "}", "\" escaped (the backslash as four with
// `backslash_flag`, for text inside a field instruction), 0x01/0x02/0x04 as
// the copyright, registered and trademark signs and characters from 0x80 as
// `charset` says. Answers the characters written, or -1 after a failed write.
int32_t esc_rtf(RtfSink& out, const RtfCharset& charset, std::string_view text, int32_t mode,
                bool backslash_flag);
// '\\' or '{' when the text, blanks trimmed, begins with a backslash or is a
// brace group; else 0.
char is_rtf(std::string_view text);
// One piece with its flags; a failure answers st::reported.
Status append(RtfSink& out, std::string_view text, int32_t flags);
// Writes formatted text, interpreting its escape sequences. `keep` writes
// its blanks and line breaks exactly; `mode` is esc_rtf's for the plain text.
Status fart(RtfSink& out, const RtfCharset& charset, std::string_view text, bool keep, int32_t mode);
// A HYPERLINK field to `target` (a "#" after the last "/" or "\" starts a
// bookmark) showing `display` (written by fart with keep and mode).
Status url_rtf(RtfSink& out, const RtfCharset& charset, std::string_view display, std::string_view target,
               bool no_base, bool keep, int32_t mode);
// The sequence an inline function becomes in RTF: the function's name
// itself when RTF has none for it.
std::string rtf_inline_function(std::string_view name, std::string_view argument);
