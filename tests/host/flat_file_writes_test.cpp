// Writing through the flat-file layer, which keeps short writes until it has
// a buffer's worth: bytes land whole and in order, a read or a seek sees what
// was written before it, and a write the system refuses fails by the close
// at the latest.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "host/stores/filerefs.h"

namespace flat_file_writes_test {
namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

class FlatFileWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = fs::temp_directory_path() / ("yol_flatwrites_" + std::to_string(getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    xxrdasg(ref_);
    fs::remove(path_);
  }
  FlatFile* open(const std::string& path, int32_t access) {
    EXPECT_EQ(xxrasgn(ref_, path), 0);
    FileOpenOptions options{};
    options.access = access | fopen_flag::usual;
    options.record_format = frecfmt::stream;
    FlatFile* f = nullptr;
    EXPECT_EQ(xxropen(&f, ref_, &options), 0);
    return f;
  }
  char ref_[8] = {'W', 'R', 'I', 'T', 'E', 'S', ' ', ' '};
  fs::path path_;
};

// Pieces from one byte to far more than any buffer, mixed.
TEST_F(FlatFileWrites, ShortAndLongWritesLandInOrder) {
  FlatFile* f = open(path_.string(), fopen_flag::output);
  ASSERT_NE(f, nullptr);
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    const size_t length = (i == 2500) ? 300000 : size_t(i % 97);
    const std::string piece(length, static_cast<char>('a' + i % 26));
    ASSERT_EQ(xxwrite(f, piece.data(), int64_t(piece.size())), 0);
    expected += piece;
  }
  ASSERT_EQ(xxflush(f), 0);
  EXPECT_EQ(slurp(path_), expected);  // a flush hands every byte over before the close
  ASSERT_EQ(xxwrite(f, "tail", 4), 0);
  ASSERT_EQ(xxclose(f), 0);
  EXPECT_EQ(slurp(path_), expected + "tail");
}

// The waiting bytes' buffer starts small and grows with them: pieces around
// each size it passes keep every byte already waiting when it grows.
TEST_F(FlatFileWrites, PiecesAroundTheBuffersSizesLandWhole) {
  for (const size_t length : {size_t(1), size_t(4095), size_t(4097), size_t(5000), size_t(40000), size_t(65535),
                              size_t(65537)}) {
    FlatFile* f = open(path_.string(), fopen_flag::output);
    ASSERT_NE(f, nullptr);
    std::string expected;
    for (int i = 0; i < 7; ++i) {
      const std::string piece(length, static_cast<char>('a' + i));
      ASSERT_EQ(xxwrite(f, piece.data(), int64_t(piece.size())), 0);
      expected += piece;
    }
    ASSERT_EQ(xxclose(f), 0);
    EXPECT_EQ(slurp(path_), expected) << length;
  }
}

TEST_F(FlatFileWrites, ReadsAndSeeksSeeWhatWasWritten) {
  FlatFile* f = open(path_.string(), fopen_flag::update);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(xxwrite(f, "0123456789", 10), 0);
  ASSERT_EQ(xxpoint(f, 2), 0);
  ASSERT_EQ(xxwrite(f, "ab", 2), 0);
  ASSERT_EQ(xxpoint(f, 0), 0);
  char got[16] = {};
  int64_t n = 0;
  EXPECT_EQ(xxread(f, got, 10, &n), 0);
  EXPECT_EQ(std::string(got, size_t(n)), "01ab456789");
  ASSERT_EQ(xxwrite(f, "XY", 2), 0);  // at the end, where the read stopped
  ASSERT_EQ(xxclose(f), 0);
  EXPECT_EQ(slurp(path_), "01ab456789XY");
}

// A device that takes no bytes: the failure is not lost in the buffer.
TEST_F(FlatFileWrites, RefusedWriteFailsByTheCloseAtTheLatest) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  for (const size_t length : {size_t(10), size_t(1) << 20}) {
    FlatFile* f = open("/dev/full", fopen_flag::output);
    ASSERT_NE(f, nullptr);
    const std::string bytes(length, 'x');
    const Status written = xxwrite(f, bytes.data(), int64_t(length));
    const Status closed = xxclose(f);
    EXPECT_TRUE(failed(written) || failed(closed)) << length;
    EXPECT_EQ(failed(written) ? written : closed, fref_st::io_failed) << length;
  }
}

}  // namespace flat_file_writes_test
