#include "host/messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "host/log.h"

namespace {

// Every message that the modules write (xpmlog) or read (xpmstr, wkread,
// yolmsg) has a text in the catalog itself, not only one a test defined.
TEST(Messages, EveryMessageTheModulesUseHasAText) {
  const std::pair<int32_t, int32_t> used[] = {
      {139, 5},   {139, 6},   {139, 13},  {139, 14},  {139, 17},  {205, 95},  {205, 96},  {205, 97},
      {205, 98},  {205, 99},  {205, 100}, {249, 121}, {580, 32},  {580, 41},  {580, 42},  {580, 44},
      {580, 45},  {580, 48},  {580, 60},  {580, 72},  {580, 129}, {580, 164}, {580, 166}, {580, 172},
      {580, 180}, {580, 186}, {580, 189}, {580, 190}, {580, 202}, {580, 203}, {580, 204}, {580, 206},
      {580, 207}, {580, 208}, {580, 209}, {580, 217}, {580, 218}, {580, 219}, {580, 220}, {580, 221},
      {580, 222}, {580, 224}, {580, 336}, {580, 349}, {580, 504},
  };
  for (const auto& [table, number] : used) {
    const Message* m = host_message(table, number);
    ASSERT_NE(m, nullptr) << table << "/" << number;
    EXPECT_NE(std::string(m->text), "") << table << "/" << number;
  }
}

// Every status that the modules answer has its own text instead of the
// "Request failed with status" fallback; a note and its failure form differ.
TEST(Messages, EveryStatusTheModulesAnswerHasAText) {
  const uint32_t used[] = {
      0x00000801, 0x0000302E, 0x00008031, 0x0001C00A, 0x0001F8AF, 0x00122141, 0x00122236, 0x001222B5,
      0x00403809, 0x80000000, 0x80000001, 0x8000200A, 0x8000801E, 0x80008023, 0x80008026, 0x8001B008,
      0x8001B00A, 0x8001B00B, 0x8001B00C, 0x8001B041, 0x8001B042, 0x8001B043, 0x8001B044, 0x8001B045,
      0x8001B046, 0x8001B047, 0x8001B048, 0x8001D831, 0x8001D832, 0x8001D833, 0x8001D834, 0x8001D835,
      0x8001D836, 0x8001D837, 0x8001D840, 0x8001E001, 0x8001F82D, 0x8001F857, 0x8001F89E, 0x8001F8A0,
      0x8001F8A1, 0x8001F8A2, 0x8001F8A3, 0x8001F8A4, 0x8001F8A5, 0x8001F8A6, 0x8001F8A7, 0x8001F8B1,
      0x8001F8B2, 0x8001F8B3, 0x8001F8B4, 0x8001F8B5, 0x80122004, 0x80122005, 0x80122006, 0x80122007,
      0x8012200B, 0x8012200D, 0x8012200E, 0x80122032, 0x80122033, 0x801220A0, 0x801220A1, 0x8012213F,
      0x80122141, 0x80122148, 0x801221C2, 0x801221C3, 0x801222B6, 0x801222B7, 0x801222B8, 0x801222B9,
      0x801222BA, 0x801E0001, 0x801E0002, 0x801F0001, 0x801F0002, 0x801F0003, 0x801F0004, 0x801F0005,
      0x801F0101, 0x801F0102, 0x80280001, 0x80280002, 0x80280003, 0x80280004, 0x80403809, 0x8040381B,
      0x80403828,
  };
  for (uint32_t code : used)
    EXPECT_EQ(host_status_message(st::make(code)).rfind("Request failed", 0), std::string::npos) << std::hex << code;
  EXPECT_NE(host_status_message(st::make(0x00122141u)), host_status_message(st::make(0x80122141u)));
  // Callers attach the name of an invalid name as substitution 1 or 2.
  const std::string text = host_status_message(st::make(0x8001F857u));
  EXPECT_EQ(host_apply_substitutions(text, {"BAD NAME"}), host_apply_substitutions(text, {"", "BAD NAME"}));
  EXPECT_NE(host_apply_substitutions(text, {"BAD NAME"}).find("BAD NAME"), std::string::npos);
}

}  // namespace

// A positive status reported through the error log is a note, a failure an error.
TEST(Messages, ReportedStatusesTakeTheirSeverity) {
  std::string log;
  host_log_capture(&log);
  xprrlog(0, st::make(0x00122141u));
  xprrlog(0, st::make(0x80122141u));
  host_log_capture(nullptr);
  const auto note = log.find("NOTE: ");
  const auto error = log.find("ERROR: ");
  EXPECT_NE(note, std::string::npos) << log;
  EXPECT_NE(error, std::string::npos) << log;
  EXPECT_LT(note, error) << log;
}
