// The valid seeds of the node browser's fuzz target (fuzz/corpus/
// object_store_records): members written by the item store's own writer in the
// forms the browser writes and reads them (a label as persist writes it, a
// "_type_" member as stored objects carry it), laid out as the target reads
// them (fuzz/entries/node_inputs.h). The test holds the checked-in seeds to
// what the writer writes today; with YOL_WRITE_SEEDS=1 it writes them instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/entries/node_inputs.h"
#include "host/core/big_endian.h"
#include "host/core/narrowing.h"
#include "host/stores/itemstore.h"
#include "support/scratch_member.h"
#include "support/temp_libraries.h"
#include "support/yol_session.h"
#include "yol/stores/object_store.h"

using namespace testing_support;

namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

enum Part : uint8_t { label_member, type_member, info, member, link_target, label, inner_type, inner_info };

class NodeSeeds : public YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    ASSERT_NE(with_string_store(), nullptr);
    ASSERT_EQ(xysopen(0, &store_, "WORK.SEEDS", 10, nullptr, is_kind::store, is_access::write_new, nullptr), 0);
    ASSERT_EQ(xysopen(store_, &dir_, "\\", 1, nullptr, is_kind::directory, is_access::update, nullptr), 0);
  }
  void TearDown() override {
    xysclos(dir_, 0);
    xysclos(store_, 0);
    YolSession::TearDown();
  }

  // The bytes of a member written by `write` (a scratch member of a scratch store).
  template <class Write>
  Bytes written(Write write) {
    return scratch_member_bytes(dir_, write);
  }
  Bytes label_of(std::string_view text) {
    return written([&](IsHandle m) { return xyswrit(m, "*c", size32(text.size()), text.data()); });
  }
  Bytes type_of(std::string_view package, std::string_view cls) {
    return written([&](IsHandle m) {
      return xyswrit(m, "s*cs*c", 143, size32(package.size()), package.data(), 138,
                     size32(cls.size()), cls.data());
    });
  }
  static Bytes info_block(int32_t flags, int64_t serial) {
    Bytes b(kMinInfo);
    be::store32(b.data() + kInfoFlagsAt, static_cast<uint32_t>(flags));
    be::store64(b.data() + kInfoSerialAt, static_cast<uint64_t>(serial));
    return b;
  }
  static Bytes text(std::string_view t) { return Bytes(t.begin(), t.end()); }

  static Bytes seed(uint8_t switches, const std::vector<std::pair<Part, Bytes>>& parts) {
    Bytes out{switches};
    for (const auto& [kind, bytes] : parts) {
      out.push_back(kind);
      out.resize(out.size() + 2);
      be::store16(out.data() + out.size() - 2, static_cast<uint16_t>(bytes.size()));
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
  }

  void check_seed(const std::string& file, const Bytes& bytes) {
    EXPECT_EQ(browse_node_input(bytes.data(), bytes.size()), 0) << file;
    const fs::path path = fs::path(YOL_SOURCE_DIR) / "fuzz" / "corpus" / "object_store_records" / file;
    if (std::getenv("YOL_WRITE_SEEDS")) {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      return;
    }
    std::ifstream in(path, std::ios::binary);
    const Bytes stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(stored, bytes) << file << " is not what the writer writes; YOL_WRITE_SEEDS=1 rewrites it";
  }

  TempLibraries libraries_{"nodeseeds"};
  IsHandle store_ = 0;
  IsHandle dir_ = 0;
};

TEST_F(NodeSeeds, TheBrowserReadsWhatItsStoresHold) {
  check_seed("valid-label-member-and-type",
             seed(3, {{info, info_block(0, 7)},
                      {label_member, label_of("Sales by region")},
                      {type_member, type_of("yol", "ObjectStore")},
                      {member, text("ABCDEFGHIJKLMNOPQRST")},
                      {inner_type, type_of("yol", "ObjectStore")}}));
  check_seed("valid-entry-label", seed(4, {{info, info_block(entryflag::first_kind, 1)}, {label, text("Docs")}}));
  check_seed("valid-link", seed(4, {{link_target, text("\\D")}}));
  check_seed("valid-second-kind", seed(2, {{inner_info, info_block(entryflag::second_kind, 2)}}));
  check_seed("valid-stored-node", seed(1, {{info, info_block(0, 3)}, {type_member, type_of("yol", "ObjectStore")}}));
  check_seed("valid-empty", seed(0, {}));
}
}  // namespace
