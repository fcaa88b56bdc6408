// What the cube tests read in a trace tagset's file: the python reading of
// the whole trace (balanced starts and finishes, every values block holding
// its rows, tuples naming members that exist, raw values decoding to the
// values beside them), and how often a text stands in it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

// Runs cube_check.py over `trace` (written into `dir`); a failure names what it found.
inline void expect_cube_trace_sound(const std::filesystem::path& dir, const std::string& trace) {
  const auto file = dir / "trace.txt";
  std::ofstream(file, std::ios::binary) << trace;
  const std::string command = "python3 " + std::string(YOL_SOURCE_DIR) + "/tests/destinations/markup/cube_check.py " +
                              file.string() + " > " + (dir / "check.log").string() + " 2>&1";
  const int rc = std::system(command.c_str());
  std::ifstream in(dir / "check.log");
  std::stringstream said;
  said << in.rdbuf();
  EXPECT_EQ(rc, 0) << said.str();
}

// How often `what` stands in the trace, an empty element counted once (the
// trace tagset writes it on its start and again as it closes).
inline int32_t cube_count_of(const std::string& text, const std::string& what) {
  int32_t n = 0;
  std::stringstream in(text);
  std::string previous;
  for (std::string line; std::getline(in, line); previous = line)
    if (line != previous)
      for (size_t at = line.find(what); at != std::string::npos; at = line.find(what, at + 1)) ++n;
  return n;
}

// The trace without the values every event reads of its document (the file it
// writes, the recorded column count, procedure and output names, the no-break
// space and split texts): they are the document's, not the cube's, and the
// cube tests match a line by the cube's variables next to each other.
inline std::string without_document_values(const std::string& trace) {
  static const char* const kNames[] = {"|dest_file=", "|colcount=", "|proc_name=", "|output_name=", "|output_label=",
                                       "|space=", "|split="};
  std::string out = trace;
  for (const char* name : kNames) {
    for (size_t at = out.find(name); at != std::string::npos; at = out.find(name, at)) {
      size_t end = out.find_first_of("|\n", at + 1);
      out.erase(at, (end == std::string::npos ? out.size() : end) - at);
    }
  }
  return out;
}

}  // namespace testing_support
