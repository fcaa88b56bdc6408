// GENDOC.DOCUMENT as an object: creation, re-use for a new run, the
// environment manager it owns, and its end.
#include "gendoc_fixture.h"

namespace testing_support {
namespace {

class DocumentObject : public GendocTest {
 protected:
  // Asks the current manager for a font with a record that names just the family. The record is
  // the same each time, so equal pointers mean that the font was kept. The manager is read afresh
  // because renew replaces it.
  Object* font_of(Object* doc) {
    AttributeItem record[kEnvSlots] = {};
    record[envslot::font_family] = item_text(attr::font_face, "Times");
    AttributeItem items[2] = {gen_record_item(0, record), item_obj_out(0)};
    EXPECT_EQ(wobmth(gendoc_data(doc)->env_mgr, nullptr, sel::get_font, 2, items), 0);
    return items[1].v.obj;
  }
};

// The new document takes its package from its own class, and the manager is found in that same
// package, already bound to the document's style.
TEST_F(DocumentObject, NewMakesTheManagerInItsOwnPackage) {
  Object* doc = document();
  ASSERT_NE(doc, nullptr);
  DocumentData* d = gendoc_data(doc);
  EXPECT_EQ(d->package.view(), "TDOC");
  EXPECT_EQ(recorder().managers_made, 1);
  EXPECT_EQ(d->env_mgr->cls->layout->name, "TDOC.ENV_MGR");
  EXPECT_EQ(envmgr_data(d->env_mgr)->style, style_);
  EXPECT_NE(d->string_manager, nullptr);
  AttributeItem package = item_of(attr::package_name, ty::text);
  ASSERT_EQ(wobmth(doc, nullptr, sel::get_attrs, 1, &package), 0);
  EXPECT_EQ(package.text_view(), "TDOC");
  host_delete(doc);
}

// Changing the package name does nothing to the existing manager; the new name is used when renew
// makes the next one. Two packages are therefore recorded, the first from creation.
TEST_F(DocumentObject, RenewMakesTheManagerInThePackageItNames) {
  add_test_package("TDOC2");
  Object* doc = document();
  AttributeItem package = item_text(attr::package_name, "TDOC2");
  ASSERT_EQ(wobmth(doc, nullptr, sel::set_attrs, 1, &package), 0);
  ASSERT_EQ(send(doc, sel::renew, {item_obj(attr::style, style_)}), 0);
  ASSERT_EQ(recorder().manager_packages.size(), 2u);
  EXPECT_EQ(recorder().manager_packages.back(), "TDOC2");
  EXPECT_EQ(recorder().count("doc", sel::flush), 1);
  host_delete(doc);
}

// Fonts outlive a manager if clear_first is 0. The counts follow from that: one made and none
// deleted after the first renew, one deleted by the second renew, a second one made on the next
// request, and that one deleted with the document.
TEST_F(DocumentObject, RenewEmptiesFontsUnlessAskedToKeepThem) {
  Object* doc = document();
  Object* font = font_of(doc);
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(send(doc, sel::renew, {item_i32(attr::clear_first, 0)}), 0);
  EXPECT_EQ(recorder().fonts_deleted, 0);
  EXPECT_EQ(font_of(doc), font) << "the new manager finds the kept font";
  EXPECT_EQ(recorder().fonts_made, 1);
  ASSERT_EQ(send(doc, sel::renew), 0);
  EXPECT_EQ(recorder().fonts_deleted, 1);
  EXPECT_NE(font_of(doc), nullptr);
  EXPECT_EQ(recorder().fonts_made, 2);
  host_delete(doc);
  EXPECT_EQ(recorder().fonts_deleted, 2) << "delete deletes the fonts the table holds";
}

// new_envmgr on a document that has a manager keeps the same object and gives it the new style and
// string manager. The cache has to be emptied then, because its environments were built from the
// old style's elements.
TEST_F(DocumentObject, SecondNewEnvmgrRebindsAndEmptiesTheCache) {
  Object* doc = document();
  Object* manager = gendoc_data(doc)->env_mgr;
  ASSERT_EQ(send(doc, sel::doc_start, {item_text(attr::style, "Body")}), 0);
  ASSERT_EQ(send(doc, sel::paragraph_start, {item_text(attr::style, "UserText")}), 0);
  ASSERT_EQ(send(doc, sel::paragraph_end), 0);
  // The ended paragraph stays in the cache; the document's own bracket is not counted.
  EXPECT_EQ(envmgr_data(manager)->cache_count, 1);
  Object* other = make("TDOC", "STYLE");
  ASSERT_EQ(send(doc, sel::new_envmgr, {item_obj(attr::style, other), item_obj(attr::env_string_manager, manager_)}),
            0);
  EXPECT_EQ(gendoc_data(doc)->env_mgr, manager);
  EXPECT_EQ(recorder().managers_made, 1);
  EXPECT_EQ(envmgr_data(manager)->cache_count, 0);
  EXPECT_EQ(envmgr_data(manager)->style, other);
  EXPECT_EQ(envmgr_data(manager)->string_manager, manager_);

  // Only once the manager is deleted does new_envmgr make another one.
  ASSERT_EQ(send(doc, sel::del_envmgr), 0);
  EXPECT_EQ(gendoc_data(doc)->env_mgr, nullptr);
  ASSERT_EQ(send(doc, sel::new_envmgr), 0);
  EXPECT_EQ(recorder().managers_made, 2);
  host_delete(doc);
}

// term does all the closing work itself with a document and a table still open, and it ends the
// document. That is why there is no host_delete here and why the checks read the recorder.
TEST_F(DocumentObject, TermEndsClosesAndDeletesOnce) {
  Object* doc = document();
  ASSERT_EQ(send(doc, sel::doc_start, {item_text(attr::style, "Body")}), 0);
  ASSERT_EQ(send(doc, sel::table_start), 0);
  // Taken with both brackets open, so an increase shows that term let their environments go.
  const int32_t environments = recorder().environments_deleted;
  // Deleting the string manager twice, or a table left open, would trouble the sanitizers.
  EXPECT_EQ(send(doc, sel::term), 0);
  EXPECT_EQ(recorder().count("doc", sel::close), 1);
  EXPECT_EQ(recorder().tables_deleted, 1);
  EXPECT_GT(recorder().environments_deleted, environments);
}

// format_paragraph opens and closes a bracket in one event, which leaves its environment in the
// cache until end_run empties it. The manager itself remains in place.
TEST_F(DocumentObject, EndRunFlushesAndEmptiesTheCache) {
  Object* doc = document();
  ASSERT_EQ(send(doc, sel::doc_start, {item_text(attr::style, "Body")}), 0);
  ASSERT_EQ(send(doc, sel::format_paragraph, {item_text(attr::style, "UserText")}), 0);
  EXPECT_EQ(manager_of(doc)->cache_count, 1);
  ASSERT_EQ(send(doc, sel::end_run), 0);
  EXPECT_EQ(manager_of(doc)->cache_count, 0);
  EXPECT_EQ(recorder().count("doc", sel::flush), 1);
  host_delete(doc);
}

}  // namespace
}  // namespace testing_support
