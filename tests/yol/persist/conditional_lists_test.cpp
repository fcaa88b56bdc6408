/*
 * Follows lists of conditional rules through their whole life: building, preparing, evaluating,
 * copying, printing, storing and freeing. A rule has a condition and either an "as" part, a string
 * or object, or an "into" part, a value expression. yolsetf appends rules, yolresf resolves their
 * names and must run before yolgetf can pick the first rule that holds for a value. yolsgpf and
 * yolsgrf move a list to and from a store member, with strings kept in a separate table. Two test
 * classes, a writer and a style, record what the library sends to them.
 */
#include "yol/include/conditional_lists.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/options.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "tests/yol/strings/string_store_fixture.h"
#include "support/temp_libraries.h"
#include "yol/persist/conditional_list_entries.h"
#include "yol/persist/expression_strings.h"
#include "hostcm/memory_sink.h"
#include "yol/include/string_services.h"
#include "hostcm/tagged_writer.h"

using namespace testing_support;

namespace {

// Tokens the writer double received: texts as they stand, controls as numbers.
std::vector<std::string>& tokens() {
  // The class methods below are plain functions with no way to reach the fixture, so what they
  // record is kept in statics. These outlive a test, which is why SetUp clears them.
  static std::vector<std::string> t;
  return t;
}
int& style_deletes() {
  static int n = 0;
  return n;
}

Status writer_add(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  // Controls are kept as decimal text beside the words, so an expected list can hold "-2" or "-5"
  // between its texts.
  for (int32_t i = 0; i < n; ++i)
    tokens().push_back(items[i].type == ty::text ? std::string(items[i].text_view()) : std::to_string(items[i].v.i32));
  return 0;
}

// A style double: a name, its own stream (the name as a counted text), its
// source (one word through the writer), `duplicate` and a counted `delete`.
struct StyleData : YolData {
  char name[16];
};
StyleData* style(Object* o) { return data_of<StyleData>(o, o->cls); }

// style_restore reads exactly what is written here, one counted text. A change to one of the two
// needs the same change in the other.
Status style_persist(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem* items, Callable*) {
  const char* name = style(self)->name;
  return xyswrit(stream_of(items[0]), "*c", static_cast<int32_t>(std::strlen(name)), name);
}
Status style_restore(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem* items, Callable*) {
  std::string_view name;
  Status s = static_cast<TaggedCursor*>(items[0].v.ptr)->read_counted_text(&name);
  // At most 15 characters are copied into the 16-byte field, however long the stored text is. On a
  // failed read the name stays as it was.
  if (s == 0) std::memcpy(style(self)->name, name.data(), std::min<size_t>(name.size(), 15));
  return s;
}
Status style_source(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem* items, Callable*) {
  AttributeItem word = item_text(attr::positional, style(self)->name);
  return send(items[0].v.obj, sel::add, word);
}
// The first item receives the new object and the second says where it is to be placed; it is
// handed on unchanged, so the caller decides which pool holds the copy.
Status style_duplicate(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem* items, Callable*) {
  AttributeItem placement = items[1];
  Status s = host_new_inst("CLTEST", "STYLE", &items[0].v.obj, &placement);
  if (s == 0) std::memcpy(style(items[0].v.obj)->name, style(self)->name, 16);
  return s;
}
Status style_delete(Object* self, ClassRecord* ctx, int32_t, int32_t, AttributeItem*, Callable*) {
  ++style_deletes();
  // The call goes on from the parent of the class whose method is running. Without it the deletion
  // would be counted but the object's memory would stay in its pool, and the check in TearDown
  // would fail.
  return call_fixed(self, ctx->parent, sel::delete_, 0, nullptr);
}

// Resolves "_val_" to the current value, a number.
Status resolve_val(ExprNode* node, void*) {
  // Other names are left unresolved and still answer 0, so a rule such as "unknown > 1" is refused
  // later, when yolresf prepares it. The -8 is the same kind that the message about "_val_ * 2"
  // reports.
  if (std::string_view(node->name, static_cast<size_t>(node->name_length)) == "_val_") expr_make_current(node, -8);
  return 0;
}

class ConditionalLists : public StringStoreTest {
 protected:
  void SetUp() override {
    StringStoreTest::SetUp();
    add_test_class({"CLTEST", "WRITER", "YOL.YOL", 24, {{sel::add, writer_add}}, {}});
    add_test_class({"CLTEST",
                    "STYLE",
                    "YOL.YOL",
                    static_cast<int32_t>(sizeof(StyleData)),
                    {{183, style_persist},
                     {184, style_restore},
                     {1810, style_source},
                     {1848, style_duplicate},
                     {sel::delete_, style_delete}},
                    {}});
    tokens().clear();
    style_deletes() = 0;
    // Entries and trees get a pool of their own, so its count of live bytes can show that a test
    // gave everything back.
    lists_ = wmrpc(0, 4096, 0, session_->context);
  }
  void TearDown() override {
    // The fixture's list is freed before the bytes are counted. Whatever else a test puts into
    // this pool, such as a second list, a loose tree or a writer, it has to free itself.
    yoldelf(&list_, lists_);
    EXPECT_EQ(lists_->live_bytes, 0) << "every entry and tree is freed";
    xmpoold(lists_);
    // A failed ASSERT can leave a test before it ends its capture, and the captured text is a
    // local of that test.
    host_log_capture(nullptr);
    // The store is closed before the libraries end and the temporary ones are removed, because it
    // lives in them.
    if (store_dir_) xysclos(store_dir_, 4);
    host_libraries_end();
    libraries_.reset();
    StringStoreTest::TearDown();
  }

  // The tree belongs to the caller until yolsetf takes it into a list, which then frees it. A tree
  // that is not put into a list has to go through xowrfret.
  ExprNode* tree(std::string_view text) {
    ExprNode* t = nullptr;
    EXPECT_EQ(xowrpars(lists_, text.data(), size32(text.size()), &t), 0) << expr_error_detail();
    return t;
  }
  StringHandle text(std::string_view t) { return yolstxt(store_, t.data(), size32(t.size())); }
  Object* new_style(const char* name, Pool* pool = nullptr) {
    Object* o = nullptr;
    // A style is placed in the list pool by default, so one that is never deleted shows up as live
    // bytes in TearDown.
    AttributeItem placement = item_ptr(attr::pool, pool ? pool : lists_);
    EXPECT_EQ(host_new_inst("CLTEST", "STYLE", &o, &placement), 0);
    std::strncpy(style(o)->name, name, 15);
    return o;
  }
  // An empty condition becomes a null tree, which makes a rule that is never chosen.
  void as_rule(std::string_view condition, StringHandle string, Object* object = nullptr) {
    ASSERT_EQ(yolsetf(&list_, lists_, condition.empty() ? nullptr : tree(condition), nullptr, string, object), 0);
  }
  void into_rule(std::string_view condition, std::string_view value) {
    ASSERT_EQ(yolsetf(&list_, lists_, condition.empty() ? nullptr : tree(condition),
                      value.empty() ? nullptr : tree(value), nullptr, nullptr),
              0);
  }
  static std::string source(const ExprNode* t) {
    std::string s;
    EXPECT_EQ(expr_source(t, &s), 0);
    return s;
  }
  static int32_t length(ConditionalList list) {
    int32_t n = 0;
    for (; list; list = list->next) ++n;
    return n;
  }

  // ---- Stores: a temporary item store holding "_def_" and "_strings_" ----
  void open_store() {
    // The libraries are made here and not in SetUp, so tests that store nothing do without them.
    // Helpers that use store_dir_ need this call first.
    libraries_.emplace("condlists", TempLibraries::Help::present);
    ASSERT_EQ(xysopen(0, &store_dir_, ".", 1, nullptr, is_kind::store, is_access::write_new, nullptr), 0);
  }
  StringTable* table(int32_t mode) {
    // The first item is the answer cell for the table; the others give the store, the entry's name
    // and the mode. The table has to go back through drop.
    AttributeItem items[4] = {item_of(attr::positional, ty::pointer), item_stream(attr::positional, store_dir_), item_text(attr::positional, "_strings_"),
                              item_i32(attr::positional, mode)};
    EXPECT_EQ(send(store_, sel::string_table, items), 0);
    return static_cast<StringTable*>(items[0].v.ptr);
  }
  void drop(StringTable* t) {
    AttributeItem item = item_ptr(attr::positional, t);
    EXPECT_EQ(send(store_, sel::del_string_table, item), 0);
  }
  // Writes the list into "_def_" with a writing table; answers yolsgpf's status.
  Status persist(ConditionalList list) {
    StringTable* t = table(tblmode::write);
    IsHandle member = 0;
    EXPECT_EQ(xysopen(store_dir_, &member, "_def_", 5, nullptr, is_kind::member, is_access::write_new, nullptr), 0);
    // The status is kept while the member is closed and the table dropped, so a test of a refused
    // list can go on with the same store.
    Status s = yolsgpf(list, lists_, member, t);
    EXPECT_EQ(xysclos(member, 1), 0);
    drop(t);
    return s;
  }
  std::vector<uint8_t> member_bytes() {
    OpenRecord r{};
    IsHandle member = 0;
    EXPECT_EQ(
        xysopen(store_dir_, &member, "_def_", 5, nullptr, is_kind::member, is_access::read | is_access::whole, &r), 0);
    // The bytes are copied before the member is closed, so the result does not depend on the
    // buffer of the open record.
    std::vector<uint8_t> bytes(r.buffer, r.buffer + r.length);
    xysclos(member, 1);
    return bytes;
  }
  // Reads a list from the bytes with the stored "_strings_".
  Status restore(const std::vector<uint8_t>& bytes, ConditionalList* list, int64_t* left = nullptr) {
    StringTable* t = table(tblmode::read);
    TaggedCursor cursor(bytes.data(), static_cast<int64_t>(bytes.size()));
    // A failed read can leave entries in the list, so the caller frees it whatever the status. The
    // bytes left over tell whether the list used up its whole stream.
    Status s = yolsgrf(list, lists_, &cursor, t);
    if (left) *left = cursor.remaining();
    drop(t);
    return s;
  }

  Pool* lists_ = nullptr;
  ConditionalList list_ = nullptr;
  std::optional<TempLibraries> libraries_;
  IsHandle store_dir_ = 0;
};

// ---- Building, preparing and evaluating ----

TEST_F(ConditionalLists, EntriesAreAppendedInOrderAndLinkedBothWays) {
  as_rule("_val_ > 1", text("a"));
  into_rule("_val_ > 2", "'b'");
  as_rule("_val_ > 3", text("c"));
  ASSERT_EQ(length(list_), 3);
  EXPECT_EQ(list_->previous, nullptr);
  EXPECT_EQ(list_->next->previous, list_);
  EXPECT_EQ(list_->next->next->previous, list_->next);
  EXPECT_EQ(source(list_->next->value), "'b'");
  // Without a list cell there is nowhere to append. No trees are passed, so nothing is left to
  // free after the refusal.
  EXPECT_EQ(yolsetf(nullptr, lists_, nullptr, nullptr, nullptr, nullptr), st::bad_item);
}

TEST_F(ConditionalLists, TheFirstRuleWhoseConditionHoldsDecides) {
  StringHandle big = text("big");
  into_rule("", "'no'");  // no condition: never chosen
  as_rule("_val_ > 10", big);
  into_rule("_val_ < 0", "'neg'");
  into_rule("_val_ = 0", "");  // neither string, object nor value
  into_rule("_val_ > 5", "'mid'");
  int32_t widest = -1;
  // Five rules are in the list, but the one without a condition does not count, which gives 4. The
  // widest value is 3, from 'neg' and 'mid'.
  EXPECT_EQ(yolresf(list_, resolve_val, nullptr, &widest, 1), 4);
  EXPECT_EQ(widest, 3);

  // This address is only compared, not followed. It shows whether the object cell was written: an
  // "as" rule without an object sets it to null, an "into" rule leaves it alone.
  Object* const sentinel = reinterpret_cast<Object*>(&widest);
  // 20 satisfies both "_val_ > 10" and "_val_ > 5", and the earlier rule wins. 7 fails the first
  // three conditions and reaches "_val_ > 5". 3 fails them all.
  struct Case {
    double value;
    int32_t held;
    StringHandle string;
    Object* object;
    int32_t type;
    std::string text;
  } cases[] = {
      {20, 1, big, nullptr, exprres::number, ""},  // "as": the condition's result stays in the record
      {-4, 1, nullptr, sentinel, exprres::text, "neg"},
      {0, 1, nullptr, sentinel, 0, ""},  // cleared
      {7, 1, nullptr, sentinel, exprres::text, "mid"},
      {3, 0, nullptr, sentinel, exprres::number, ""},  // nothing held: the out cells are untouched
  };
  for (const Case& c : cases) {
    ExprResult result{};
    StringHandle string = nullptr;
    Object* object = sentinel;
    EXPECT_EQ(yolgetf(list_, &c.value, &result, &string, &object), c.held) << c.value;
    EXPECT_EQ(string, c.string) << c.value;
    EXPECT_EQ(object, c.object) << c.value;
    EXPECT_EQ(result.type, c.type) << c.value;
    if (c.type == exprres::text) {
      EXPECT_EQ(std::string(result.text, static_cast<size_t>(result.length)), c.text);
    }
  }
  double value = 20;
  EXPECT_EQ(yolgetf(list_, &value, nullptr, nullptr, nullptr), 1) << "out cells and result record are optional";

  // An empty list answers 0 and must leave a string the caller already holds in place.
  StringHandle untouched = big;
  EXPECT_EQ(yolgetf(nullptr, &value, nullptr, &untouched, nullptr), 0);
  EXPECT_EQ(untouched, big);

  // The diagnostic keyword "formats" shows each condition tried.
  ASSERT_EQ(host_option_set("DEBUG", "formats"), 0);
  std::string log;
  host_log_capture(&log);
  EXPECT_EQ(yolgetf(list_, &value, nullptr, nullptr, nullptr), 1);
  host_log_capture(nullptr);
  host_options_reset();
  EXPECT_NE(log.find("Expression tree:"), std::string::npos) << log;
}

TEST_F(ConditionalLists, RulesThatCannotBePreparedAreDisarmedAndNotCounted) {
  // The flag governs the messages about names that cannot be resolved. The message about a value
  // of the wrong kind is expected in both passes.
  for (int32_t log_flag : {1, 0}) {
    SCOPED_TRACE(log_flag);
    yoldelf(&list_, lists_);
    as_rule("unknown > 1", text("x"));
    into_rule("_val_ > 1", "_val_ * 2");  // a number is no translation
    into_rule("_val_ > 2", "'ok'");
    into_rule("_val_ > 3", "missing || 'a'");
    std::string log;
    host_log_capture(&log);
    int32_t widest = -1;
    // Of the four rules only the third survives, so the count is 1 and the widest value is the 2
    // characters of 'ok'.
    EXPECT_EQ(yolresf(list_, resolve_val, nullptr, &widest, log_flag), 1);
    host_log_capture(nullptr);
    EXPECT_EQ(widest, 2);
    EXPECT_NE(log.find("A translation value must be a character expression; its result kind is -8."), std::string::npos)
        << log;
    EXPECT_EQ(log.find("unknown") != std::string::npos, log_flag == 1) << log;
    EXPECT_EQ(log.find("missing") != std::string::npos, log_flag == 1) << log;
    // A refused rule loses both its trees but stays in the list, so the links between the entries
    // remain as they were.
    for (ConditionalEntry* e = list_; e; e = e->next) {
      bool kept = e == list_->next->next;
      EXPECT_EQ(e->condition != nullptr, kept);
      EXPECT_EQ(e->value != nullptr, kept);
    }
    // 9 would also satisfy "_val_ > 1" and "_val_ > 3", but those rules are disarmed, so "_val_ >
    // 2" decides.
    double value = 9;
    ExprResult result{};
    EXPECT_EQ(yolgetf(list_, &value, &result, nullptr, nullptr), 1);
    EXPECT_EQ(std::string(result.text, static_cast<size_t>(result.length)), "ok");
  }
}

// ---- Copying and freeing ----

TEST_F(ConditionalLists, ACopyIsDeepAndIndependent) {
  StringHandle big = text("big");
  as_rule("_val_ > 10", big, new_style("hot"));
  into_rule("_val_ < 0", "'neg'");
  ConditionalList copy = nullptr;
  ASSERT_EQ(yolcpyf(lists_, list_, &copy), 0);
  ASSERT_EQ(length(copy), 2);
  // The string is a handle into the store and is shared by both lists. The object and the trees
  // are separate copies, so either list can be freed first.
  EXPECT_EQ(copy->string, big);
  ASSERT_NE(copy->object, nullptr);
  EXPECT_NE(copy->object, list_->object);
  EXPECT_STREQ(style(copy->object)->name, "hot");
  EXPECT_NE(copy->condition, list_->condition);
  EXPECT_NE(copy->next->value, list_->next->value);
  EXPECT_EQ(copy->next->previous, copy);

  yoldelf(&list_, lists_);
  EXPECT_EQ(list_, nullptr);
  EXPECT_EQ(style_deletes(), 1);
  // The copy was made from a list that was not yet prepared, so it needs its own yolresf before it
  // can be evaluated.
  EXPECT_EQ(yolresf(copy, resolve_val, nullptr, nullptr, 1), 2);
  double value = -1;
  ExprResult result{};
  EXPECT_EQ(yolgetf(copy, &value, &result, nullptr, nullptr), 1);
  EXPECT_EQ(std::string(result.text, static_cast<size_t>(result.length)), "neg");
  yoldelf(&copy, lists_);
  EXPECT_EQ(style_deletes(), 2);

  // The cell starts out non-null, so the check proves that copying an empty list writes null into
  // it.
  ConditionalList empty = reinterpret_cast<ConditionalList>(&value);
  EXPECT_EQ(yolcpyf(lists_, nullptr, &empty), 0);
  EXPECT_EQ(empty, nullptr);
}

TEST_F(ConditionalLists, FreeingLeavesObjectsThatTheSessionOrTheirPoolKeep) {
  // The session keeps list objects.
  Object* kept = new_style("kept");
  as_rule("_val_ > 1", nullptr, kept);
  yolggcb(nullptr)->options |= sessopt::keep_list_objects;
  yoldelf(&list_, lists_);
  // The option is taken back at once, because it would keep the objects of later lists from being
  // deleted as well.
  yolggcb(nullptr)->options &= ~sessopt::keep_list_objects;
  EXPECT_EQ(style_deletes(), 0);
  // Freeing the list left the object behind, so it is deleted by hand. This brings the delete
  // count to the 1 expected below.
  host_delete(kept);

  // A pool released whole keeps its entries and the objects made in it.
  Pool* whole = wmrpc(0, 1024, 0, session_->context);
  ConditionalList list = nullptr;
  ASSERT_EQ(yolsetf(&list, whole, tree("_val_ > 1"), nullptr, nullptr, new_style("w", whole)), 0);
  // The flag is set once the entry and its object are in the pool. yoldelf then only clears the
  // list pointer, and xmpoold below gives back the memory.
  whole->flags |= kPoolReleasedWhole;
  int64_t before = whole->live_bytes;
  yoldelf(&list, whole);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(style_deletes(), 1) << "only the first object, deleted by hand";
  EXPECT_EQ(whole->live_bytes, before) << "the entry stays in the pool";
  xmpoold(whole);
}

// ---- Printing ----

TEST_F(ConditionalLists, PrintsRulesAsTemplateSource) {
  Object* writer = nullptr;
  AttributeItem placement = item_ptr(attr::pool, lists_);
  ASSERT_EQ(host_new_inst("CLTEST", "WRITER", &writer, &placement), 0);

  as_rule("_val_ > 10", text("big"));
  ASSERT_EQ(yolsayf(list_, writer, store_, 0), 0);
  EXPECT_EQ(tokens(), (std::vector<std::string>{"_val_ > 10", "as", "big"})) << "one rule: no leading end of line";

  tokens().clear();
  into_rule("_val_ < 0", "'neg'");
  as_rule("_val_ = 0", nullptr, new_style("zero"));
  // With several rules, -2 comes before each one, and -5 with a comma stands between two. The
  // words of a style are set in braces.
  ASSERT_EQ(yolsayf(list_, writer, store_, 0), 0);
  EXPECT_EQ(tokens(), (std::vector<std::string>{"-2", "_val_ > 10", "as", "big", "-5", ",", "-2", "_val_ < 0", "into",
                                                "'neg'", "-5", ",", "-2", "_val_ = 0", "as", "{", "zero", "}"}));

  tokens().clear();
  yoldelf(&list_, lists_);
  into_rule("_val_ > 100000 and _val_ < 2000000", "'big'");
  // A width of 12 breaks the condition between words: "_val_ >" has 7 characters and adding "
  // 100000" would make 14. The calls above pass 0, and their conditions stay in one piece.
  ASSERT_EQ(yolsayf(list_, writer, store_, 12), 0);
  EXPECT_EQ(tokens(), (std::vector<std::string>{"_val_ >", "100000 and", "_val_ <", "2000000", "into", "'big'"}));
  // The writer lives in the list pool, so it has to go before TearDown counts the live bytes.
  host_delete(writer);
}

// ---- The stored form ----

TEST_F(ConditionalLists, AnEmptyListIsStoredAsOneZeroInt16) {
  open_store();
  ASSERT_EQ(persist(nullptr), 0);
  std::vector<uint8_t> bytes = member_bytes();
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0}));
  ConditionalList list = nullptr;
  int64_t left = -1;
  EXPECT_EQ(restore(bytes, &list, &left), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(left, 0);
}

TEST_F(ConditionalLists, StoredBytesFollowTheTaggedLayout) {
  open_store();
  as_rule("_val_ = 1", text("one"));
  into_rule("_val_ = 'b'", "'x'");
  ASSERT_EQ(persist(list_), 0);

  // The expected member, laid out by the tagged writer: the "into" value
  // holds a reference to string 1 ("one" is string 0), the condition its text.
  auto image = [&](const ExprNode* t) {
    ExprPieces pieces{};
    EXPECT_EQ(xowtput(t, lists_, &pieces), 0);
    std::vector<uint8_t> bytes(pieces.first->bytes(), pieces.first->bytes() + pieces.first->length);
    // There is a single piece, so the first one copied above is the whole image.
    EXPECT_EQ(pieces.count, 1);
    expr_pieces_free(lists_, &pieces);
    return bytes;
  };
  MemorySink sink;
  TaggedWriter w(sink);
  // A flat tree is its number of chunks, its total length and then each chunk with its own length.
  // With one chunk, both lengths are the same.
  auto flat = [&](const std::vector<uint8_t>& bytes) {
    w.i16(1);
    w.i32(size32(bytes.size()));
    w.counted(bytes.data(), size32(bytes.size()));
  };
  ExprNode* reference = tree("'x'");
  expr_make_string_ref(reference, 1);
  w.i16(2);
  // These are the kind 1 for "as", string index 0 for "one", and 0 for no object. The condition's
  // tree follows.
  w.pack("sss", 1, 0, 0);
  flat(image(list_->condition));
  // Kind 0 opens the "into" rule. Its value is stored ahead of its condition, so the order of the
  // next two calls matters.
  w.i16(0);
  flat(image(reference));
  flat(image(list_->next->condition));
  // The reference tree was never put into a list, so it is freed here.
  xowrfret(reference);
  ASSERT_EQ(w.status(), 0);
  EXPECT_EQ(member_bytes(), sink.bytes());
  EXPECT_EQ(list_->next->value->kind, exprkind::text) << "the caller's tree keeps its constant";
}

TEST_F(ConditionalLists, StoredListsComeBackWithTheirStringsObjectsAndConstants) {
  open_store();
  // The two lengths lie on either side of the limit for text held inside a node: 47 bytes still
  // fit, 48 do not.
  const std::string inline_text(47, 'i');
  const std::string pooled_text(48, 'p');
  as_rule("_val_ > 10", text("big"), new_style("hot"));
  into_rule("_val_ < 0", "'" + inline_text + "' || '" + pooled_text + "' || ''");
  as_rule("upcase('abc') = 'ABC'", nullptr);  // neither string nor object: an "into" rule without value
  ASSERT_EQ(persist(list_), 0);
  std::vector<uint8_t> bytes = member_bytes();
  std::string stored(bytes.begin(), bytes.end());
  EXPECT_EQ(stored.find(inline_text), std::string::npos) << "value constants live in the string table";
  EXPECT_NE(stored.find("ABC"), std::string::npos) << "condition constants stay in place";

  ConditionalList list = nullptr;
  ASSERT_EQ(restore(bytes, &list), 0);
  ASSERT_EQ(length(list), 3);
  EXPECT_EQ(yolgstr_copy(store_, list->string), "big");
  ASSERT_NE(list->object, nullptr);
  EXPECT_STREQ(style(list->object)->name, "hot");
  EXPECT_EQ(source(list->condition), "_val_ > 10");
  EXPECT_EQ(source(list->next->value), source(list_->next->value));
  EXPECT_EQ(source(list->next->next->condition), "upcase('abc') = 'ABC'");
  EXPECT_EQ(list->next->next->value, nullptr);

  const ExprNode* concat = list->next->value;
  // Concatenation groups from the left, so the value is ((47 i's || 48 p's) || ''). The first
  // operand of the top node is therefore the inner pair.
  const ExprNode* first = xowgetf(xowgetf(concat, 0), 0);
  const ExprNode* second = xowgetf(xowgetf(concat, 0), 1);
  ASSERT_EQ(first->kind, exprkind::text);
  EXPECT_EQ(first->length, 47);
  EXPECT_EQ(first->text, first->inline_text) << "47 bytes fit the node";
  ASSERT_EQ(second->kind, exprkind::text);
  EXPECT_EQ(second->length, 48);
  EXPECT_NE(second->text, second->inline_text) << "48 bytes go to the pool";
  EXPECT_EQ(std::string(second->text, 48), pooled_text);

  // The third rule counts as prepared although it has no value; a missing value only clears the
  // result when the rule is chosen.
  EXPECT_EQ(yolresf(list, resolve_val, nullptr, nullptr, 1), 3);
  double value = -1;
  ExprResult result{};
  EXPECT_EQ(yolgetf(list, &value, &result, nullptr, nullptr), 1);
  EXPECT_EQ(std::string(result.text, static_cast<size_t>(result.length)), inline_text + pooled_text);
  yoldelf(&list, lists_);
  // Only the restored style is gone; the original still hangs in list_ and is deleted in TearDown.
  EXPECT_EQ(style_deletes(), 1);
}

TEST_F(ConditionalLists, DamagedStreamsAreUnreadableAndWhatWasReadCanBeFreed) {
  open_store();
  // The bytes are taken by value, so each patch starts from the undamaged stream. A patch
  // overwrites bytes and does not lengthen the stream, so it has to fit behind its offset.
  auto with = [](std::vector<uint8_t> b, size_t at, std::vector<uint8_t> patch) {
    std::copy(patch.begin(), patch.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  // Each damaged stream is unreadable, reported once at most, and the entries
  // read before the damage are freed with the list (the teardown checks that
  // the pool is empty).
  auto expect_unreadable = [&](const std::vector<std::vector<uint8_t>>& damaged) {
    for (size_t i = 0; i < damaged.size(); ++i) {
      ConditionalList list = nullptr;
      std::string log;
      host_log_capture(&log);
      // The error count is reset for each stream, because the limit of one message applies to each
      // stream and not to the whole set.
      host_log_reset_counts();
      EXPECT_TRUE(status_is(restore(damaged[i], &list), st::stream_unreadable)) << i;
      host_log_capture(nullptr);
      EXPECT_LE(host_log_error_count(), 1) << i << ": reported once at most\n" << log;
      yoldelf(&list, lists_);
    }
  };

  // An "as" rule with an object first: count, kind 1, index, flag at 0 to 7,
  // then the object's header (tag 143 at 8).
  as_rule("_val_ > 10", text("big"), new_style("hot"));
  into_rule("_val_ < 0", "'neg' || 'ative'");
  ASSERT_EQ(persist(list_), 0);
  const std::vector<uint8_t> as_first = member_bytes();
  // Numbers are stored with the high byte first: 7F FF is a count of 32767, FF FF is -1, and 7F 00
  // is string index 32512.
  std::vector<std::vector<uint8_t>> damaged = {
      with(as_first, 0, {0x7F, 0xFF}),    // more entries than the stream can hold
      with(as_first, 0, {0xFF, 0xFF}),    // a negative count
      with(as_first, 2, {0, 7}),          // no such rule kind
      with(as_first, 4, {0x7F, 0x00}),    // a string index the table has not
      with(as_first, 6, {0, 2}),          // an object flag that is neither 0 nor 1
      with(as_first, 8, {0, 0x44}),       // not the header's package tag
      with(as_first, 12, {0, 0, 0, 81}),  // a package name above 80 bytes
  };
  // This cuts 1, 4, 7 and so on bytes off the end, stopping before the stream is empty, so the
  // break falls at many places in both rules.
  for (size_t cut = 1; cut < as_first.size(); cut += 3) damaged.emplace_back(as_first.begin(), as_first.end() - cut);
  expect_unreadable(damaged);

  // An "into" rule first: count, kind 0, then its flat tree: chunk count at 4,
  // total at 8, chunk length at 12, the image from 16 (its version at 20).
  yoldelf(&list_, lists_);
  into_rule("_val_ < 0", "'neg' || 'ative'");
  ASSERT_EQ(persist(list_), 0);
  // A second stream is needed because the offsets patched below hold only when an "into" rule
  // comes first. The patched chunk length 00 00 10 00 is 4096, more than the tree's total.
  const std::vector<uint8_t> into_first = member_bytes();
  expect_unreadable({
      with(into_first, 4, {0, 0}),                    // no chunk
      with(into_first, 8, {0x7F, 0xFF, 0xFF, 0xFF}),  // a total beyond the stream
      with(into_first, 8, {0, 0, 0, 3}),              // a total shorter than the image's length word
      with(into_first, 12, {0, 0, 0x10, 0}),          // a chunk beyond its total
      with(into_first, 20, {0, 0, 0, 2}),             // not the image's version
  });
}

TEST_F(ConditionalLists, ListsThatCannotBeStoredAnswerStreamNotWritten) {
  open_store();
  ExprNode* resolved = tree("_val_ > 1");
  // The names are resolved first; the next line then turns the left operand, the node of _val_,
  // into a row value.
  ASSERT_EQ(xowrcusr(resolved, resolve_val, nullptr), 0);
  expr_make_row_value(resolved->operands[0], exprrow::real, 0, 8);  // row places belong to one run
  ASSERT_EQ(yolsetf(&list_, lists_, resolved, nullptr, text("x"), nullptr), 0);
  std::string log;
  host_log_capture(&log);
  EXPECT_EQ(persist(list_), st::stream_not_written);
  host_log_capture(nullptr);
  EXPECT_NE(log.find("cannot be stored"), std::string::npos) << log;

  IsHandle member = 0;
  ASSERT_EQ(xysopen(store_dir_, &member, "_x_", 3, nullptr, is_kind::member, is_access::write_new, nullptr), 0);
  // The list that cannot be stored is dropped, so the next refusal can come only from the missing
  // string table.
  yoldelf(&list_, lists_);
  as_rule("_val_ > 1", text("x"));
  EXPECT_EQ(yolsgpf(list_, lists_, member, nullptr), st::stream_not_written) << "a string needs a table";
  EXPECT_EQ(yolsgpf(list_, lists_, 0, nullptr), st::stream_not_written);
  xysclos(member, 1);
}

// ---- Single trees ----

TEST_F(ConditionalLists, BindingTurnsNonEmptyConstantsIntoReferencesAndBack) {
  open_store();
  ExprNode* t = tree("'a' || '' || upcase('bc' || 'a') || '%d 5%s &x %1'");
  StringTable* writing = table(tblmode::write);
  ASSERT_EQ(yolswi(t, writing, 1), 0);
  // The tree is ((('a' || '') || upcase(...)) || '%d ...'), so two steps down the left side lead
  // to the pair 'a' || ''.
  ExprNode* left = xowgetf(xowgetf(t, 0), 0);
  EXPECT_EQ(xowgetf(left, 0)->kind, exprkind::string_ref);
  EXPECT_EQ(xowgetf(left, 0)->string_index, 0);
  EXPECT_EQ(xowgetf(left, 1)->kind, exprkind::text) << "empty constants stay";
  const ExprNode* inner = xowgetf(xowgetf(xowgetf(t, 0), 1), 0);
  EXPECT_EQ(xowgetf(inner, 0)->string_index, 1);
  EXPECT_EQ(xowgetf(inner, 1)->string_index, 0) << "one index per distinct text";
  drop(writing);

  StringTable* reading = table(tblmode::read);
  // The last argument gives the direction: 1 turned constants into references, 0 turns references
  // back into texts.
  ASSERT_EQ(yolswi(t, reading, 0), 0);
  EXPECT_EQ(source(t), "'a' || '' || upcase('bc' || 'a') || '%d 5%s &x %1'") << "texts come back as written";
  EXPECT_EQ(yolswi(t, nullptr, 0), 0) << "nothing left to convert needs no table";
  // The tree has three distinct non-empty texts, 'a', 'bc' and the last one, with indexes from 0
  // to 2, so 9 lies outside the table.
  expr_make_string_ref(xowgetf(left, 0), 9);
  EXPECT_EQ(yolswi(t, reading, 0), st::stream_unreadable) << "an index the table has not";
  drop(reading);
  xowrfret(t);
}

TEST_F(ConditionalLists, AMissingTreeIsStoredAsTheImageOfANullTree) {
  open_store();
  IsHandle member = 0;
  ASSERT_EQ(xysopen(store_dir_, &member, "_def_", 5, nullptr, is_kind::member, is_access::write_new, nullptr), 0);
  ASSERT_EQ(yolsw(nullptr, lists_, member, nullptr, 1), 0);
  ASSERT_EQ(xysclos(member, 1), 0);
  std::vector<uint8_t> bytes = member_bytes();
  // One chunk, two filler bytes, the total 12 and the chunk length 12 come first. The 12-byte
  // image starts with its own length, which counts those four bytes too, then has its version word
  // and a zero word: 24 bytes in all.
  EXPECT_EQ(bytes,
            (std::vector<uint8_t>{0, 1, 0, 0, 0, 0, 0, 12, 0, 0, 0, 12, 0, 0, 0, 12, 0x59, 0x45, 0, 1, 0, 0, 0, 0}));
  TaggedCursor cursor(bytes.data(), static_cast<int64_t>(bytes.size()));
  // The pointer starts out non-null, so the check below proves that reading back a missing tree
  // sets it to null.
  ExprNode* t = reinterpret_cast<ExprNode*>(&cursor);
  EXPECT_EQ(yolrw(&t, lists_, &cursor, nullptr, 1), 0);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(cursor.remaining(), 0);
}

}  // namespace
