// The working state of one `presentation` of MARKUP.ODA: the request's items
// sorted into one list per file (of any length), the options, the style and
// tagset asked for, and what the opening of the documents needs.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "destinations/markup/adapter/oda.h"

enum class Group : int32_t { body, contents, pages, frame, sheet, code, data, path, gpath, event, count, none = -1 };
constexpr int32_t kGroupCount = static_cast<int32_t>(Group::count);

struct Presentation {
  Object* self;
  MarkupOdaData* d;
  AttributeItem* items;
  int32_t count;
  std::vector<AttributeItem> groups[kGroupCount];
  std::deque<std::string> texts;  // what the group items point at
  Group current = Group::none;
  bool named[kGroupCount] = {};
  std::string body_name;  // as numbered
  std::string option_key;
  bool options_given = false;
  std::string tagset, keyword, base, mark;
  Object* style_object = nullptr;  // a copy of a style given as an object
  std::string style_name;
  int32_t style_index = -1;  // the last style item given by name
  bool style_requested = false;
  bool event_start = false, event_finish = false;
  bool initialize_pending = false;
  bool first_body = false;
  bool body_open = false;
  bool by_name = false;  // the style was looked up by name
  std::string label;     // the destination's name in messages

  std::vector<AttributeItem>& group(Group g) { return groups[static_cast<int32_t>(g)]; }
  bool is_named(Group g) const { return named[static_cast<int32_t>(g)]; }
  void add(Group g, AttributeItem it) {
    if (it.type == ty::text) it = item_text(it.id, texts.emplace_back(it.text_view()));
    group(g).push_back(it);
  }
};

// The request items, the sub-contexts, the tagset and its note, the style
// (oda_presentation.cpp).
Status presentation_read(Presentation& p);
// The documents, the events that open them, the frame, the mark, the
// requested event and the note (oda_opening.cpp).
Status presentation_open(Presentation& p);
// A body text of the adapter's kept document: its open flag.
bool markup_document_open(Object* document);
