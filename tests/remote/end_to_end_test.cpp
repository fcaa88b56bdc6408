// A program run through the real server and destinations with the component
// attached: its sink receives the directories, output objects and files in
// the order the destinations make them. The messages are written by the
// server's and the destinations' own writers, so this pins their layouts to
// the component's decoder.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "cli/program_run.h"
#include "cli/statement_table.h"
#include "host/core/log.h"
#include "host/parsing/macros.h"
#include "host/core/options.h"
#include "host/remote/remote_comm.h"
#include "host/services/results.h"
#include "host/services/titles.h"
#include "remote_fixture.h"
#include "yol/include/results_message.h"

namespace remote_test {
namespace {
namespace fs = std::filesystem;

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("YOL_HELP", YOL_TEST_HELP_DIR, 0);
    host_macros_reset();
    host_titles_reset();
    host_options_reset();
    host_log_capture(&log_);
    host_remote_register(yolx::metadata_entry());
    session_ = host_session_begin("T");
    // Directory and output notices without a results store.
    host_set_executive_value(session_, "__EXECUTIVE_RUNMODE", "", 0x10);
    ASSERT_EQ(host_remote_load(session_, "quvyolx", &data_), 0);
    ASSERT_EQ(data_->init_class_object(data_, 0, &cls_), 0);
    ASSERT_EQ(host_remote_context(session_, &context_), 0);
    ASSERT_EQ(cls_->methods->create(cls_, &context_, &ref_), 0);
    ASSERT_EQ(host_remote_connect(ref_, 0, &sink_.head), 0);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (ref_) cls_->methods->destroy(cls_, &context_, ref_);
    cls_->methods->release(cls_, &context_, nullptr);
    data_->term_class_data(data_);
    host_remote_tasks_join();
    host_session_end(session_);
    host_remote_unregister_all();
    host_log_capture(nullptr);
    host_results_take();
    fs::remove_all(dir_);
  }
  // Runs the program, then waits until the monitor has decoded everything
  // it sent (a last directory close of its own marks the end).
  std::vector<std::string> run(const std::string& program) {
    EXPECT_EQ(ProgramRun("t.yol", program, standard_statements()).run(), 0) << log_;
    std::vector<uint8_t> mark(resmsg::dir::texts + 2, 0);
    const int64_t id = 0x5EA1;
    std::memcpy(mark.data() + resmsg::dir::id, &id, 8);
    xamsend(8, resmsg::directory, resmsg::closed, mark.data(), int32_t(mark.size()));
    std::vector<std::string> all;
    for (int i = 0; i < 2000; ++i) {
      for (auto& c : sink_.taken()) all.push_back(c);
      if (!all.empty() && all.back() == "DirectoryEnd(24225)") {
        all.pop_back();
        return all;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the monitor did not finish";
    return all;
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  static std::vector<std::string> with_prefix(const std::vector<std::string>& calls, std::string_view prefix) {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.starts_with(prefix)) out.push_back(c);
    return out;
  }

  fs::path dir_ = fs::temp_directory_path() / ("yol-remote-" + std::to_string(::getpid()));
  std::string log_;
  Session* session_ = nullptr;
  RemoteClassData* data_ = nullptr;
  RemoteClassObject* cls_ = nullptr;
  CallContext context_{};
  ComponentRef* ref_ = nullptr;
  RecordingSink sink_;
};

TEST_F(EndToEnd, AnHtmlRunArrivesInOrderAndEndsWithTheComponent) {
  const std::string file = path("e2e.html");
  const auto calls = run("yol monitor;\nyol html body='" + file + "';\nproc yoltest; case yoltable2; run;\nyol html close;\n");
  ASSERT_GE(calls.size(), 4u) << testing::PrintToString(calls);
  EXPECT_EQ(calls.front(), "FileOpen(HTML||1|" + file + ")") << testing::PrintToString(calls);
  EXPECT_EQ(calls.back(), "FileClose(HTML||1|" + file + ")") << testing::PrintToString(calls);
  // Directories open before their output, and every one is closed.
  const auto begins = with_prefix(calls, "DirectoryBegin(");
  const auto ends = with_prefix(calls, "DirectoryEnd(");
  const auto outputs = with_prefix(calls, "OutputElement(");
  ASSERT_FALSE(begins.empty()) << testing::PrintToString(calls);
  EXPECT_EQ(begins.size(), ends.size()) << testing::PrintToString(calls);
  ASSERT_FALSE(outputs.empty()) << testing::PrintToString(calls);
  const auto first_begin = std::find(calls.begin(), calls.end(), begins.front());
  const auto first_output = std::find(calls.begin(), calls.end(), outputs.front());
  EXPECT_LT(first_begin, first_output);
  EXPECT_NE(outputs.front().find("|1|"), std::string::npos) << outputs.front();  // a table view

  // The component's end: htmltext fires nothing, later fires answer 8.
  InterfaceObject* f = nullptr;
  ASSERT_EQ(context_.strings->query_interface(ref_, &context_, &yolx::kFileEventsFireId, &f), 0);
  int64_t value = 0;
  ASSERT_EQ(xytngl(host_current_context(), 0, kRemoteCommName, int32_t(sizeof kRemoteCommName - 1), &value), 0);
  auto* block = reinterpret_cast<RemoteCommBlock*>(value);
  remote_comm_take(block);
  EXPECT_EQ(block->htmltext(block, nullptr, "<p>"), 0);
  EXPECT_EQ(sink_.taken(), std::vector<std::string>{"HTMLText(<p>)"});
  EXPECT_EQ(cls_->methods->destroy(cls_, &context_, ref_), 0);
  ref_ = nullptr;
  EXPECT_EQ(block->htmltext(block, nullptr, "<p>"), 0);
  const auto* m = static_cast<const yolx::FileEventsMethods*>(f->methods);
  EXPECT_EQ(m->directory_end(f, &context_, 1), 8);
  EXPECT_EQ(sink_.taken(), std::vector<std::string>{"disconnect"});
  EXPECT_TRUE(remote_comm_drop(block));
  m->release(f, &context_, nullptr);
}

TEST_F(EndToEnd, EachDestinationFamilyGivesItsDest) {
  struct Case {
    std::string open, close;
    const char* file;
    std::string opened;
  } cases[] = {
      {"yol rtf file='%';", "yol rtf close;", "e.rtf", "FileOpen(RTF||1|%"},
      {"yol pdf file='%';", "yol pdf close;", "e.pdf", "FileOpen(PRINTER|PDF|1|%"},
      {"yol csv file='%';", "yol csv close;", "e.csv", "FileOpen(XML|CSV|1|%"},
  };
  for (const Case& c : cases) {
    auto fill = [&](std::string s) {
      const size_t at = s.find('%');
      return at == std::string::npos ? s : s.replace(at, 1, path(c.file));
    };
    const auto calls = run(fill(c.open) + "\nproc yoltest; case yoltable2; run;\n" + c.close + "\n");
    const auto opens = with_prefix(calls, "FileOpen(");
    ASSERT_FALSE(opens.empty()) << c.file << ": " << testing::PrintToString(calls) << log_;
    // The RTF destination names the file it writes into until it closes (a ".part" beside it).
    EXPECT_TRUE(opens.front().starts_with(fill(c.opened))) << opens.front();
    EXPECT_FALSE(with_prefix(calls, "FileClose(").empty()) << c.file << ": " << testing::PrintToString(calls);
  }
}

}  // namespace
}  // namespace remote_test
