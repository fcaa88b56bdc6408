// The report-model format writer: the mapping events of a small format, a
// referenced format written first under a free name, a format written once,
// and the suffixes that keep names apart.
#include "yol/formats/report_formats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "tests/yol/formats/format_fixture.h"

using namespace testing_support;

namespace {

// ---- A markup document double: records each event as one line ----
std::vector<std::string>& events() {
  static std::vector<std::string> lines;
  return lines;
}

std::string value_of(const AttributeItem& it) {
  switch (it.type) {
    case ty::text:
      return std::string(it.text_view());
    case ty::i32:
      return std::to_string(it.v.i32);
    case ty::flag:
      return std::to_string(it.p.flag);
    case ty::dbl: {
      char b[32];
      std::snprintf(b, sizeof b, "%g", it.v.d);
      return b;
    }
    default:
      return "?";
  }
}

Status document_event_out(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  std::string line = std::to_string(items[0].v.i32);
  for (int32_t i = 1; i < n; ++i) line += " " + std::to_string(items[i].id) + "=" + value_of(items[i]);
  events().push_back(line);
  return 0;
}

class ReportFormats : public FormatSession {
 protected:
  void SetUp() override {
    FormatSession::SetUp();
    events().clear();
    add_test_class({"MARKUP",
                    "DOCUMENT",
                    "BASE.OBJECT",
                    8,
                    {{sel::event_out, document_event_out}},
                    {{attr::written_formats, 0, attraccess::read_write, ty::pointer, 0, 0, 0}}});
    document_ = make("markup", "document");
    writer_ = make("format", "quvreport");
  }
  void TearDown() override {
    // The document's delete hands its record of written formats to yoldfmt.
    AttributeItem it = item_of(attr::written_formats, ty::pointer);
    EXPECT_EQ(send(document_, sel::get_attrs, it), 0);
    EXPECT_EQ(yoldfmt(document_->pool, static_cast<Object*>(it.v.ptr)), 0);
    host_delete(writer_);
    host_delete(document_);
    FormatSession::TearDown();
  }
  // Writes the format into the document; the name it is written under.
  std::string write(std::string_view format, Status expected = 0) {
    AttributeItem items[3] = {item_obj(attr::target, document_), item_text(attr::format, format),
                              item_of(attr::written_name, ty::text)};
    EXPECT_EQ(send(writer_, sel::write, items), expected) << format << "\n" << log_;
    return std::string(items[2].text_view());
  }

  Object* document_ = nullptr;
  Object* writer_ = nullptr;
};

TEST_F(ReportFormats, AReferencedFormatIsWrittenFirstUnderAFreeName) {
  write_catalog_entry(
      "WORK", "Y", "FORMAT  ",
      CatalogEntry{entry_header(1), {EntryRecord{}.byte(2).byte(0).dbl(1).add(text_label("one"))}, {}, 1.0});
  EXPECT_EQ(write("Y"), "Y");

  // Y changes (a new stamp): the document's Y is another format now.
  CatalogEntry y{entry_header(1), {}, text_label("b").b, 2.0};
  y.ranges.push_back(EntryRecord{}.byte(1).byte(0x0C).dbl(1).dbl(5).add(text_label("a")));
  write_catalog_entry("WORK", "Y", "FORMAT  ", y);
  CatalogEntry x{entry_header(1), {EntryRecord{}.byte(2).byte(0).dbl(10).add(format_label("Y", 10, 2))}, {}, 3.0};
  write_catalog_entry("WORK", "X", "FORMAT  ", x);
  events().clear();
  EXPECT_EQ(write("X"), "X");

  const std::string options = "173 3473=8 282=1e-12 637=40 3208=1 3476=0 3479=0 3480=0 845=1 2712=1";
  const std::vector<std::string> expected = {
      "167 138=Y_A 103=Value",
      "171",
      options,
      "171 458=1",
      "169",
      "174",
      "172 3470=openopen 818=0 3481=1 3475=5 2712=1",
      "170 103=normal 818=0 287=a 2712=1",
      "174 458=1",
      "174",
      "172 3470= 818=0 3481=OTHER 3475= 2712=1",
      "170 103=normal 818=0 287=b 2712=1",
      "174 458=1",
      "169 458=1",
      "167 458=1",
      "167 138=X 103=Value",
      "171",
      options,
      "171 458=1",
      "169",
      "174",
      "172 3470= 818=0 3481=10 3475= 2712=1",
      "170 103=format 818=0 287=Y_A10.2 2712=1",
      "174 458=1",
      "169 458=1",
      "167 458=1",
  };
  EXPECT_EQ(events(), expected);

  // The same format again: written once, the first name given back.
  events().clear();
  EXPECT_EQ(write("X"), "X");
  EXPECT_TRUE(events().empty());
  // A name that is no user format of any catalog.
  write("NOSUCH", fmt_st::not_found);
}

TEST_F(ReportFormats, SuffixesCountInBaseTwentySixAndKeepTheField) {
  const struct {
    std::string name;
    int32_t n;
    std::string expected;
  } cases[] = {
      {"X", 1, "X_A"},
      {"X", 2, "X_B"},
      {"X", 26, "X_Z"},
      {"X", 27, "X_BA"},
      {std::string(29, 'N'), 1, std::string(29, 'N') + "_A"},
      {std::string(30, 'N'), 1, std::string(30, 'N') + "_A"},
      {std::string(31, 'N'), 1, std::string(30, 'N') + "_A"},  // loses its last character
  };
  for (const auto& c : cases) {
    char field[32];
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, c.name.data(), c.name.size());
    const int32_t length = singularize(field, size32(c.name.size()), c.n);
    EXPECT_EQ(std::string(field, static_cast<size_t>(length)), c.expected) << c.name << " " << c.n;
  }
}

}  // namespace
