// Options of graph elements as attributes of their elements: see stgoption.h.
#include "destinations/statgraph/stgoption.h"

#include <cstring>
#include <string>
#include <vector>

#include "destinations/statgraph/stglist.h"
#include "destinations/statgraph/stgvalue.h"
#include "host/formats/format_values.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "hostcm/strings.h"
#include "yol/include/template_element.h"

namespace {
constexpr Status kNotPresent = 0x8030;
constexpr uint16_t kTablesType = 26;

// Meant for handles and objects. The noaxis options, where 0 is a valid answer, are read without
// it.
bool present(const AttributeItem& it) { return it.status == 0 && it.v.ptr != nullptr; }

// A literal as the value kinds take it: not empty and not led by a blank.
bool literal(std::string_view text) { return !text.empty() && text[0] != ' '; }

Status add_style(const ValueContext& c, Object* attributes, std::string_view name, StringHandle text) {
  StringHandle value = nullptr;
  Status s = stg_style_ref_to_value(c.style, c.strings, text, &value);
  // A reference that yields no value adds no attribute and is no error.
  if (failed(s) || !value) return s;
  return stg_add_attribute(attributes, name, stg_text(c.strings, value));
}

// The names of the tip list that are data columns, each after its
// dynamic-variable replacement, joined by blanks.
Status add_tips(const ValueContext& c, Object* attributes, Object* list) {
  const int32_t n = stg_count(list);
  std::vector<std::string> kept;
  size_t length = 0;
  for (int32_t i = 1; i <= n; ++i) {
    AttributeItem name = item_of(attr::node_value, ty::handle);
    Status s = send(list, sel::get, item_i32(attr::position, i), name);
    if (failed(s)) return s;
    StringHandle resolved = nullptr;
    if (failed(s = stg_dynamic_name(c.tables, c.strings, static_cast<StringHandle>(name.v.ptr), &resolved))) return s;
    // Tested after the replacement, so a dynamic variable is judged by the name it stands for, not
    // by its own.
    if (!stg_is_column(c.dictionary, resolved)) continue;
    kept.push_back(stg_text(c.strings, resolved));
    // One more for the blank after the name. The names x and sales give 2 + 6 = 8 bytes, "x sales
    // " in the buffer, and the attribute takes length - 1 = 7 of them, without the last blank.
    length += kept.back().size() + 1;
  }
  // Leaves without a tip attribute; going on with a length of 0 would make length - 1 wrap round.
  if (kept.empty()) return 0;
  // The text lives in the element's pool while it is written.
  auto* text = static_cast<char*>(pool_alloc(c.pool, static_cast<int64_t>(length), 0));
  if (!text) return st::out_of_memory;
  size_t at = 0;
  for (const std::string& k : kept) {
    std::memcpy(text + at, k.data(), k.size());
    at += k.size();
    text[at++] = ' ';
  }
  const Status s = stg_add_attribute(attributes, "tip", std::string_view(text, length - 1));
  pool_free(c.pool, text);
  return s;
}

Status add_value(const ValueContext& c, Object* attributes, const OptionAttribute& o, StringHandle handle,
                 bool numbers_only) {
  const std::string text = stg_text(c.strings, handle);
  const DictionaryEntry e = stg_lookup(c.dictionary, c.strings, handle);
  // Text the dictionary does not know is written as it stands. When only numbers are wanted it
  // must also parse and not be missing: 2.5 goes out as typed, abc is dropped without an error.
  if (!e.known) {
    double value = 0;
    if (!literal(text)) return 0;
    if (numbers_only && (failed(xfxin(text.data(), size32(text.size()), 0, 0, &value)) || wzmis(value)))
      return 0;
    return stg_add_attribute(attributes, o.name, text);
  }
  if (!e.matched) return 0;
  if (e.has_value) return !numbers_only || literal(e.value) ? stg_add_attribute(attributes, o.name, e.value) : 0;
  // A column cannot stand in for a number, so it is dropped here; for value_or_column it goes out
  // under the second name, as slopevar for slope.
  if (numbers_only) return 0;
  return stg_add_attribute(attributes, o.var_name, text);
}
}  // namespace

ValueContext stg_element_context(const ScriptCall& call) {
  return {call.document(), call.tables(), call.strings(), call.items[3].v.obj, call.items[4].v.obj, nullptr};
}

// Exchanges call items 3 and 4 against stg_element_context and is otherwise the same, so the
// choice must fit the call's order of these two objects.
ValueContext stg_chain_context(const ScriptCall& call) {
  return {call.document(), call.tables(), call.strings(), call.items[4].v.obj, call.items[3].v.obj, nullptr};
}

Status stg_add_converted(const ValueContext& c, Object* attributes, const OptionAttribute& o, StringHandle handle) {
  switch (o.conv) {
    case Conv::text: return stg_add_attribute(attributes, o.name, stg_text(c.strings, handle));
    case Conv::column:
      return stg_is_column(c.dictionary, handle) ? stg_add_attribute(attributes, o.name, stg_text(c.strings, handle))
                                                 : 0;
    case Conv::bound: {
      const DictionaryEntry e = stg_lookup(c.dictionary, c.strings, handle);
      // Three outcomes: a column goes out as var_name, a text unknown to the dictionary as name,
      // and a known name that is no column is dropped. column_or_text below differs in the last
      // case and writes it as name.
      if (e.known && !e.column) return 0;
      return stg_add_attribute(attributes, e.column ? o.var_name : o.name, stg_text(c.strings, handle));
    }
    case Conv::style: return add_style(c, attributes, o.name, handle);
    case Conv::label: {
      std::string text;
      Status s = stg_label(c.document, stg_text(c.strings, handle), &text);
      return failed(s) ? s : stg_add_attribute(attributes, o.name, text);
    }
    case Conv::value_or_column: return add_value(c, attributes, o, handle, false);
    case Conv::number: return add_value(c, attributes, o, handle, true);
    case Conv::column_or_text:
      return stg_add_attribute(attributes, stg_is_column(c.dictionary, handle) ? o.var_name : o.name,
                               stg_text(c.strings, handle));
    case Conv::var_or_style:
      if (stg_lookup(c.dictionary, c.strings, handle).known)
        return stg_add_attribute(attributes, o.var_name, stg_text(c.strings, handle));
      return add_style(c, attributes, o.name, handle);
    // Handled in stg_add_options, since they need an item that is not a single string handle or a
    // second item beside it.
    case Conv::noaxis:
    case Conv::tips:
    case Conv::group_first: break;
  }
  return 0;
}

Status stg_export(Object* element, const ValueContext& c, std::span<AttributeItem> asked, uint8_t* flags) {
  std::vector<AttributeItem> items;
  items.reserve(2 + asked.size());
  AttributeItem tables = c.tables;
  tables.id = attr::positional;
  tables.type = kTablesType;
  items.push_back(tables);
  items.push_back(item_ptr(attr::positional, flags));
  items.insert(items.end(), asked.begin(), asked.end());
  Status s = send(element, sel::export_interface, std::span<AttributeItem>(items));
  // The element answers in the copies, so they are carried back past the two leading items, tables
  // and flags: with 3 asked, answers come from 2, 3 and 4. This happens on failure as well.
  for (size_t i = 0; i < asked.size(); ++i) asked[i] = items[2 + i];
  return s;
}

Status stg_add_options(Object* element, const ValueContext& c, Object* attributes,
                       std::span<const OptionAttribute> options, uint8_t* flags) {
  std::vector<AttributeItem> asked;
  asked.reserve(options.size() * 2);
  std::vector<size_t> others(options.size(), 0);
  for (const OptionAttribute& o : options) {
    const uint16_t type = o.conv == Conv::noaxis ? ty::i32 : o.conv == Conv::tips ? ty::object : ty::handle;
    asked.push_back(item_of(o.id, type));
  }
  // The extra items go after the main ones, so asked[i] still belongs to options[i]. With 6
  // options and group_first at index 2, the extra item lands at 6 and others[2] is 6.
  for (size_t i = 0; i < options.size(); ++i)
    if (options[i].conv == Conv::group_first) {
      others[i] = asked.size();
      asked.push_back(item_of(options[i].other, ty::handle));
    }
  Status s = stg_export(element, c, asked, flags);
  if (failed(s)) return s;
  std::vector<AttributeItem>& items = asked;
  for (size_t i = 0; i < options.size() && !failed(s); ++i) {
    const OptionAttribute& o = options[i];
    const AttributeItem& it = items[i];
    if (o.conv == Conv::noaxis) {
      // Written in both cases: a missing answer or 0 gives false, so the attribute is present for
      // this kind of option whatever the element holds.
      s = stg_add_attribute(attributes, o.name, it.status == 0 && item_int(it) != 0 ? "true" : "false");
    } else if (o.conv == Conv::tips) {
      if (it.status != kNotPresent && present(it)) s = add_tips(c, attributes, it.v.obj);
    } else if (o.conv == Conv::group_first) {
      const AttributeItem& colour = items[others[i]];
      const auto group = static_cast<StringHandle>(it.v.ptr);
      // A group that is set decides alone: if it is no column, nothing is written, and the other
      // attribute is not tried.
      if (present(it)) {
        if (stg_is_column(c.dictionary, group)) s = stg_add_attribute(attributes, o.var_name, stg_text(c.strings, group));
      } else if (present(colour)) {
        s = add_style(c, attributes, o.name, static_cast<StringHandle>(colour.v.ptr));
      }
    } else if (present(it)) {
      s = stg_add_converted(c, attributes, o, static_cast<StringHandle>(it.v.ptr));
    }
  }
  return s;
}

Status stg_add_flags(Object* element, const uint8_t* flags, Object* attributes, std::span<const FlagAttribute> list) {
  const uint8_t* set = template_data(element)->set_mask;
  for (const FlagAttribute& f : list) {
    // The mask tells whether the flag was set, the flags area its value. A flag set to off is
    // written as false; one left unset gets no attribute.
    if (!flag_bit(set, f.bit)) continue;
    Status s = stg_add_attribute(attributes, f.xml, flag_bit(flags, f.bit) ? "true" : "false");
    if (failed(s)) return s;
  }
  return 0;
}
