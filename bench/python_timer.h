// Timing a Python program (Debian's python3 with numpy or scipy) on the
// benchmark's own inputs: the vectors go to files in a temporary folder, the
// program reads them with numpy.fromfile(name, float64), times only its own
// calls in CPU time and prints one number of seconds a line.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace python_timer {

using Inputs = std::vector<std::pair<std::string, const std::vector<double>*>>;

// The seconds the program printed (its folder is its first argument), or an
// empty vector when it could not run or printed another count of numbers.
inline std::vector<double> run(const std::string& program, const Inputs& inputs, size_t expected) {
  const auto dir = std::filesystem::temp_directory_path() / ("yol_python_timer_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const auto& [name, values] : inputs) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(values->data()), std::streamsize(values->size() * sizeof(double)));
  }
  const auto script = dir / "timer.py";
  std::ofstream(script) << program;
  std::vector<double> seconds;
  const std::string command = "/usr/bin/python3 " + script.string() + " " + dir.string() + " 2>/dev/null";
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    for (double s; std::fscanf(pipe, "%lf", &s) == 1;) seconds.push_back(s);
    if (pclose(pipe) != 0) seconds.clear();
  }
  std::filesystem::remove_all(dir);
  if (seconds.size() != expected) seconds.clear();
  return seconds;
}

}  // namespace python_timer
