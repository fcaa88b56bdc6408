// A document destination killed at each of its item-store writes in turn:
// every output it had ended is replayed, and no output it was in the middle
// of is left behind half stored (its replay would fail).
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "host/core/faults.h"
#include "program_fixture.h"
#include "support/crash_child.h"

namespace {
namespace fs = std::filesystem;

class DocumentKill : public testing_support::ProgramFixture {
 protected:
  void SetUp() override {
    setenv("YOL_HELP", YOL_TEST_HELP_DIR, 0);  // the shipped templates, as the command finds them
    ProgramFixture::SetUp();
    dir_ = fs::temp_directory_path() / ("yol_document_kill_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    faults::reset();
    fs::remove_all(dir_);
    ProgramFixture::TearDown();
  }
  std::string library() const { return "libname out '" + dir_.string() + "';\n"; }
  // Three outputs stored into out.<name>.
  std::string store(const std::string& name) const {
    return library() + "YOL DOCUMENT NAME=out." + name +
           ";\nproc yoltest;\n  case yoltable2 yoltable3 yolnote1;\nrun;\nYOL DOCUMENT CLOSE;\n";
  }
  int64_t store_writes(const std::string& program) {
    faults::reset();
    EXPECT_EQ(run(program), 0) << log_;
    const int64_t n = faults::count(faults::Site::store_write);
    faults::reset();
    return n;
  }
  fs::path dir_;
};

TEST_F(DocumentKill, AReplayAfterAKillHoldsEveryEndedOutputAndNoHalfOne) {
  const int64_t made = store_writes(library() + "YOL DOCUMENT NAME=out.empty;\nYOL DOCUMENT CLOSE;\n");
  const int64_t all = store_writes(store("whole"));
  ASSERT_GT(all, made + 3);
  // About twenty points spread over the writes, the first of the outputs' and the last among them.
  const int64_t step = std::max<int64_t>(1, (all - made) / 20);
  int64_t killed = 0;
  for (int64_t n = made + 1; n <= all && !HasFailure(); n = n < all ? std::min(n + step, all) : all + 1) {
    const std::string name = "k" + std::to_string(n);
    if (!testing_support::kill_at_store_write(n, [&] { run(store(name)); })) break;
    ++killed;
    log_.clear();
    EXPECT_EQ(run(library() + "YOL HTML BODY='" + (dir_ / (name + ".html")).string() + "';\nPROC DOCUMENT NAME=out." +
                  name + ";\n  REPLAY;\nRUN;\nYOL HTML CLOSE;\n"),
              0)
        << "killed at store write " << n << " of " << all << ":\n"
        << log_;
    EXPECT_EQ(log_.find("ERROR"), std::string::npos) << log_;
  }
  EXPECT_GT(killed, 3);
}

}  // namespace
