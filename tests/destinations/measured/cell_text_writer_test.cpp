// The measured cell text writer with the trace tagset: the escaper's modes,
// line breaks and blanks, raw symbols, images from the document's registry,
// and escapes cut short by the end of the text (written as text, nothing
// read past it).
#include "destinations/measured/document/environment.h"
#include "destinations/measured/document/measured_tables.h"
#include "destinations/measured/tables/cell_text_writer.h"
#include "tests/destinations/measured/measured_fixture.h"

using namespace testing_support;

namespace {

// The trace of one text: each start line's event and value, one per line
// (an event without a value writes its name and the closing bracket).
class MeasuredCellText : public MeasuredFileTest {
 protected:
  std::string written(std::string_view text, bool keep_blanks = false, int32_t mode = 0) {
    EXPECT_NE(open_measured(kValues), nullptr);
    EXPECT_EQ(meas_write_cell_text(doc_, text, keep_blanks, mode), 0) << log_;
    return close();
  }
  static constexpr const char* kValues =
      "OUTPUT_TYPE='xml' DEFAULT_EVENT='trace';"
      "DEFINE EVENT trace; START: PUT EVENT_NAME '[' VALUE ']' NL; END;"
      "DEFINE EVENT initialize; END; DEFINE EVENT doc; END;";
};

TEST_F(MeasuredCellText, TheEscaperSplitsAtBracesInModeZeroOnly) {
  EXPECT_EQ(written("a{b}"), "cell_write[a]\nspecial_char[FBRACE]\ncell_write[b]\nspecial_char[BBRACE]\ncell_write]\n");
  EXPECT_EQ(written("a{b}", false, 2), "cell_write[a{b}]\n");
  EXPECT_EQ(written(" {b} ", false, 1), "cell_write[{b} ]\n") << "leading blanks go at line start";
  EXPECT_EQ(written("\\x\x01", false, 0), "cell_write]\nspecial_char[BSLASH]\ncell_write[x]\nsymbol[COPYRIGHT]\ncell_write]\n");
}

TEST_F(MeasuredCellText, LineBreaksAtTheEdgesAreSilentUnlessBlanksAreKept) {
  EXPECT_EQ(written("\x03na\x03nb\x03n\x03n"), "cell_write[a]\nline]\ncell_write[b]\n");
  EXPECT_EQ(written("\x03na\x03nb\x03n\x03n", true), "line]\ncell_write[a]\nline]\ncell_write[b]\nline]\nline]\n");
  EXPECT_EQ(written("  a  \x03n  b"), "cell_write[a]\nline]\ncell_write[b]\n");
  EXPECT_EQ(written("a\x03" "3nb"), "cell_write[a]\nline]\nline]\ncell_write[b]\n");
}

TEST_F(MeasuredCellText, RawSymbolsAndOtherCodes) {
  EXPECT_EQ(written("\x03RSUPERx"), "symbol[SUPER]\ncell_write[x]\n");
  EXPECT_EQ(written("\x03RSUPERSUBOFF"), "symbol[SUPERSUBOFF]\n");
  EXPECT_EQ(written("\x03" "2RXYZ"), "cell_write[XY]\ncell_write[Z]\n");
  EXPECT_EQ(written("a\x03%b"), "cell_write[a]\ncell_write[%]\ncell_write[b]\n");
  EXPECT_EQ(written("a\x03wb c d"), "cell_write[a]\ncell_write[ ]\ncell_write[b]\nspecial_char[NONBREAKINGSPACE]\n"
                                    "cell_write[c]\nspecial_char[NONBREAKINGSPACE]\ncell_write[d]\n");
}

TEST_F(MeasuredCellText, EscapesCutShortAreTextAndReadNothingPastTheEnd) {
  // Every prefix of an image, a style and a raw escape: each ends the text.
  const std::string full[] = {std::string("\x03IP:") + std::string(16, '0'), std::string("\x03S:") + std::string(16, '0'),
                              "\x03" "12RSUPER", "\x03" "1234"};
  for (const std::string& escape : full)
    for (size_t n = 1; n <= escape.size(); ++n) {
      const std::string text = escape.substr(0, n);
      ASSERT_NE(open_measured(kValues), nullptr);
      EXPECT_EQ(meas_write_cell_text(doc_, text, false, 0), 0) << n;
      close();
    }
}

TEST_F(MeasuredCellText, OnlyAnImageTheDocumentMadeIsAnImage) {
  ASSERT_NE(open_measured(kValues), nullptr);
  Object* stream = meas_hex_stream("\x89P");
  ASSERT_NE(stream, nullptr);
  const std::string real = "\x03IP:" + meas_reference(data(), stream);
  const std::string forged = "\x03IP:0000000100000000";
  ASSERT_EQ(meas_write_cell_text(doc_, real + "x" + forged, false, 0), 0) << log_;
  EXPECT_EQ(close(), "image[PNG]\ncell_write[8950]\ncell_write[x]\ncell_write[IP:0000000100000000]\n");
}

}  // namespace
