// What the RTF document and its writers make, read back by a word processor:
// LibreOffice converts a file written through them to PDF and HTML, and the texts and the
// link come through intact. Skipped where LibreOffice is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/core/encodings.h"
#include "rtf_fixture.h"
#include "rtf_pictures.h"

namespace {

namespace fs = std::filesystem;

using rtf_test::RtfTest;

// The body's pieces, written by the writers into the document's body
// between its start and its end.
void write_body(Object* doc) {
  const RtfCharset cs = RtfCharset::for_session(enccode::utf8);
  RtfDocSink b(doc, rtftarget::body);
  EXPECT_EQ(b.put("\\pard\\plain ", 0), 0);
  EXPECT_GE(esc_rtf(b, cs, "Braces {a} back\\slash Z\xc3\xbcrich \xe2\x80\x93 \xe6\x9d\xb1\xe4\xba\xac", rtfesc::escape,
                    false),
            0);
  b.put("\\par ", 1);
  EXPECT_EQ(url_rtf(b, cs, "the link", "http://example.com/x.html?a=1&b=2", true, false, rtfesc::escape), 0);
  b.put("\\par Page ", 0);
  EXPECT_EQ(fart(b, cs, std::string(1, kRtfEscape) + "RSYM_THISPAGE", false, rtfesc::escape), 0);
  b.put("\\par ", 1);
  EXPECT_EQ(b.flush(), 0);
}

using rtf_test::read_file;

TEST_F(RtfTest, LibreOfficeReadsTheTextsAndTheLink) {
  if (std::system("command -v soffice >/dev/null 2>&1 && command -v pdftotext >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
  const fs::path dir = fs::temp_directory_path() / ("rtf_consumer_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  Object* doc = nullptr;
  const std::string target = (dir / "a.rtf").string();
  AttributeItem make[] = {item_obj(attr::style, style_), item_text(attr::file_path, target)};
  ASSERT_EQ(host_new_inst("rtf", "document", &doc, nullptr, 2, make), 0) << log_;
  ASSERT_EQ(send(doc, sel::doc_start, {item_text(attr::style, "Body")}), 0) << log_;
  write_body(doc);
  const std::string png = rtf_test::write_png(dir / "dot.png");
  ASSERT_EQ(send(doc, sel::image, {item_text(attr::kind, "PNG"), item_text(attr::name, png)}), 0) << log_;
  ASSERT_EQ(send(doc, sel::doc_end), 0) << log_;
  ASSERT_EQ(send(doc, sel::close), 0) << log_;
  ASSERT_EQ(host_delete(doc), 0);
  const std::string profile = "-env:UserInstallation=file://" + (dir / "profile").string();
  const std::string convert = "cd '" + dir.string() + "' && soffice '" + profile +
                              "' --headless --convert-to pdf a.rtf >/dev/null 2>&1 && soffice '" + profile +
                              "' --headless --convert-to html a.rtf >/dev/null 2>&1 && pdftotext -enc UTF-8 a.pdf a.txt && "
                              "(pdfimages -list a.pdf > images.txt 2>/dev/null || true)";
  ASSERT_EQ(std::system(convert.c_str()), 0) << read_file(dir / "a.rtf");
  const std::string text = read_file(dir / "a.txt");
  EXPECT_NE(text.find("Braces {a} back\\slash Z\xc3\xbcrich \xe2\x80\x93 \xe6\x9d\xb1\xe4\xba\xac"), std::string::npos)
      << text;
  EXPECT_NE(text.find("the link"), std::string::npos) << text;
  EXPECT_NE(text.find("Page 1"), std::string::npos) << text;
  // The picture reached the PDF (pdfimages lists it below its two heading lines).
  if (std::system("command -v pdfimages >/dev/null 2>&1") == 0) {
    const std::string images = read_file(dir / "images.txt");
    EXPECT_GE(std::count(images.begin(), images.end(), '\n'), 3) << images;
  }
  const std::string html = read_file(dir / "a.html");
  EXPECT_NE(html.find("href=\"http://example.com/x.html?a=1&amp;b=2\""), std::string::npos) << html;
  fs::remove_all(dir);
}

}  // namespace
