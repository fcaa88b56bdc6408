// Yes/no and named-word preferences in the registry, and the word lists they
// are matched against.
#include "yol/core/preference_words.h"

#include <algorithm>
#include <cstring>

#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/core/preferences.h"

namespace {
// Matches registry texts against words from the message catalog, turns them into numbers, and
// writes such words back. match_preference_word is the core: the readers and setters give it a
// list of message numbers and use the index it returns, so the order of a word list is part of its
// meaning. A yes/no value is first queried for its kind, so that an integer is read and rewritten
// as an integer and a text as a word.
constexpr int32_t kWordBuffer = 256;
constexpr Status kBadArguments = st::make(0x80122004u);

int32_t trimmed_length(const char* text, int32_t length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

std::string_view as_view(const char* text, int32_t length) {
  return {text ? text : "", static_cast<size_t>(text && length > 0 ? length : 0)};
}

// Asks for a value's size and kind without reading it.
Status ask_value(RegKey key, const char* name, int32_t length, int32_t* kind) {
  int32_t size = 0;
  *kind = 0;
  // With no buffer the registry answers value_exists for a value that is there, so callers test
  // for that status and not just for success.
  return xaaqval(key, name, length, nullptr, 0, &size, kind);
}
}  // namespace

std::string_view preference_word(int32_t message) {
  const char* text = nullptr;
  int32_t length = 0;
  if (failed(wkread(kPreferenceTable, message, &text, &length))) return {};
  return as_view(text, length);
}

int32_t match_preference_word(std::string_view text, const int32_t* words, int32_t count) {
  int32_t n = trimmed_length(text.data(), size32(text.size()));
  for (int32_t i = 0; i < count; ++i) {
    std::string_view w = preference_word(words[i]);
    // Words the catalog does not have come back empty and are skipped, since a blank text would
    // otherwise equal one.
    if (!w.empty() && wzsteqn(text.data(), n, w.data(), size32(w.size())) == 1) return i;
  }
  return -1;
}

std::string preference_word_list(const int32_t* words, int32_t count) {
  std::string list;
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) list += ", ";
    list += preference_word(words[i]);
  }
  return list;
}

std::string preference_key_path(RegKey key) {
  char buffer[1024];
  int32_t length = 0;
  Status s = xaainfo(key, buffer, sizeof buffer, &length);
  // A path too long for the buffer is still used, cut short. The clamp keeps the length within the
  // 1024 bytes whatever was reported.
  if (failed(s) && !status_is(s, reg_st::too_small)) return {};
  length = std::clamp<int32_t>(length, 0, sizeof buffer);
  return std::string(buffer, static_cast<size_t>(length));
}

void log_invalid_preference(RegKey key, std::string_view name, std::string_view value, const std::string& accepted) {
  xpmlog(kPreferenceTable, prefmsg::invalid_value,
         {preference_key_path(key), std::string(name), std::string(value), accepted});
}

Status yolqbl(TaskContext*, RegKey key, const char* name, int32_t length, int64_t* value) {
  int32_t kind = 0;
  Status s = ask_value(key, name, length, &kind);
  if (!status_is(s, reg_st::value_exists)) return s;
  if (kind == reg_kind::text) {
    char text[kWordBuffer];
    std::memset(text, ' ', sizeof text);
    int32_t got = 0;
    *value = -1;
    Status r = xaaqval(key, name, length, text, sizeof text, &got, &kind);
    std::string_view word(text, static_cast<size_t>(std::min<int32_t>(got, kWordBuffer)));
    // Indexes 0 and 2 become 0, and 1 and 3 become 1. The -1 of an unlisted word survives the
    // remainder below, because -1 % 2 is -1 in C++.
    int32_t index = match_preference_word(word, kBooleanWords, 4);
    if (index < 0)
      log_invalid_preference(key, as_view(name, length), word, preference_word_list(kBooleanWords, 4));
    else
      *value = index;
    *value %= 2;
    return r;
  }
  if (kind == reg_kind::int32) {
    int32_t number = 0;
    int32_t got = 0;
    // An integer value is passed on as stored, not reduced to 0 or 1.
    Status r = xaaqval(key, name, length, &number, sizeof number, &got, &kind);
    *value = number;
    return r;
  }
  return s;
}

Status yolsbl(TaskContext*, RegKey key, const char* name, int32_t length, const int32_t* value) {
  if (!value) return kBadArguments;
  int32_t kind = 0;
  Status s = ask_value(key, name, length, &kind);
  if (!status_is(s, reg_st::value_exists) && !status_is(s, reg_st::absent)) return s;
  // A value that does not exist yet has kind 0 and is created as text; an existing text or integer
  // keeps its kind.
  if (kind == 0 || kind == reg_kind::text) {
    std::string_view word = preference_word(*value ? prefmsg::yes : prefmsg::no);
    return xaasval(key, name, length, reg_kind::text, word.data(), size32(word.size()));
  }
  if (kind == reg_kind::int32) return xaasval(key, name, length, reg_kind::int32, value, sizeof *value);
  return s;
}

Status yolqnm(TaskContext*, RegKey key, const char* name, int32_t length, const int32_t* words, int32_t word_count,
              char* text, int32_t* text_length, int32_t* index) {
  if (index) *index = -1;
  if (!text || !text_length || *text_length < 0) return kBadArguments;
  // *text_length is the buffer's capacity on entry and becomes the text's length on success; the
  // buffer is filled with blanks before the read.
  int32_t capacity = *text_length;
  std::memset(text, ' ', static_cast<size_t>(capacity));
  int32_t got = 0, kind = 0;
  Status s = xaaqval(key, name, length, text, capacity, &got, &kind);
  if (failed(s)) return s;
  if (kind != reg_kind::text) {
    std::memset(text, ' ', static_cast<size_t>(capacity));
    return reg_st::bad_kind;
  }
  *text_length = got;
  if (words && word_count > 0) {
    std::string_view value(text, static_cast<size_t>(got));
    int32_t found = match_preference_word(value, words, word_count);
    // A text that is not in the list is reported but still handed out with status 0; *index, left
    // at -1, is what tells the caller.
    if (found < 0) log_invalid_preference(key, as_view(name, length), value, preference_word_list(words, word_count));
    if (index) *index = found;
  }
  return 0;
}

Status yolsnm(TaskContext*, RegKey key, const char* name, int32_t length, const int32_t* words, int32_t word_count,
              const char* text, int32_t text_length, int32_t* index) {
  if (index) *index = -1;
  if (!text || text_length < 0) return kBadArguments;
  std::string_view value(text, static_cast<size_t>(text_length));
  if (words && word_count > 0) {
    int32_t found = match_preference_word(value, words, word_count);
    // The list is enforced only for a caller that passes index: an unlisted text is then reported
    // and not written, with status 0 and *index at -1. Without index the text is written as given.
    if (index) {
      if (found < 0) {
        log_invalid_preference(key, as_view(name, length), value, preference_word_list(words, word_count));
        return 0;
      }
      *index = found;
    }
  }
  return xaasval(key, name, length, reg_kind::text, text, text_length);
}
