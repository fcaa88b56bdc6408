// note1: four titles and eleven notes through the task's manager, with the
// justification, line character, spacing and marking items they may carry.
#include <string>

#include "host/classes/methods.h"
#include "selftest/yol_cases.h"
#include "selftest/yol_frame.h"

namespace {
constexpr int32_t kTitleLinesMax = 10;  // the manager keeps ten title lines
using ItemList = std::vector<AttributeItem>;

Status note_title(YolFrame& f, std::string_view text, ItemList more = {}) {
  ItemList items = {item_i32(0, 0), item_i32(attr::separator, -1), text_handle(attr::text, text)};
  items.insert(items.end(), more.begin(), more.end());
  return send(f.manager, sel::set_title, std::span<AttributeItem>(items));
}

Status send_note(YolFrame& f, ItemList items) { return send(f.manager, sel::note, std::span<AttributeItem>(items)); }

// The title lines in use on the task's manager.
Status title_lines(YolFrame& f, int32_t* lines) {
  AttributeItem ask = item_of(attr::title_line, ty::i16);
  const Status s = send(f.manager, sel::get_attrs, ask);
  *lines = failed(s) ? 0 : ask.v.i16;
  return s;
}
}  // namespace

Status yol_note1(const CaseCall&) {
  YolFrame f;
  Status s = f.begin(false);
  const AttributeItem dash = byte_of(attr::line_character, '-');
  const AttributeItem left = byte_of(attr::text_align, 'L');
  const AttributeItem right = byte_of(attr::text_align, 'R');
  std::string longest = "%1z";
  for (int i = 0; i < 12; ++i) longest += "A really long note.";
  auto text = [](std::string_view t) { return text_handle(attr::text, t); };
  const ItemList titles[] = {
      {},
      {item_i32(attr::space, 1)},
      {dash},
      {item_flag(attr::caption_option, 1)},
  };
  const char* const title_texts[] = {"Title 1", "Title 2", "Title 3", "FOO"};
  int32_t first_own = kTitleLinesMax + 1;
  s = step(s, [&] {
    int32_t lines = 0;
    const Status got = title_lines(f, &lines);
    first_own = lines + 1;
    return got;
  });
  for (int i = 0; i < 4; ++i) s = step(s, [&] { return note_title(f, title_texts[i], titles[i]); });
  const ItemList notes[] = {
      {text("%zNote 1")},
      {text("%3zNote 1")},
      {text("%3zNote 1 - Just == L"), left},
      {text("%3zNote 1 - Just == R"), right},
      {text("Note 2"), dash},
      {text("Note 2 - Just == L"), dash, left},
      {text("Note 2 - Just == R"), dash, right, item_i32(attr::ts, 2), item_i32(attr::space, 2)},
      {dash},
      {text("Note3"), item_flag(attr::caption_option, 1)},
      {text(longest)},
      {text(longest), left},
  };
  for (const ItemList& n : notes) s = step(s, [&] { return send_note(f, n); });
  // The manager is the task's: the lines this case appended are taken back,
  // or a procedure running the case again would find no room for its titles.
  if (first_own <= kTitleLinesMax) {
    const Status cleared = send(f.manager, sel::set_title, item_i32(0, 0), item_i32(attr::clear_lines, first_own));
    if (!failed(s)) s = cleared;
  }
  log_final(s);
  return s;
}
