// The host's release record: the release's short name (8 characters, blank
// padded) and its long text (18 characters), which documents print.
#pragma once
#include <string_view>

struct ReleaseRecord {
  std::string_view name;       // 8 characters
  std::string_view long_text;  // 18 characters
};

const ReleaseRecord& host_release();
