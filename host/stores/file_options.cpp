// File options read from a token track (xxrpars) and the assignment that
// takes them (see filerefs.h).
#include <cstring>
#include <string>

#include "host/core/encodings.h"
#include "host/stores/filerefs.h"
#include "host/parsing/token_track.h"

namespace {
constexpr char kDisk[8] = {'D', 'I', 'S', 'K', ' ', ' ', ' ', ' '};

// A quoted string never matches, so 'TEMPFILE' in quotes is not taken as the option.
bool word_is(const Token& token, std::string_view word) {
  return token.kind == TokenKind::word && token.is_word(word);
}

// ENCODING = name or 'name': the token after the word is "=".
Status read_encoding(TokenTrack* track, FileAssignOptions* options) {
  // Leaves the track on the value itself; read_options makes the step past it.
  xttknx(track);
  if (!xttcur(track).is_special("=")) return fref_st::bad_options;
  xttknx(track);
  const Token& value = xttcur(track);
  if (value.kind != TokenKind::word && value.kind != TokenKind::string) return fref_st::bad_options;
  int32_t code = 0;
  // Zero is refused too, because in the options it stands for no encoding given.
  if (failed(wztxcei(value.text.data(), int32_t(value.text.size()), &code)) || code <= 0)
    return fref_st::bad_options;
  options->encoding = code;
  return 0;
}

Status read_options(TokenTrack* track, FileAssignOptions* options) {
  for (;;) {
    const Token& token = xttcur(track);
    // The ending token is not consumed and stays current for the caller. An empty list is valid,
    // and a repeated ENCODING replaces the earlier one.
    if (token.kind == TokenKind::end || token.ends_statement()) return 0;
    if (word_is(token, "TEMPFILE")) {
      options->temporary = 1;
    } else if (word_is(token, "ENCODING")) {
      if (Status s = read_encoding(track, options); failed(s)) return s;
    } else {
      return fref_st::bad_options;
    }
    xttknx(track);
  }
}
}  // namespace

Status xxrpars(TokenTrack* track, const char device[8], FileAssignOptions* options) {
  std::memset(options, 0, sizeof *options);
  // The device is compared over all eight bytes, so it must be upper case and blank-padded.
  if (!track || std::memcmp(device, kDisk, sizeof kDisk) != 0) return fref_st::bad_options;
  Status s = read_options(track, options);
  // Clears what was read before the failure, so that a caller never sees half the options.
  if (failed(s)) std::memset(options, 0, sizeof *options);
  return s;
}

Status xxrasgn(char fileref[8], std::string_view path, const FileAssignOptions& options) {
  // With TEMPFILE the path is ignored.
  Status s = options.temporary ? xxrasgt(fileref) : xxrasgn(fileref, path);
  // Must follow the assignment, which creates the table entry with encoding 0 and fills in a
  // generated name if the fileref was blank.
  if (!failed(s) && options.encoding) s = host_fileref_set_encoding(fileref, options.encoding);
  return s;
}
