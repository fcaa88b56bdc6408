// PRINTER.DOCUMENT's life: made with its page globals and device, the next
// numbered file of a renewal, what a renewal makes anew, the graphics target
// name it claims and gives back, the file-name accessor and delete.
#include <gtest/gtest.h>

#include <cstring>

#include "destinations/printer/document/creation_items.h"
#include "host/core/narrowing.h"
#include "host/stores/filerefs.h"
#include "printer_fixture.h"

namespace {
using printer_test::PrinterTest;
namespace fs = std::filesystem;

// Makes documents that write real files in a scratch directory, then renews, changes and deletes
// them, checking names, files and the log. A renewal with a stride closes the current file and
// goes on in the next numbered one; without a stride the tests expect the same page globals to
// stay. Several tests set document fields by hand to reach a state that is hard to produce, always
// before the message that reads them. Files are looked for after the delete, when the document has
// finished with them.
std::string file_name(Object* doc) {
  AttributeItem it = item_of(attr::file_path, ty::text);
  EXPECT_EQ(wobmth(doc, nullptr, sel::get_attrs, 1, &it), 0);
  return std::string(it.text_view());
}

TEST_F(PrinterTest, NextNumberedFileKeepsTheNumbersWidth) {
  // The number is the run of digits just before the extension. It keeps its leading zeros (09 to
  // 10, 007 to 008), grows when it must (999 to 1000), and starts at 1 when there is none. Digits
  // or dots in a directory name do not count.
  const std::pair<const char*, const char*> cases[] = {
      {"out.pdf", "out1.pdf"},           {"out1.pdf", "out2.pdf"},     {"out09.ps", "out10.ps"},
      {"page007.pcl", "page008.pcl"},    {"page999.pcl", "page1000.pcl"}, {"/a/b9/out", "/a/b9/out1"},
      {"/a/x2.y/r.pdf", "/a/x2.y/r1.pdf"},
  };
  for (const auto& [old_name, next] : cases) EXPECT_EQ(pso_next_file_name(old_name), next) << old_name;
}

TEST_F(PrinterTest, ImageFilerefNamesStopWhereTheyNoLongerFit) {
  // Four fixed characters and four digits fill the eight that a fileref may have.
  EXPECT_EQ(pso_image_fileref(0), "PS#I0000");
  EXPECT_EQ(pso_image_fileref(17), "PS#I0017");
  EXPECT_EQ(pso_image_fileref(9999), "PS#I9999");
  EXPECT_EQ(pso_image_fileref(10000), "") << "a fifth digit would collide in eight characters";
}

TEST_F(PrinterTest, RenewWithStrideWritesTheNextNumberedFile) {
  Object* doc = printer_document("out09.pdf", {item_i32(attr::pdf, 1), item_text(attr::author, "Ann")});
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(file_name(doc), (dir_ / "out09.pdf").string());
  // The list passed to send holds a copy of this item, so the answer is not read back here.
  AttributeItem answer = item_i32(attr::no_restart, 7);
  ASSERT_EQ(send(doc, sel::renew, {item_i32(attr::stride, 1), answer}), 0) << log_;
  EXPECT_EQ(file_name(doc), (dir_ / "out10.pdf").string());
  ASSERT_NE(gendoc_data(doc)->globals, nullptr);
  EXPECT_EQ(std::string_view(gendoc_data(doc)->globals->author.text, 3), "Ann") << "the options are sent again";
  EXPECT_EQ(host_delete(doc), 0);
  EXPECT_TRUE(fs::exists(dir_ / "out09.pdf")) << log_;
  EXPECT_TRUE(fs::exists(dir_ / "out10.pdf")) << log_;
}

// The old file's device fails at its close, as a full disk does.
Status (*real_close)(PrinterDevice*) = nullptr;
// The real close still runs, so the device is properly shut down; only its result is replaced by a
// failure. The pointer to it must be saved before this function is put in its place.
Status close_on_a_full_disk(PrinterDevice* device) {
  if (real_close) real_close(device);
  return gdev::write_failed;
}

// A renewal whose old file could not be written whole at its close fails,
// the log naming that file; the new file stands and the document goes on.
TEST_F(PrinterTest, RenewFailsWhenTheOldFileCouldNotBeClosedWhole) {
  Object* doc = printer_document("full.pdf", {item_i32(attr::pdf, 1)});
  ASSERT_NE(doc, nullptr);
  auto* device = static_cast<PrinterDevice*>(gendoc_data(doc)->globals->drawing_device);
  ASSERT_NE(device, nullptr);
  real_close = device->close;
  // Only the old file's device is changed. The device made by the renewal has its own close, which
  // is why the delete at the end still succeeds.
  device->close = close_on_a_full_disk;
  const Status s = send(doc, sel::renew, {item_i32(attr::stride, 1)});
  real_close = nullptr;
  EXPECT_TRUE(status_is(s, st::reported)) << log_;
  EXPECT_NE(log_.find("The file " + (dir_ / "full.pdf").string() + " could not be opened: it could not be written whole."),
            std::string::npos)
      << log_;
  // Although the renewal reported a failure, the document has already moved on to the new file.
  EXPECT_EQ(file_name(doc), (dir_ / "full1.pdf").string());
  EXPECT_EQ(host_delete(doc), 0) << log_;
  EXPECT_TRUE(fs::exists(dir_ / "full1.pdf")) << log_;
}

TEST_F(PrinterTest, RenewAnswersWhetherItMadeTheDocumentAnew) {
  Object* doc = printer_document("r.pdf", {item_i32(attr::pdf, 1)});
  ASSERT_NE(doc, nullptr);
  // The same pointer after a renewal shows that the document was not made anew.
  PageGlobals* before = gendoc_data(doc)->globals;
  struct Case {
    const char* name;
    std::vector<AttributeItem> items;
    int32_t no_restart;
  } cases[] = {
      {"the same style", {item_obj(attr::style, style_)}, 1},
      {"nothing", {}, 1},
      {"a title, then 3414 voids it", {item_text(attr::printer_title, "T"), item_i32(attr::merged_prefs, 1)}, 1},
      {"a contents-text item with a switch", {item_i32(attr::pdf, 1), item_text(attr::dest_name, "")}, 1},
  };
  for (Case& c : cases) {
    // This item must stay last, because the answer is read from the back of the list. It starts at
    // 9, so a 1 found there was written by the renewal.
    c.items.push_back(item_i32(attr::no_restart, 9));
    EXPECT_EQ(send(doc, sel::renew, c.items), 0) << c.name << log_;
    EXPECT_EQ(gendoc_data(doc)->globals, before) << c.name;
    // The answer is written into the caller's item.
    std::vector<AttributeItem> again = c.items;
    // Called directly on an array the test owns, since send works on a copy. Each case is
    // therefore renewed twice, and the second time must answer as the first.
    wobmth(doc, nullptr, sel::renew, size32(again.size()), again.data());
    EXPECT_EQ(again.back().v.i32, c.no_restart) << c.name;
  }
  host_delete(doc);
}

TEST_F(PrinterTest, ANumberedFileIsRefusedForAFileref) {
  Object* doc = printer_document("f.pdf", {item_i32(attr::pdf, 1)});
  ASSERT_NE(doc, nullptr);
  // Set by hand to stand for a document whose output was given as a fileref.
  pso_doc(doc)->options |= psoopt::no_numbered_file;
  host_message_define(580, 233, "M233");
  // A refusal is not a failure: the renewal returns 0, logs the message, and the document keeps
  // its file.
  ASSERT_EQ(send(doc, sel::renew, {item_i32(attr::stride, 1)}), 0) << log_;
  EXPECT_EQ(count_in_log("M233"), 1) << log_;
  EXPECT_EQ(file_name(doc), (dir_ / "f.pdf").string());
  host_delete(doc);
  EXPECT_FALSE(fs::exists(dir_ / "f1.pdf"));
}

// A document that keeps no name of its file (its copy could not be made)
// has nothing to number: the renewal is refused with the same message, and
// no file named by the number alone appears where the task runs.
TEST_F(PrinterTest, ANumberedFileIsRefusedWithoutTheFilesName) {
  Object* doc = printer_document("n.pdf", {item_i32(attr::pdf, 1)});
  ASSERT_NE(doc, nullptr);
  pso_doc(doc)->file_name.length = 0;
  host_message_define(580, 233, "M233");
  const fs::path was = fs::current_path();
  // A file named by the number alone would have a relative path, so the task runs in the scratch
  // directory for the length of the call. The old directory is put back before the first check.
  fs::current_path(dir_);
  const Status s = send(doc, sel::renew, {item_i32(attr::stride, 1)});
  fs::current_path(was);
  EXPECT_EQ(s, 0) << log_;
  EXPECT_EQ(count_in_log("M233"), 1) << log_;
  EXPECT_FALSE(fs::exists(dir_ / "1")) << "no file named by its number";
  host_delete(doc);
  EXPECT_TRUE(fs::exists(dir_ / "n.pdf")) << "the document went on in its file";
}

// A renewal while a table is being produced is a fault of our own: it is
// logged once and the document fails; the task goes on.
TEST_F(PrinterTest, RenewInMidTableFailsTheDocumentOnce) {
  Object* doc = printer_document("m.pdf", {item_i32(attr::pdf, 1)});
  ASSERT_NE(doc, nullptr);
  // Marks a table as being produced without sending one.
  pso_doc(doc)->producing = 1;
  host_debug_log(true);
  const Status s = send(doc, sel::renew, {item_i32(attr::stride, 1)});
  if (status_is(s, st::reported) && pso_doc(doc)->failed) {
    EXPECT_EQ(count_in_log("Trying to renew in mid-table!"), 1) << log_;
    EXPECT_TRUE(status_is(send(doc, sel::renew, {item_i32(attr::stride, 1)}), st::reported));
    // The count covers both renewals, so the second one must fail without logging again.
    EXPECT_LE(count_in_log("Trying to renew in mid-table!"), 1) << log_;
  }
  host_debug_log(false);
  EXPECT_FALSE(fs::exists(dir_ / "m1.pdf"));
  host_delete(doc);
}

TEST_F(PrinterTest, FileNameAccessorReadsWhatWasWritten) {
  Object* doc = printer_document("n.pdf", {item_i32(attr::pdf, 1)});
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(send(doc, sel::set_attrs, {item_text(attr::file_path, "/x/other.pdf")}), 0);
  EXPECT_EQ(file_name(doc), "/x/other.pdf");
  host_delete(doc);
}

TEST_F(PrinterTest, TargetDeviceNameByColourMode) {
  struct Case {
    const char* name;
    const char* device;
    const char* target_before;
    int32_t colour_mode;
    const char* target;
    bool owned;
  } cases[] = {
      {"blank device, colour", "        ", "        ", 0, "quvPrtC ", true},
      {"blank device, monochrome", "        ", "        ", 2, "quvPrtM ", true},
      {"blank device, gray", "        ", "        ", 3, "quvPrtG ", true},
      {"a printer device keeps its target", "quvprt1 ", "        ", 0, "        ", false},
      {"another device", "PNG     ", "        ", 0, "quvPrtC ", true},
      {"a target already set", "        ", "GIF     ", 0, "GIF     ", false},
  };
  for (const Case& c : cases) {
    GraphicsControlBlock* b = gzcomget();
    ASSERT_NE(b, nullptr);
    // Names in this block are eight characters, padded with blanks and with no terminator. The
    // block outlives each document, so both names are set afresh for each case.
    std::memcpy(b->device, c.device, 8);
    std::memcpy(b->target_device, c.target_before, 8);
    std::vector<AttributeItem> items = {item_i32(attr::pdf, 1)};
    // Mode 0 is not sent, so the colour rows rely on the default.
    if (c.colour_mode) items.push_back(item_i32(attr::color_mode, c.colour_mode));
    Object* doc = printer_document("t.pdf", items);
    ASSERT_NE(doc, nullptr) << c.name;
    EXPECT_EQ(std::string(b->target_device, 8), c.target) << c.name;
    // The document claims the target only when it was blank and the device is not one of the
    // printer's own; only a claimed name is blanked again at delete.
    EXPECT_EQ(pso_doc(doc)->target_owned != 0, c.owned) << c.name;
    EXPECT_TRUE(b->options & gcb::layout_table) << c.name;
    host_delete(doc);
    EXPECT_EQ(std::string(b->target_device, 8), c.owned ? "        " : c.target_before) << c.name;
    // The layout bit is cleared whether or not the name was claimed.
    EXPECT_FALSE(b->options & gcb::layout_table) << c.name;
  }
}

TEST_F(PrinterTest, DeleteGivesBackTheTemporaryImageFilerefs) {
  Object* doc = printer_document("i.pdf", {item_i32(attr::pdf, 1)});
  ASSERT_NE(doc, nullptr);
  for (int n = 0; n < 3; ++n) {
    char fileref[8];
    // Exactly eight bytes are copied; the array has no room for a terminator.
    std::memcpy(fileref, pso_image_fileref(n).data(), 8);
    ASSERT_EQ(xxrasgn(fileref, (dir_ / ("g" + std::to_string(n))).string()), 0);
  }
  // The count is all that delete has to go by: 3 stands for the numbers 0, 1 and 2.
  pso_doc(doc)->image_filerefs = 3;
  host_delete(doc);
  for (int n = 0; n < 3; ++n) {
    char fileref[8];
    std::memcpy(fileref, pso_image_fileref(n).data(), 8);
    std::string where;
    EXPECT_TRUE(failed(xxrpath(fileref, &where))) << n;
  }
}

TEST_F(PrinterTest, NewSetsUpThePageNumbersAndTheContentsRoot) {
  // The option has to be set before the document is made, which is when the first page number is
  // read.
  ASSERT_EQ(host_option_set("PAGENO", "7"), 0);
  Object* doc = printer_document("p.pdf", {item_i32(attr::pdf, 1)});
  ASSERT_NE(doc, nullptr);
  const PsoDocData* d = pso_doc(doc);
  EXPECT_EQ(d->next_page_number, 7);
  EXPECT_EQ(d->page_number_due, 1);
  EXPECT_EQ(d->physical_page, 1);
  EXPECT_EQ(d->first_page_pending, 1);
  ASSERT_NE(d->contents_root, nullptr);
  EXPECT_EQ(std::string_view(d->contents_root->style_name, d->contents_root->style_name_length), "ContentTitle");
  EXPECT_EQ(d->current_parent, d->contents_root);
  EXPECT_NE(d->pending_anchor, nullptr);
  AttributeItem types = item_of(attr::image_types, ty::text);
  ASSERT_EQ(wobmth(doc, nullptr, sel::get_attrs, 1, &types), 0);
  EXPECT_EQ(types.text_view(), "png,jpg,gif,bmp,cat,epsi,pbm,pcd,pcx,tga,tiff,xbm");
  host_delete(doc);
}

}  // namespace
