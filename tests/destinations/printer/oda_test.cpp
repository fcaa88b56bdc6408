// PRINTER.ODA: the style a printer uses when the request names none, the
// file kind of the driver, the new-body rules and message 717, and the
// failed-document guard.
#include <gtest/gtest.h>

#include "printer_fixture.h"
#include "support/title_line_double.h"
#include "yol/include/output_paths.h"
#include "yol/include/yol_services.h"

#include "host/core/narrowing.h"

namespace {
using printer_test::PrinterTest;

TEST_F(PrinterTest, AnUnnamedStyleIsThePrintersWithoutANote) {
  // The brackets make an empty argument visible: a note about an unnamed style would read "M225
  // []", the text counted below.
  host_message_define(580, 225, "M225 [%1] [%2]");
  ASSERT_EQ(present({item_text(attr::file_path, path("s.pdf")), item_i32(attr::pdf, 1)}), 0) << log_;
  EXPECT_EQ(count_in_log("M225 []"), 0) << "no note names an empty style\n" << log_;
}

TEST_F(PrinterTest, TheFileKindFollowsTheDriver) {
  const struct {
    const char* name;
    int16_t kind_item;
    int32_t file_kind;
  } cases[] = {
      {"k.pdf", attr::pdf, psofile::pdf},
      {"k.ps", attr::postscript, psofile::postscript},
  };
  // Both rounds go through the same fixture member, so the adapter is deleted and its pointer
  // cleared before the next driver is tried. The second case therefore starts from a new adapter
  // and not from the first one's file.
  for (const auto& c : cases) {
    ASSERT_EQ(present({item_obj(attr::style, copy_style_), item_text(attr::file_path, path(c.name)),
                       item_i32(c.kind_item, 1)}),
              0)
        << log_;
    EXPECT_EQ(pso_oda(adapter_)->file_kind, c.file_kind) << c.name;
    EXPECT_EQ(pso_oda(adapter_)->no_file, 0) << c.name;
    host_delete(adapter_);
    adapter_ = nullptr;
  }
}

TEST_F(PrinterTest, NewBodyMessageOnceAndNothingBeforeOutput) {
  host_message_define(580, 717, "M717");
  // The same request is presented twice with a new-body mode, yet the message may appear once in
  // the log.
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(present({item_obj(attr::style, copy_style_), item_text(attr::file_path, path("b.pdf")),
                       item_i32(attr::pdf, 1), item_i32(attr::newfile, psobody::setup)}),
              0)
        << log_;
  EXPECT_EQ(count_in_log("M717"), 1) << log_;
  PsoOdaData* d = pso_oda(adapter_);
  ASSERT_NE(d->document, nullptr);
  // Nothing written yet: no new body whatever the mode.
  EXPECT_EQ(send(adapter_, sel::new_body, {item_i32(attr::positional, psobody::setup)}), 0) << log_;
  // The length of the file name is the witness: a new body would move on to a numbered name such
  // as "b1.pdf", one character longer than "b.pdf".
  EXPECT_EQ(pso_doc(d->document)->file_name.length, size32(path("b.pdf").size()));
  // Something written, but another mode asks: still none.
  pso_doc(d->document)->page_has_content = 1;
  // The document was presented with the set-up mode, so a request made for by-group does not match
  // it and is answered with success but no new file.
  EXPECT_EQ(send(adapter_, sel::new_body, {item_i32(attr::positional, psobody::by_group)}), 0) << log_;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "b1.pdf"));
  // The mode that asks: the next numbered file.
  EXPECT_EQ(send(adapter_, sel::new_body, {item_i32(attr::positional, psobody::setup)}), 0) << log_;
  // The first file appears on disk when its body is ended, so its existence shows that the new
  // body was begun.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "b.pdf")) << log_;
}

TEST_F(PrinterTest, AFailedDocumentStopsTheAdapter) {
  ASSERT_EQ(present({item_obj(attr::style, copy_style_), item_text(attr::file_path, path("f.pdf")),
                     item_i32(attr::pdf, 1)}),
            0)
      << log_;
  PsoOdaData* d = pso_oda(adapter_);
  // An arbitrary count that renewing would be expected to change; finding 3 afterwards shows that
  // the guard returned before the title cache was touched.
  d->cached_at_page_start = 3;
  pso_doc(d->document)->failed = 1;
  // Taken after the document is marked as failed, so the comparison at the end covers both the
  // renew and the second present. Each must answer "reported", which tells the caller that the
  // failure needs no further message.
  const size_t logged = log_.size();
  EXPECT_TRUE(status_is(send(adapter_, sel::renew), st::reported));
  EXPECT_EQ(d->cached_at_page_start, 3) << "the title cache stays as it was";
  EXPECT_TRUE(status_is(present({item_text(attr::file_path, path("g.pdf"))}), st::reported));
  EXPECT_EQ(log_.size(), logged) << "nothing more is logged";
}

// Titles handed over to be held (not to be written now) go into the title
// cache unwritten: no page is begun for them.
TEST_F(PrinterTest, HeldTitlesAreCachedNotWritten) {
  ASSERT_EQ(present({item_obj(attr::style, copy_style_), item_text(attr::file_path, path("t.pdf")),
                     item_i32(attr::pdf, 1)}),
            0)
      << log_;
  // The class has to be registered before an instance can be made from it by name.
  testing_support::add_title_line_class("TPTL");
  Object* line = nullptr;
  ASSERT_EQ(host_new_inst("tptl", "title", &line, nullptr), 0);
  testing_support::set_title_line(line, 'C', yolstxt(manager_, "Held title", 10));
  Object* list[1] = {line};
  // An object array travels as one item: the count goes in the counted length and the pointer
  // leads to the caller's array. The list and the line must therefore stay alive during the send.
  AttributeItem titles = item_of(attr::positional, kObjectArrayType);
  titles.v.counted.len = 1;
  titles.p.ptr = list;
  ASSERT_EQ(send(adapter_, sel::title, {item_obj(attr::positional, manager_), titles}), 0) << log_;
  PsoOdaData* d = pso_oda(adapter_);
  EXPECT_EQ(d->cached_at_page_start, 1);
  // The cached text is compared by its stored length, without relying on a terminator.
  EXPECT_EQ(std::string(d->titles[0].text.text, static_cast<size_t>(d->titles[0].text.length)), "Held title");
  EXPECT_EQ(pso_doc(d->document)->initialised, 0) << "nothing written, no page begun";
  // The test made the line and deletes it itself, after the last check.
  host_delete(line);
}
// Under the by-group new-body mode a by-group level begins a new body once
// something was written; another level does not.
TEST_F(PrinterTest, AByGroupLevelBeginsANewBody) {
  // The document is opened with the by-group mode; the flag on a level then decides whether that
  // level matches it.
  ASSERT_EQ(present({item_obj(attr::style, copy_style_), item_text(attr::file_path, path("g.pdf")),
                     item_i32(attr::pdf, 1), item_i32(attr::newfile, psobody::by_group)}),
            0)
      << log_;
  PsoOdaData* d = pso_oda(adapter_);
  ASSERT_NE(d->document, nullptr);
  // Two nodes that differ in their flags alone: the first is marked by-group, the second has none
  // set.
  OutputPathNode group{};
  group.flags = pathflag::by_group;
  OutputPathNode plain{};
  EXPECT_EQ(send(adapter_, sel::directory_start, {item_ptr(attr::positional, &group)}), 0) << log_;
  EXPECT_EQ(pso_doc(d->document)->file_name.length, size32(path("g.pdf").size()))
      << "nothing written yet: no new body";
  // Content is marked by hand, which spares the test drawing a page. From here the level's flag is
  // the one condition left.
  pso_doc(d->document)->page_has_content = 1;
  EXPECT_EQ(send(adapter_, sel::directory_start, {item_ptr(attr::positional, &plain)}), 0) << log_;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "g.pdf")) << "not a by-group level";
  EXPECT_EQ(send(adapter_, sel::directory_start, {item_ptr(attr::positional, &group)}), 0) << log_;
  // The first body's file exists once that body is ended, so this shows that the group level began
  // another.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "g.pdf")) << log_;
  // The nodes are locals of this test, so the adapter's directory entry is cleared before they go
  // out of scope and the fixture tears the adapter down.
  d->directory_entry = nullptr;
}
}  // namespace
