/*
 * Builds an escaped copy in one pass, so the ampersands it writes are not escaped again; text that
 * was already escaped, however, gets escaped twice.
 */
#include "hostcm/markup_escape.h"

std::string markup_escaped(std::string_view text) {
  std::string out;
  // Only a lower bound, since each reference is longer than its character; the string grows when
  // needed.
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\n': out += "&#10;"; break;
      default: out += c;
    }
  }
  return out;
}
