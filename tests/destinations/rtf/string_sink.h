// A sink for the RTF writers that collects what they write in a string (a
// line end as "\n"); it fails every put from `fail_at` on, and answers style
// switches and pictures with markers that show where they were asked for.
#pragma once
#include <string>
#include <string_view>

#include "destinations/rtf/document/rtf_text.h"

namespace rtf_test {

class StringSink : public RtfSink {
 public:
  Status put(std::string_view text, int32_t flags) override {
    if (puts_++ >= fail_at) return st::reported;
    bytes.append(text);
    if (flags & 1) bytes += '\n';
    return 0;
  }
  std::string style_words(std::string_view pointer) override { return "<S" + std::string(pointer.substr(0, 1)) + ">"; }
  Status picture(char kind, std::string_view) override { return put(std::string("<P") + kind + ">", 0); }
  std::string link_base() override { return base; }
  bool joins_lines(std::string_view* end) override {
    *end = "\n";
    return joins;
  }
  std::string bytes;
  bool joins = true;
  std::string base;
  int32_t fail_at = 1 << 30;

 private:
  int32_t puts_ = 0;
};

}  // namespace rtf_test
