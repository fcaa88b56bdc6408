// What the RTF writers make, read back by a word processor: LibreOffice
// converts a file assembled from them to PDF and HTML, and the texts and the
// link come through intact. Skipped where LibreOffice is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "destinations/rtf/document/rtf_head.h"
#include "destinations/rtf/document/work_store.h"
#include "host/encodings.h"
#include "string_sink.h"

namespace {

namespace fs = std::filesystem;

using rtf_test::StringSink;

// The body's pieces go through the writers into a string, then into the
// body member as one record.
std::string body(const RtfCharset& cs) {
  StringSink b;
  EXPECT_EQ(rtf_info_group(b, cs, RtfInfo{"T {1}", "", "", true, {}}), 0);
  b.put(rtf_page_setup({9000, 13000, 1440, 1440, 1440, 1440}), 1);
  b.put("\\pard\\plain ", 0);
  EXPECT_GE(esc_rtf(b, cs, "Braces {a} back\\slash Z\xc3\xbcrich \xe2\x80\x93 \xe6\x9d\xb1\xe4\xba\xac", rtfesc::escape,
                    false),
            0);
  b.put("\\par ", 1);
  EXPECT_EQ(url_rtf(b, cs, "the link", "http://example.com/x.html?a=1&b=2", true, false, rtfesc::escape), 0);
  b.put("\\par Page ", 0);
  EXPECT_EQ(fart(b, cs, std::string(1, kRtfEscape) + "RSYM_THISPAGE", false, rtfesc::escape), 0);
  b.put("\\par }", 1);
  return b.bytes;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RtfConsumer, LibreOfficeReadsTheTextsAndTheLink) {
  if (std::system("command -v soffice >/dev/null 2>&1 && command -v pdftotext >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
  const fs::path dir = fs::temp_directory_path() / ("rtf_consumer_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const RtfCharset cs = RtfCharset::for_session(enccode::utf8);
  RtfWorkStore store;
  ASSERT_EQ(store.open(), 0);
  ASSERT_EQ(store.put(RtfWorkStore::fonts, rtf_header(cs) + "{\\fonttbl{\\f0\\fswiss Arial;}"), 0);
  std::string colours = "{\\colortbl;";
  for (const RtfRgb& c : kRtfFixedColours) colours += rtf_colour_entry(c);
  ASSERT_EQ(store.put(RtfWorkStore::colors, colours), 0);
  ASSERT_EQ(store.put(RtfWorkStore::styles, "{\\stylesheet{\\widctlpar\\adjustright\\fs20\\cgrid\\snext0 Normal;}"), 0);
  ASSERT_EQ(store.put(RtfWorkStore::body, body(cs)), 0);
  StringSink file;
  ASSERT_EQ(store.join(file), 0);
  std::ofstream(dir / "a.rtf", std::ios::binary) << file.bytes;
  const std::string profile = "-env:UserInstallation=file://" + (dir / "profile").string();
  const std::string convert = "cd '" + dir.string() + "' && soffice '" + profile +
                              "' --headless --convert-to pdf a.rtf >/dev/null 2>&1 && soffice '" + profile +
                              "' --headless --convert-to html a.rtf >/dev/null 2>&1 && pdftotext -enc UTF-8 a.pdf a.txt";
  ASSERT_EQ(std::system(convert.c_str()), 0) << file.bytes;
  const std::string text = read_file(dir / "a.txt");
  EXPECT_NE(text.find("Braces {a} back\\slash Z\xc3\xbcrich \xe2\x80\x93 \xe6\x9d\xb1\xe4\xba\xac"), std::string::npos)
      << text;
  EXPECT_NE(text.find("the link"), std::string::npos) << text;
  EXPECT_NE(text.find("Page 1"), std::string::npos) << text;
  const std::string html = read_file(dir / "a.html");
  EXPECT_NE(html.find("href=\"http://example.com/x.html?a=1&amp;b=2\""), std::string::npos) << html;
  fs::remove_all(dir);
}

}  // namespace
