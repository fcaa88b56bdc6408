// The results monitor's decode table: a message's kind, sub-kind, the mode
// and the flags give one event with its arguments, or none; a message whose
// texts lie outside it is skipped with one trace line.
#include <cstring>

#include "remote/monitor_decode.h"
#include "remote_fixture.h"
#include "yol/include/file_notice.h"
#include "yol/include/results_message.h"

#include "host/core/narrowing.h"

namespace remote_test {
namespace {

// Builds a message record byte by byte. The fixed part starts as zeros, the word setters write at
// given offsets, and texts are appended in call order. The setters return the record so calls
// chain, and a chain ends in bytes_, which the return statement copies before the temporary record
// goes.
class Record {
 public:
  explicit Record(int32_t fixed) : bytes_(static_cast<size_t>(fixed), 0) {}
  Record& i32(int32_t at, int32_t v) { return put(at, v); }
  Record& i64(int32_t at, int64_t v) { return put(at, v); }
  // A text at the area, its offset stored at `offset_at`.
  Record& text(int32_t area, int32_t offset_at, std::string_view t) {
    // A record still shorter than the text area is first filled with zeros up to it, so the offset
    // stored next cannot be negative.
    if (size32(bytes_.size()) < area) bytes_.resize(static_cast<size_t>(area), 0);
    // The stored offset counts from the area, not from the record's start, and is taken before the
    // text goes in. The slot at offset_at must already lie inside the record: if writing it made
    // the record longer, the text would land past the offset just stored.
    i32(offset_at, size32(bytes_.size()) - area);
    bytes_.insert(bytes_.end(), t.begin(), t.end());
    bytes_.push_back(0);
    return *this;
  }
  // A text at the end, where a layout keeps it at a fixed place.
  Record& raw(std::string_view t) {
    // No offset is stored, so the text begins wherever the record ends now. The constructor's size
    // must therefore equal the place the layout gives the text.
    bytes_.insert(bytes_.end(), t.begin(), t.end());
    bytes_.push_back(0);
    return *this;
  }
  std::vector<uint8_t> bytes_;

 private:
  template <typename T>
  Record& put(int32_t at, T v) {
    // Grows the record with zeros when the word would pass its end; a shorter record would make
    // the copy write outside the vector. The type of v decides how many bytes are written, which
    // is why i32 and i64 are separate.
    if (bytes_.size() < static_cast<size_t>(at) + sizeof v) bytes_.resize(static_cast<size_t>(at) + sizeof v, 0);
    std::memcpy(bytes_.data() + at, &v, sizeof v);
    return *this;
  }
};

std::vector<uint8_t> dir_record(int64_t id, int64_t parent, std::string_view name, std::string_view label) {
  using namespace resmsg::dir;
  // With the name "Print" the stored name offset is 0 and the label offset is 6, after five
  // letters and the NUL. The layout's id and parent are written with their full names because the
  // parameters hide them.
  return Record(texts).i64(resmsg::dir::id, id).i64(resmsg::dir::parent, parent).text(texts, name_at, name).text(texts, label_at, label).bytes_;
}
std::vector<uint8_t> output_record(int64_t dir, std::string_view view) {
  using namespace resmsg::out;
  // The four texts follow each other, so with the view "table_view" their offsets are 0, 6, 10 and
  // 21. An unknown view of the same length leaves the template where it was.
  return Record(texts)
      .i64(resmsg::out::dir, dir)
      .text(texts, name_at, "Table")
      .text(texts, label_at, "Lbl")
      .text(texts, view_at, view)
      .text(texts, template_at, "base.t")
      .bytes_;
}
// Directory 7 and both texts are fixed; the flags word alone varies, as it decides whether file
// mode fires an anchor event.
std::vector<uint8_t> anchor_record(int64_t flags) {
  using namespace resmsg::anchor_rec;
  return Record(texts).i64(resmsg::anchor_rec::flags, flags).i64(dir, 7).text(texts, ref_at, "#r").text(texts, label_at, "L").bytes_;
}
std::vector<uint8_t> rtf_file(std::string_view path) {
  // The path has no offset word. Sizing the record to the path's place makes raw() start the text
  // exactly there.
  return Record(resmsg::rtf_file::path).i32(resmsg::rtf_file::stream, resmsg::by_path).raw(path).bytes_;
}

// One row of the decode table: the message and the mode before it, then the exact events expected
// in order, where an empty list means nothing fires, and the mode left behind.
struct Case {
  const char* what;
  int64_t kind, sub_kind;
  std::vector<uint8_t> record;
  bool file_mode;
  std::vector<std::string> events;
  bool file_mode_after;
};

// Calls the decoder directly with hand-made messages, without the monitor's own delivery. Both
// interface objects come from one component reference, so events of either form reach the same
// sink.
class Decode : public RemoteSession {
 protected:
  void SetUp() override {
    RemoteSession::SetUp();
    r_ = make();
    host_remote_connect(r_, 0, &sink_.head);
    run_.context = &context_;
    run_.events = interface_of(r_, yolx::kEventsFireId);
    run_.file_events = interface_of(r_, yolx::kFileEventsFireId);
  }
  void TearDown() override {
    // Each interface object holds a count on the component reference, given back here before the
    // component is removed. The sink is a member and so outlives remove(), which still calls it to
    // disconnect.
    release(run_.events);
    release(run_.file_events);
    remove(r_);
    RemoteSession::TearDown();
  }
  std::vector<std::string> decode(int64_t cls, int64_t kind, int64_t sub_kind, const std::vector<uint8_t>& record) {
    const ResultsHeader h{cls, kind, sub_kind};
    yolxc::monitor_decode(run_, h, record.data(), size32(record.size()));
    // Taking the calls also empties the sink, so the result holds the events of this message
    // alone.
    return sink_.taken();
  }
  ComponentRef* r_ = nullptr;
  RecordingSink sink_;
  // Carries the mode from one message to the next, so the order of decode() calls within a test
  // matters.
  yolxc::MonitorRun run_;
};

TEST_F(Decode, TheTable) {
  using namespace resmsg;
  const auto html_open = html_file_notice_build(1, by_path, "a.html", "u");
  const auto html_open_empty = html_file_notice_build(1, by_path, "", "u");
  const auto html_close = html_file_notice_build(1, by_fileref, "a.html", "u");
  // The kind travels in the header and not in the record, so one notice can serve several rows:
  // ps_file gives PS or PCL, and csv_file gives CSV or WML.
  const auto comment = html_line_notice_build("c");
  const auto pdf_file = file_notice_build(0, "x.pdf");
  const auto ps_file = file_notice_build(by_path, "x.ps");
  const auto csv_file = text_file_notice_build(1, by_catalog, "t.csv", "", true);
  // An HTML open is the one row type that changes the mode: a path sets file mode, an empty path
  // clears it, and the event already takes the new form. The stream word shows up as a type,
  // by_path as 1, by_fileref as 2 and by_catalog as 3. The id 0x100000007 arrives as 7.
  const Case cases[] = {
      {"directory open", directory, opened, dir_record(7, 3, "Print", "The print"), true, {"DirectoryBegin(7|3|Print|The print)"}, true},
      {"directory open, events", directory, opened, dir_record(7, 3, "Print", "The print"), false, {"Directory(1|7|3|Print|tba..)"}, false},
      {"ids pass their low 32 bits", directory, opened, dir_record(0x100000007, 0, "P", ""), true, {"DirectoryBegin(7|0|P|)"}, true},
      {"directory close", directory, closed, dir_record(7, 3, "", ""), true, {"DirectoryEnd(7)"}, true},
      {"directory close, events", directory, closed, dir_record(7, 3, "", ""), false, {"DirectoryClose(1|7)"}, false},
      {"output", output, opened, output_record(7, "table_view"), true, {"OutputElement(7|Table|Lbl|1|base.t)"}, true},
      {"output, events", output, opened, output_record(7, "table_view"), false, {"Output(1|7|Table|Lbl|table_view)"}, false},
      {"a ten-character unknown view", output, opened, output_record(7, "xable_view"), true, {"OutputElement(7|Table|Lbl|0|base.t)"}, true},
      {"graph view", output, opened, output_record(7, "graph_view"), true, {"OutputElement(7|Table|Lbl|7|base.t)"}, true},
      {"HTML open with a path", html, file_open, html_open, false, {"FileOpen(HTML||1|a.html)"}, true},
      {"HTML open without a path", html, file_open, html_open_empty, true, {"HTMLFileOpen(0||u)"}, false},
      {"HTML close", html, file_close, html_close, true, {"FileClose(HTML||2|a.html)"}, true},
      {"HTML close, events", html, file_close, html_close, false, {"HTMLFileClose(0|a.html|u)"}, false},
      {"anchor with flag 2", html, anchor, anchor_record(2), true, {"AnchorElement(HTML||7|#r|L)"}, true},
      {"anchor without flag 2", html, anchor, anchor_record(1), true, {}, true},
      {"anchor, events", html, anchor, anchor_record(0), false, {"HTMLAnchor(0|1|7|#r|L)"}, false},
      {"mark, events", html, mark, comment, false, {"HTMLMark(c)"}, false},
      {"mark in file events", html, mark, comment, true, {}, true},
      {"text line, events", html, text_line, comment, false, {"HTMLText(c)"}, false},
      {"RTF open in either mode", rtf, file_open, rtf_file("a.rtf"), false, {"FileOpen(RTF||1|a.rtf)"}, false},
      {"PDF close, the kind with the binary flag", pdf | binary_flag, file_close, pdf_file, true, {"FileClose(PRINTER|PDF|0|x.pdf)"}, true},
      {"PostScript open", postscript, file_open, ps_file, true, {"FileOpen(PRINTER|PS|1|x.ps)"}, true},
      {"PCL open", pcl, file_open, ps_file, true, {"FileOpen(PRINTER|PCL|1|x.ps)"}, true},
      {"CSV open", csv, file_open, csv_file, true, {"FileOpen(XML|CSV|3|t.csv)"}, true},
      {"XML anchor", xml, anchor, anchor_record(2), true, {"AnchorElement(XML| |7|#r|L)"}, true},
      {"WML close", wml, file_close, csv_file, true, {"FileClose(XML|WML|3|t.csv)"}, true},
      {"LaTeX", latex, file_open, csv_file, true, {}, true},
      {"document store", document, 8, dir_record(1, 0, "x", ""), true, {}, true},
  };
  for (const Case& c : cases) {
    // Set afresh for each row, so a row that switches the mode cannot affect the next.
    run_.file_mode = c.file_mode;
    EXPECT_EQ(decode(8, c.kind, c.sub_kind, c.record), c.events) << c.what;
    EXPECT_EQ(run_.file_mode, c.file_mode_after) << c.what;
  }
  // The same record under class 8 would fire in either mode, so the empty result comes from the
  // class.
  EXPECT_TRUE(decode(9, directory, opened, dir_record(1, 0, "x", "")).empty()) << "another class";
}

// An empty-path HTML open turns every later message to the events forms until a file opens with a path.
TEST_F(Decode, AnEmptyPathSwitchesToEventsUntilAPathComes) {
  using namespace resmsg;
  decode(8, html, file_open, html_file_notice_build(1, by_path, "", "u"));
  // The events form has "tba.." where the label would be, so the "B" in the record does not
  // appear.
  EXPECT_EQ(decode(8, directory, opened, dir_record(2, 1, "A", "B")), std::vector<std::string>{"Directory(1|2|1|A|tba..)"});
  EXPECT_EQ(decode(8, html, file_open, html_file_notice_build(1, by_path, "p.html", "")),
            std::vector<std::string>{"FileOpen(HTML||1|p.html)"});
  EXPECT_EQ(decode(8, directory, opened, dir_record(2, 1, "A", "B")), std::vector<std::string>{"DirectoryBegin(2|1|A|B)"});
}

// Texts outside the record, or without their NUL, are never read: the message
// is skipped with one trace line, and the next one decodes.
TEST_F(Decode, AMalformedMessageIsSkippedWithOneTraceLine) {
  using namespace resmsg;
  auto past = dir_record(7, 3, "Print", "P");
  const int32_t far = 1000;
  // The name is still readable, yet no event may fire with only part of its texts.
  std::memcpy(past.data() + dir::label_at, &far, 4);
  auto unterminated = dir_record(7, 3, "Print", "P");
  // The label comes last, so dropping one byte leaves it running up to the record's end with
  // nothing to stop a read.
  unterminated.pop_back();  // the last text's NUL
  auto negative = output_record(7, "table_view");
  const int32_t minus = -60;
  std::memcpy(negative.data() + out::view_at, &minus, 4);
  const std::vector<uint8_t> short_record(12, 0);
  struct Bad {
    const char* what;
    int64_t kind, sub_kind;
    std::vector<uint8_t> record;
  } bad[] = {{"offset past the record", directory, opened, past},
             {"no NUL", directory, opened, unterminated},
             {"negative offset", output, opened, negative},
             {"shorter than its words", html, file_open, short_record},
             {"RTF path without a NUL", rtf, file_open, std::vector<uint8_t>(0x31, 'x')}};
  for (const Bad& b : bad) {
    // Clears earlier trace lines so that the count below belongs to this message.
    host_remote_trace_take();
    EXPECT_TRUE(decode(8, b.kind, b.sub_kind, b.record).empty()) << b.what;
    const auto lines = host_remote_trace_take();
    ASSERT_EQ(lines.size(), 1u) << b.what;
    EXPECT_NE(lines[0].find("skipped"), std::string::npos) << lines[0];
  }
  // DirectoryEnd is the file form, so this also shows that the skipped HTML open did not switch
  // the mode.
  EXPECT_EQ(decode(8, directory, closed, dir_record(5, 0, "", "")), std::vector<std::string>{"DirectoryEnd(5)"});
}

// View names match exactly: capitals, a trailing space or an empty name give 0, the same as an
// unknown view. Two different names share type 7.
TEST(DecodeTypes, StreamAndElementTypes) {
  EXPECT_EQ(yolxc::stream_type(527), 1);
  EXPECT_EQ(yolxc::stream_type(526), 2);
  EXPECT_EQ(yolxc::stream_type(1866), 3);
  EXPECT_EQ(yolxc::stream_type(0), 0);
  const std::pair<const char*, int16_t> views[] = {{"table_view", 1}, {"tree_view", 2},  {"batch_view", 3},
                                                   {"report_view", 4}, {"print_view", 5}, {"freq_view", 6},
                                                   {"grseg_view", 7}, {"graph_view", 7}, {"rep_view", 8},
                                                   {"TABLE_VIEW", 0},  {"table_view ", 0}, {"", 0}};
  for (const auto& [view, type] : views) EXPECT_EQ(yolxc::element_type(view), type) << view;
}

}  // namespace
}  // namespace remote_test
