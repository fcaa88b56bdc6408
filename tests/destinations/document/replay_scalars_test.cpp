// The scalar overrides of a replay, read from a data set: groups by the first
// letter of Label2 ("o" and "O" alike), the numeric value before the text,
// blank and missing adding nothing, C groups merged by name, an observation
// with another letter in the previous group (reported and left out when
// there is none yet), a data set without cValue2, one without a required
// variable.
#include <cstring>

#include "destinations/document/document/replay_scalars.h"
#include "document_fixture.h"
#include "host/formats/format_values.h"
#include "yol/include/yol_services.h"

namespace document_test {
namespace {

struct Row {
  const char* label1;
  const char* cvalue1;
  double nvalue1;
  const char* label2;
  const char* cvalue2;
};

void put_text(char* slot, const char* text) {
  std::memset(slot, ' ', 8);
  std::memcpy(slot, text, std::strlen(text));
}

// WORK.OVER: the columns named (cValue2 last, when asked for) and the rows.
void write_overrides(const std::vector<Row>& rows, bool with_cvalue2, bool with_nvalue1 = true) {
  MemberDescriptor name{};
  ASSERT_EQ(host_member_descriptor("WORK", "OVER", "DATA", &name), 0);
  DsHandle ds = 0, t = 0;
  ASSERT_EQ(xoopen(&ds, &name, ds_open::output), 0);
  const char* names[] = {"Label1", "cValue1", "nValue1", "Label2", "cValue2"};
  char texts[5][8];
  double number = 0;
  std::vector<int> used = {0, 1, 3};
  if (with_nvalue1) used.push_back(2);
  if (with_cvalue2) used.push_back(4);
  ASSERT_EQ(xvputi(ds, int32_t(used.size()), 0, &t), 0);
  for (int i : used) {
    VariableDescriptor d;
    xvnamei(&d);
    d.type = i == 2 ? ds_type::numeric : ds_type::character;
    d.length = 8;
    d.name = names[i];
    d.name_length = int16_t(std::strlen(names[i]));
    ASSERT_EQ(i == 2 ? xvputd(t, &d, 0, &number, sizeof number) : xvputd(t, &d, 0, texts[i], 8), 0);
  }
  ASSERT_EQ(xvpute(t), 0);
  for (const Row& r : rows) {
    put_text(texts[0], r.label1);
    put_text(texts[1], r.cvalue1);
    put_text(texts[3], r.label2);
    put_text(texts[4], r.cvalue2);
    number = r.nvalue1;
    ASSERT_EQ(xyvput(t, 0), 0);
    ASSERT_EQ(xoadd(ds), 0);
  }
  ASSERT_EQ(xvputt(t), 0);
  ASSERT_EQ(xoclose(ds, 0), 0);
}

class DocstoreOverrides : public DocumentTest {
 protected:
  void SetUp() override {
    real_strings_ = true;
    DocumentTest::SetUp();
    pool_ = wmrpc(0, 1024, 0, nullptr);
  }
  void TearDown() override {
    if (data_set_) xoclose(data_set_, 0);
    if (pool_) xmpoold(pool_);
    DocumentTest::TearDown();
  }
  Status build(Object** out) {
    MemberDescriptor name{};
    EXPECT_EQ(host_member_descriptor("WORK", "OVER", "DATA", &name), 0);
    EXPECT_EQ(xoopen(&data_set_, &name, ds_open::input), 0);
    return build_scalars(data_set_, pool_, strings_, out);
  }
  AttributeItem get(Object* array, const char* key) {
    AttributeItem it[2] = {item_of(0, ty::handle), item_of(0, 0)};
    it[0].v.ptr = yolv::yolstxt(strings_, key, int32_t(std::strlen(key)));
    if (failed(send(array, sel::get, std::span<AttributeItem>(it)))) return item_of(0, 0);
    return it[1];
  }
  std::string text(const AttributeItem& it) {
    const char* t = nullptr;
    int32_t n = 0;
    if (it.type != ty::handle || failed(yolv::yolgstr(strings_, static_cast<StringHandle>(it.v.ptr), &t, &n)))
      return "?";
    return std::string(t, size_t(n));
  }
  Pool* pool_ = nullptr;
  DsHandle data_set_ = 0;
};

TEST_F(DocstoreOverrides, GroupsValuesAndMerges) {
  const double missing = host_missing_value('.');
  write_overrides({{"x", "lost", 9, "Q", ""},        // no group yet: reported, left out
                   {"a", "", 1.5, "o", ""},          // _OUTPUT_ a = 1.5
                   {"b", "text", missing, "O", ""},  // _OUTPUT_ b = "text"
                   {"c", "", missing, "D", ""},      // _DATA_, nothing added
                   {"d", "v1", missing, "C", "grp"},
                   {"e", "w", 2, "c", "grp"},        // the number wins over the text
                   {"f", "", 3, "Z", ""}},           // the previous group: grp
                  true);
  Object* all = nullptr;
  ASSERT_EQ(build(&all), 0) << log_;
  ASSERT_NE(all, nullptr);
  EXPECT_NE(log_.find("Scalar override 1 names no group"), std::string::npos) << log_;
  const AttributeItem output = get(all, "_OUTPUT_");
  ASSERT_EQ(output.type, ty::object);
  EXPECT_EQ(get(output.v.obj, "a").v.d, 1.5);
  EXPECT_EQ(text(get(output.v.obj, "b")), "text");
  EXPECT_EQ(get(output.v.obj, "x").type, 0);
  const AttributeItem data = get(all, "_DATA_");
  ASSERT_EQ(data.type, ty::object);
  EXPECT_EQ(get(data.v.obj, "c").type, 0);
  const AttributeItem grp = get(all, "grp");
  ASSERT_EQ(grp.type, ty::object);
  EXPECT_EQ(text(get(grp.v.obj, "d")), "v1");
  EXPECT_EQ(get(grp.v.obj, "e").v.d, 2);
  EXPECT_EQ(get(grp.v.obj, "f").v.d, 3);
}

TEST_F(DocstoreOverrides, WithoutCValue2OnlyCGroupsAreLeftOut) {
  write_overrides({{"a", "", 1, "O", ""}, {"b", "", 2, "C", ""}}, false);
  Object* all = nullptr;
  ASSERT_EQ(build(&all), 0) << log_;
  EXPECT_EQ(get(get(all, "_OUTPUT_").v.obj, "a").v.d, 1);
  EXPECT_NE(log_.find("Scalar override 2 names a C group"), std::string::npos) << log_;
}

TEST_F(DocstoreOverrides, ARequiredVariableMissingIsRefused) {
  write_overrides({{"a", "x", 0, "O", ""}}, true, false);
  Object* all = nullptr;
  EXPECT_EQ(build(&all), st::make(0x801222BDu));
}

}  // namespace
}  // namespace document_test
