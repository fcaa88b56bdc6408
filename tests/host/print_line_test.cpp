// The output line of the print services: text at columns, cut at the line
// size, margins, empty lines that write nothing, and the switch between the
// procedure output and the log.
#include <gtest/gtest.h>

#include <string>

#include "host/core/log.h"
#include "host/services/print.h"
#include "host/services/print_file.h"
#include "host/services/print_line.h"

namespace {

class PrintLine : public ::testing::Test {
 protected:
  void SetUp() override {
    host_print_capture(&printed_);
    host_log_capture(&log_);
    host_print_line_size_override(20);
  }
  void TearDown() override {
    xpoflsh(0);
    xpselec(0, 0);
    host_print_capture(nullptr);
    host_log_capture(nullptr);
    host_print_line_size_override(0);
  }
  std::string printed_, log_;
};

TEST_F(PrintLine, TextGoesToItsColumnsAndNeverPastTheLine) {
  OutputLine* l = xpoutl(0);
  EXPECT_EQ(l->line_size, 20);
  l->column = 3;
  xpfmtc("abc", 3);
  l->column = 15;
  xpfmtc("0123456789", 10);  // five columns left
  xpfmtcr('-', 40);           // nothing left at all
  EXPECT_EQ(l->column, 65);
  xpoflsh(0);
  EXPECT_EQ(printed_, "   abc         01234\n");
}

TEST_F(PrintLine, EndingAnEmptyLineWritesNothingAndSkipWritesBlanks) {
  xpoflsh(0);
  xpoflsh(0);
  EXPECT_EQ(printed_, "");
  xpfmtc("x", 1);
  xpskip(2);
  EXPECT_EQ(printed_, "x\n\n\n");
}

TEST_F(PrintLine, TheMarginShiftsTheLineAndTheLineSizeStillHolds) {
  OutputLine* l = xpoutl(0);
  l->margin = 11;
  xpfmtc("abcdefghijklmnop", 16);
  xpoflsh(0);
  l->margin = 1;
  EXPECT_EQ(printed_, "          abcdefghij\n");
}

TEST_F(PrintLine, TheLogTakesThePrintServicesWhileSelected) {
  xpselec(0, -1);
  EXPECT_TRUE(xpoutl(0)->single_line);
  xpfmtc("to the log", 10);
  xpoflsh(0);
  xpsout("also the log");
  xpsprn("the output");
  xpselec(0, 0);
  EXPECT_FALSE(xpoutl(0)->single_line);
  xpsout("the output again");
  EXPECT_EQ(log_, "to the log\nalso the log\n");
  EXPECT_EQ(printed_, "the output\nthe output again\n");
}

}  // namespace
