// The RTF module entry: package "rtf" only, and only its nineteen classes.
#include <gtest/gtest.h>


#include "destinations/rtf/quvrtf.h"
#include "support/class_request.h"

namespace {

Status lookup(const char* package, const char* name) {
  return testing_support::ask_entry(quvrtf, package, name);
}

TEST(RtfEntry, AnswersOnlyItsOwnPackageAndClasses) {
  // Near misses on both sides: a package one letter too long or too short, a class name cut short,
  // and another package's name. Both names must match in full.
  const std::pair<const char*, const char*> unknown[] = {
      {"rtfx", "oda"}, {"rt", "oda"}, {"rtf", "row"}, {"html", "tcell"}, {"rtf", "bitable_view"}, {"rtf", "od"},
  };
  for (const auto& [package, name] : unknown)
    EXPECT_TRUE(status_is(lookup(package, name), st::class_not_found)) << package << "." << name;
  EXPECT_EQ(quvrtf(0, nullptr), 0);
  // A null request is answered as an unknown class.
  EXPECT_TRUE(status_is(quvrtf(1, nullptr), st::class_not_found));
}

}  // namespace
