// Styles written by the template compiler's `persist_yourself` into a real
// item store and restored by the main module: the style section's records,
// and what the restore resolves at its end (inheritance between elements,
// replacement elements, references) as the exported values show it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "host/core/narrowing.h"
#include "host/parsing/expressions.h"
#include "host/core/options.h"
#include "support/class_builder.h"
#include "tests/yol/styles/style_fixture.h"
#include "yol/styles/style_internal.h"
#include "yolm/quvyolm.h"

namespace {
using testing_support::StyleTest;

class StyleWriter;
StyleWriter* g_fixture = nullptr;

// The template-store path manager's place: `restore` (163) of a template by
// name restores the directory of that name.
Status restore_by_name(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*);

class StyleWriter : public StyleTest {
 protected:
  void SetUp() override {
    StyleTest::SetUp();
    host_register_module("quvyolm", quvyolm);
    testing_support::add_test_class({"TEST", "PATHS", "YOL.YOL", 64, {{sel::restore, restore_by_name, 1}}, {}});
    ASSERT_EQ(host_new_inst("TEST", "PATHS", &paths_, nullptr), 0);
    g_fixture = this;
  }
  void TearDown() override {
    g_fixture = nullptr;
    host_options_reset();
    unsetenv("QUVROOT");
    host_delete(paths_);
    StyleTest::TearDown();
  }

 public:
  // A style stored in a new directory of the store.
  void persist(Object* o, std::string_view name) {
    IsHandle dir = directory(name, is_access::write_new);
    AttributeItem items[2] = {item_stream(attr::positional, dir), item_obj(attr::positional, manager_)};
    EXPECT_EQ(send(o, sel::persist, items), 0) << name;
    close(dir);
  }
  // A new style restored from a directory; `asked_as` is the id it is asked for under.
  Object* restore(std::string_view name, int16_t asked_as = 0, Status* status = nullptr) {
    Object* o = style();
    IsHandle dir = directory(name, is_access::read);
    AttributeItem items[4] = {item_stream(attr::positional, dir), item_obj(attr::positional, manager_), item_obj(attr::positional, paths_),
                              item_obj(asked_as, nullptr)};
    Status s = send(o, sel::restore, std::span(items, 4));
    close(dir);
    if (status) *status = s;
    else EXPECT_EQ(s, 0) << name << log_;
    return o;
  }

 protected:
  IsHandle directory(std::string_view name, int32_t access) {
    IsHandle h = 0;
    EXPECT_EQ(xysopen(store_, &h, name.data(), size32(name.size()), nullptr, is_kind::directory,
                      access, nullptr),
              0)
        << name;
    if (h) open_.push_back(h);
    return h;
  }

  // An element of a style template, by name, with its from name.
  Object* element(Object* templ, std::string_view name, std::string_view from = {}) {
    Object* e = style(name);
    attach(templ, name, e);
    if (!from.empty()) style_data(e)->from_name = handle(from);
    return e;
  }
  void derive(Object* templ, std::string_view parent) {
    AttributeItem items[2] = {item_of(attr::parent, ty::handle), item_i32(attr::tmpl_kind, tkind::names_template)};
    items[0].v.ptr = handle(parent);
    ASSERT_EQ(send(templ, sel::set_attrs, items), 0);
  }
  // The element of a restored template (its own or one it derives).
  Object* in(Object* templ, std::string_view name) {
    ElementEntry* e = template_find_object(template_data(templ), handle(name));
    return e ? e->inline_area.reference.object : nullptr;
  }
  std::string of(Object* templ, std::string_view element, int16_t id) {
    Object* e = in(templ, element);
    return e ? value(e, id) : "no element";
  }
  StyleAttribute colour(int32_t id, std::string_view name, uint8_t kind) {
    StyleAttribute r{};
    r.id = id;
    r.type = stytype::colour;
    r.value.colour.name = handle(name);
    r.value.colour.kind = kind;
    return r;
  }

  Object* paths_ = nullptr;
};

Status restore_by_name(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!g_fixture || count < 4) return st::bad_item;
  const std::string name = style_text(static_cast<StringHandle>(items[0].v.ptr));
  Status s = 0;
  items[3].v.obj = g_fixture->restore(name, items[2].id, &s);
  return s;
}

TEST_F(StyleWriter, StyleSectionRecords) {
  Object* s = style("Data");
  ASSERT_NE(s, nullptr);
  std::memset(template_data(s)->flags, 0, kFlagAreaSize);
  style_data(s)->from_name = handle("Base");
  style_data(s)->replacement = 1;
  ASSERT_EQ(set(s, {{675, "2CM"}}), 0);
  persist(s, "data");

  IsHandle dir = directory("data", is_access::read);
  const std::vector<uint8_t> bytes = member_bytes(dir, "_def_");
  close(dir);
  Bytes want;
  const uint8_t zero[kFlagAreaSize] = {};
  want.i16(613).i64(1).i16(105).i32(kFlagAreaSize);
  want.b.insert(want.b.end(), zero, zero + kFlagAreaSize);
  want.i16(615).i32(kFlagAreaSize);
  want.b.insert(want.b.end(), template_data(s)->set_mask, template_data(s)->set_mask + kFlagAreaSize);
  want.i16(628).i32(1).i32(0).i32(0).i16(622).i16(138).i16(66).i16(0).i32(tkind::plain_text).i16(614);
  // The style section: version and replacement flag, from name, counts, records.
  want.i16(613).i64(1).i32(1);
  want.i16(1649).i16(1);
  want.i16(628).i32(1).i32(0).i32(0).i16(622);
  want.i16(4).u8(0).i16(675).i64(0x4000000000000000).i16(2).i16(3);  // 2.0, the text "2", unit cm
  want.i16(614);
  EXPECT_EQ(bytes, want.b);

  Object* back = restore("data");
  EXPECT_EQ(style_data(back)->replacement, 1);
  EXPECT_EQ(text(style_data(back)->from_name), "Base");
}

// The option's own "!QUVROOT/.." must not lead out of QUVROOT either: such a
// location is not used, and image texts stay relative.
TEST_F(StyleWriter, ATextureLocationThatClimbsOutOfQuvrootIsNotUsed) {
  setenv("QUVROOT", "/opt/root", 1);
  const struct {
    const char* option;
    const char* image;
  } cases[] = {
      {"!QUVROOT/../etc", "a.png"},
      {"!quvroot/tex/../../..", "a.png"},
      {"!QUVROOT/tex/../img", "/opt/root/tex/../img/a.png"},  // stays inside: used
  };
  int n = 0;
  for (const auto& c : cases) {
    ASSERT_EQ(host_option_set("TEXTURELOC", c.option), 0);
    log_.clear();
    Object* s = style("Data");
    ASSERT_NE(s, nullptr);
    StyleAttribute image{};
    image.id = 678;
    image.type = stytype::text;
    image.value.text.text = handle("!TEXTURELOC/a.png");
    ASSERT_EQ(put(s, image), 0);
    AttributeItem self_inherit = item_flag(attr::self_inherit, 1);  // resolves itself when restored
    ASSERT_EQ(send(s, sel::set_attrs, self_inherit), 0);
    const std::string name = "tex" + std::to_string(n++);
    persist(s, name);
    EXPECT_EQ(value(restore(name), 678), c.image) << c.option;
    EXPECT_EQ(logged("leaves QUVROOT"), std::string(c.image) == "a.png") << c.option << log_;
  }
}

TEST_F(StyleWriter, ValuesOfEveryKindComeBack) {
  ASSERT_EQ(host_option_set("TEXTURELOC", "!quvroot/tex"), 0);
  setenv("QUVROOT", "/opt/root", 1);
  Object* s = style("Data");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(set(s, {{675, "1.5in"}, {2343, "c"}, {681, "auto"}, {874, "bold"}}), 0);
  ASSERT_EQ(put(s, colour(666, "DMSRED", 1)), 0);          // resolved when read, as "DMRED"
  ASSERT_EQ(put(s, colour(427, "no_such_colour", 1)), 0);  // unknown: black, blanks for underscores
  StyleAttribute image{};
  image.id = 678;
  image.type = stytype::text;
  image.value.text.text = handle("!TEXTURELOC/a.png");
  ASSERT_EQ(put(s, image), 0);
  image.id = 696;
  image.value.text.text = handle("x!TEXTURELOC");
  ASSERT_EQ(put(s, image), 0);
  image.id = 697;
  image.value.text.text = handle("!TEXTURELOC/../../etc/passwd");
  ASSERT_EQ(put(s, image), 0);
  StyleAttribute computed = function(668, stysub::expression, "");
  ASSERT_EQ(xowrpars(s->pool, "upcase(_val_) || 'en'", -1 + sizeof "upcase(_val_) || 'en'",
                     &computed.value.function.expression),
            0);
  ASSERT_EQ(put(s, computed), 0);
  xowrfret(computed.value.function.expression);
  AttributeItem self_inherit = item_flag(attr::self_inherit, 1);  // resolves itself when restored
  ASSERT_EQ(send(s, sel::set_attrs, self_inherit), 0);
  persist(s, "data");

  Object* back = restore("data");
  EXPECT_EQ(value(back, 675), "1.5 2");
  EXPECT_EQ(value(back, 2343), "C");
  EXPECT_EQ(value(back, 681), "-1");
  EXPECT_EQ(value(back, 874), "5");
  EXPECT_EQ(value(back, 666), "#FF0000");
  const auto* unknown = static_cast<const StyleColour*>(exported(back, 427).v.ptr);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->kind, kColourUnknown);
  EXPECT_STREQ(unknown->text, "");
  EXPECT_EQ(text(unknown->name), "no such colour");
  EXPECT_EQ(value(back, 678), "/opt/root/tex/a.png");
  EXPECT_EQ(value(back, 696), "x!TEXTURELOC");  // the marker counts at the start only
  EXPECT_EQ(value(back, 697), "none");          // a location that climbs out is not used
  // The compiled expression comes back with its text constant, evaluated per value.
  AttributeItem copy[1] = {item_obj_out(attr::positional)};
  ASSERT_EQ(send(back, sel::duplicate, copy), 0);
  made_.push_back(copy[0].v.obj);
  AttributeItem cell = item_text(attr::positional, "gre");
  ASSERT_EQ(send(copy[0].v.obj, sel::format_val, cell), 0);
  EXPECT_EQ(value(copy[0].v.obj, 668), "#00FF00");
}

TEST_F(StyleWriter, DamagedStyleSections) {
  Object* s = style("Data");
  ASSERT_NE(s, nullptr);
  persist(s, "data");
  IsHandle dir = directory("data", is_access::read);
  std::vector<uint8_t> good = member_bytes(dir, "_def_");
  close(dir);
  good.resize(good.size() - 2);  // without the style section's end tag
  const struct {
    const char* name;
    void (*tail)(Bytes&);
  } cases[] = {
      {"counts0", [](Bytes& b) { b.i16(628).i32(0).i32(0).i32(0).i16(622); }},  // 622 after counts of 0 and 0
      {"no_counts", [](Bytes& b) { b.i16(622); }},
      {"twice", [](Bytes& b) { b.i16(628).i32(0).i32(1).i32(0).i16(622).i16(12).u8(0).i16(666).i16(622); }},
      {"too_many", [](Bytes& b) { b.i16(628).i32(100000).i32(0).i32(0).i16(622); }},
      {"unknown", [](Bytes& b) { b.i16(999); }},
  };
  for (const auto& c : cases) {
    Bytes b;
    b.b = good;
    c.tail(b);
    b.i16(614);
    IsHandle d = directory(c.name, is_access::write_new);
    put_member(d, "_def_", b.b);
    IsHandle strings = directory("data", is_access::read);
    put_member(d, "_strings_", member_bytes(strings, "_strings_"));
    close(strings);
    close(d);
    Status st = 0;
    restore(c.name, 0, &st);
    EXPECT_TRUE(status_is(st, st::stream_unreadable)) << c.name << " " << std::hex << st;
  }
}

TEST_F(StyleWriter, InheritanceAlongFromNames) {
  Object* t = style("Styles");
  ASSERT_NE(t, nullptr);
  Object* a = element(t, "A", "B");
  Object* b = element(t, "B", "C");
  Object* c = element(t, "C");
  ASSERT_EQ(set(a, {{675, "1in"}, {666, "red"}}), 0);
  ASSERT_EQ(set(b, {{690, "2in"}}), 0);
  ASSERT_EQ(set(c, {{674, "3in"}, {666, "blue"}}), 0);
  Object* x = element(t, "X", "Y");  // X from Y, Y from X: a cycle
  Object* y = element(t, "Y", "X");
  ASSERT_EQ(set(x, {{675, "4in"}}), 0);
  ASSERT_EQ(set(y, {{690, "5in"}}), 0);
  element(t, "Alone", "Nowhere");  // a from name that names nothing: no message
  persist(t, "styles");

  Object* back = restore("styles");
  EXPECT_EQ(of(back, "A", 675), "1 2");
  EXPECT_EQ(of(back, "A", 690), "2 2");
  EXPECT_EQ(of(back, "A", 674), "3 2");
  EXPECT_EQ(of(back, "A", 666), "#FF0000");  // its own value wins
  EXPECT_EQ(of(back, "B", 666), "#0000FF");
  EXPECT_TRUE(logged("M190")) << log_;
  // The element whose from element led back keeps its own attributes only.
  const bool x_alone = of(back, "X", 690) == "none", y_alone = of(back, "Y", 675) == "none";
  EXPECT_NE(x_alone, y_alone);
  EXPECT_EQ(of(back, "X", 675), "4 2");
  EXPECT_EQ(of(back, "Y", 690), "5 2");
  EXPECT_EQ(of(back, "Alone", 675), "none");
}

TEST_F(StyleWriter, ParentTemplatesAndReplacementElements) {
  // The parent: Header inherits from Base; Data inherits its own name's
  // element from nothing (no parent: message 186).
  Object* p = style("parent");
  Object* p_base = element(p, "Base");
  Object* p_header = element(p, "Header", "Base");
  ASSERT_EQ(set(p_base, {{666, "red"}, {427, "white"}}), 0);
  (void)p_header;
  Object* p_data = element(p, "Data");
  ASSERT_EQ(set(p_data, {{666, "green"}, {690, "7in"}}), 0);
  persist(p, "parent");

  // The top: a replacement for Base, and Data inheriting the parent's Data,
  // with a local record of its own that the first level skips.
  Object* t = style("top");
  derive(t, "parent");
  Object* t_base = element(t, "Base");
  style_data(t_base)->replacement = 1;
  ASSERT_EQ(set(t_base, {{666, "blue"}}), 0);
  Object* t_data = element(t, "Data", "Data");
  ASSERT_EQ(set(t_data, {{675, "1in"}, {674, "2in"}}), 0);
  style_data(t_data)->static_list->local = 1;  // the newest record: 674
  // A reference chain across elements: Note.fg -> Data.fg (the parent's) ...
  Object* note = element(t, "Note");
  ASSERT_EQ(put(note, reference(666, "Data", 666)), 0);
  ASSERT_EQ(put(note, reference(427, "Header", 427)), 0);
  persist(t, "top");

  Object* back = restore("top");
  EXPECT_EQ(of(back, "Header", 666), "#0000FF");  // inherits the replacement
  EXPECT_EQ(of(back, "Header", 427), "none");      // the replaced element's own values are gone
  EXPECT_EQ(of(back, "Data", 666), "#00FF00");
  EXPECT_EQ(of(back, "Data", 690), "7 2");
  EXPECT_EQ(of(back, "Data", 675), "1 2");
  EXPECT_EQ(of(back, "Data", 674), "none");  // local: skipped at the self-named level
  EXPECT_EQ(of(back, "Note", 666), "#00FF00");
  EXPECT_EQ(of(back, "Note", 427), "none");
  EXPECT_TRUE(logged("M207 top.Header(427)")) << log_;

  // The same self-named element in a template without a parent.
  Object* lone = style("lone");
  element(lone, "Data", "Data");
  persist(lone, "lone");
  restore("lone");
  EXPECT_TRUE(logged("M186 Data")) << log_;
}

TEST_F(StyleWriter, References) {
  Object* t = style("refs");
  Object* a = element(t, "A");
  Object* b = element(t, "B");
  Object* c = element(t, "C");
  ASSERT_EQ(put(a, reference(666, "B", 666)), 0);
  ASSERT_EQ(put(b, reference(666, "C", 666)), 0);
  ASSERT_EQ(set(c, {{666, "red"}, {871, "blue"}}), 0);
  ASSERT_EQ(put(a, reference(427, "C", 871)), 0);   // a text read as a colour
  ASSERT_EQ(put(a, reference(675, "C", 666)), 0);   // a colour for a dimension: 224
  ASSERT_EQ(put(a, reference(690, "Nobody", 666)), 0);  // 206
  Object* x = element(t, "X");
  Object* y = element(t, "Y");
  ASSERT_EQ(put(x, reference(666, "Y", 666)), 0);
  ASSERT_EQ(put(y, reference(666, "X", 666)), 0);
  // A chain of 21 references after the first: L0 -> L1 -> ... -> L21 -> C.
  for (int i = 0; i <= 21; ++i) {
    Object* l = element(t, "L" + std::to_string(i));
    const std::string next = i == 21 ? "C" : "L" + std::to_string(i + 1);
    ASSERT_EQ(put(l, reference(666, next, 666)), 0);
  }
  persist(t, "refs");

  Object* back = restore("refs");
  EXPECT_EQ(of(back, "A", 666), "#FF0000");
  EXPECT_EQ(of(back, "B", 666), "#FF0000");
  EXPECT_EQ(of(back, "A", 427), "#0000FF");
  EXPECT_EQ(of(back, "A", 675), "none");
  EXPECT_TRUE(logged("M224 refs.C(666)")) << log_;
  EXPECT_EQ(of(back, "A", 690), "none");
  EXPECT_TRUE(logged("M206 Nobody")) << log_;
  EXPECT_EQ(of(back, "X", 666), "none");
  EXPECT_EQ(of(back, "Y", 666), "none");
  EXPECT_TRUE(logged("M208 refs.Y(666)") || logged("M208 refs.X(666)")) << log_;
  EXPECT_TRUE(logged("M209")) << log_;
  EXPECT_TRUE(logged(" 20")) << log_;
  EXPECT_EQ(of(back, "L0", 666), "none");
  EXPECT_EQ(of(back, "L21", 666), "#FF0000");  // not part of the chain that failed

  // Restored as another template's parent, a style resolves no references.
  log_.clear();
  Object* as_parent = restore("refs", attr::parent);
  EXPECT_EQ(log_.find("M20"), std::string::npos) << log_;
  EXPECT_FALSE(style_resolved(style_data(in(as_parent, "A"))));
}

}  // namespace
