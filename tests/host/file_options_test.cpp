// File options read from a token track: what the flat-file stream pushes for a
// temporary file, what a user may write, and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/encodings.h"
#include "host/core/faults.h"
#include "host/stores/filerefs.h"
#include "host/parsing/token_track.h"

namespace {
constexpr char kDisk[8] = {'D', 'I', 'S', 'K', ' ', ' ', ' ', ' '};

// Parses the pushes from their first token on.
Status parse(const std::vector<std::string>& pushes, FileAssignOptions* options, const char* device = kDisk) {
  TokenTrack* track = nullptr;
  EXPECT_EQ(xtrakcp(&track), 0);
  EXPECT_EQ(xttpshi(track), 0);
  for (const std::string& p : pushes) EXPECT_EQ(xttpsh(track, p), 0);
  EXPECT_EQ(xttknx(track), 0);
  Status s = xxrpars(track, device, options);
  xtrakfr(track);
  return s;
}

TEST(FileOptions, ReadFromATokenTrack) {
  struct Case {
    std::vector<std::string> pushes;
    Status status;
    int32_t temporary;
    int32_t encoding;
  } cases[] = {
      {{"TEMPFILE"}, 0, 1, 0},
      {{"tempfile"}, 0, 1, 0},  // words in any case
      {{}, 0, 0, 0},            // an empty track asks for nothing
      {{"TEMPFILE ENCODING='utf-16le'"}, 0, 1, enccode::utf16le},
      {{"ENCODING", "=", "utf8", "; TEMPFILE"}, 0, 0, enccode::utf8},  // across pushes; ";" ends
      {{"TEMP"}, fref_st::bad_options, 0, 0},
      {{"TEMPFILE ENCODING='KLINGON-8'"}, fref_st::bad_options, 0, 0},  // nothing half-set
      {{"ENCODING UTF-8"}, fref_st::bad_options, 0, 0},
      {{"ENCODING="}, fref_st::bad_options, 0, 0},
      {{"TEMPFILE 42"}, fref_st::bad_options, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string label = c.pushes.empty() ? "(none)" : c.pushes[0];
    FileAssignOptions o{-1, -1};
    EXPECT_EQ(parse(c.pushes, &o), c.status) << label;
    EXPECT_EQ(o.temporary, c.temporary) << label;
    EXPECT_EQ(o.encoding, c.encoding) << label;
  }
}

TEST(FileOptions, OnlyTheDiskDeviceHasOptions) {
  FileAssignOptions o;
  EXPECT_EQ(parse({"TEMPFILE"}, &o, "PRINTER "), fref_st::bad_options);
  EXPECT_EQ(parse({"TEMPFILE"}, &o, "disk    "), fref_st::bad_options);  // device names are exact
  EXPECT_EQ(xxrpars(nullptr, kDisk, &o), fref_st::bad_options);
}

TEST(FileOptions, TrackMustBePreparedAndCanFailToBeMade) {
  TokenTrack* track = nullptr;
  ASSERT_EQ(xtrakcp(&track), 0);
  EXPECT_EQ(xttpsh(track, "TEMPFILE"), track_st::not_ready);
  EXPECT_EQ(xttknx(track), track_st::not_ready);
  EXPECT_EQ(xttcur(track).kind, TokenKind::end);
  ASSERT_EQ(xttpshi(track), 0);
  ASSERT_EQ(xttpsh(track, "a"), 0);
  ASSERT_EQ(xttpsh(track, "b"), 0);  // a push never joins the word before it
  ASSERT_EQ(xttknx(track), 0);
  EXPECT_EQ(xttcur(track).text, "a");
  ASSERT_EQ(xttknx(track), 0);
  EXPECT_EQ(xttcur(track).text, "b");
  ASSERT_EQ(xttpshi(track), 0);  // prepared again: empty
  ASSERT_EQ(xttknx(track), 0);
  EXPECT_EQ(xttcur(track).kind, TokenKind::end);
  xtrakfr(track);

  faults::fail_nth(faults::Site::pool_allocation, 1);
  EXPECT_EQ(xtrakcp(&track), track_st::no_memory);
  faults::reset();
  EXPECT_EQ(track, nullptr);
}
}  // namespace
