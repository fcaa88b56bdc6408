// Library information and the members of libraries as files.
#include <gtest/gtest.h>

#include <cstring>

#include "host/stores/itemstore.h"
#include "host/stores/libraries.h"
#include "tests/host/itemstore_fixture.h"

namespace {
namespace fs = std::filesystem;

// Library names are 8 bytes, blank-padded, with no terminator, so "NOLIB" gets three blanks and ""
// gives eight. The name must not be longer than 8 characters, as the copy does not check.
LibraryInfo info_of(const char* name) {
  LibraryInfo info{};
  std::memset(info.name, ' ', 8);
  std::memcpy(info.name, name, std::strlen(name));
  return info;
}

MemberDescriptor member(const char* library, const char* name) {
  MemberDescriptor m{};
  EXPECT_EQ(host_member_descriptor(library, name, "ITEMSTOR", &m), 0);
  return m;
}

using LibraryTest = ItemStoreTest;

TEST_F(LibraryTest, LibrariesAreDescribedAndWalkedInOrder) {
  char def[8];
  ASSERT_EQ(xhldflb(def), 0);
  EXPECT_EQ(std::string(def, 8), "WORK    ");
  LibraryInfo help = info_of("quvhelp");
  ASSERT_EQ(xhlinf2(&help), 0);
  EXPECT_EQ(help.flags & lib_flag::read_only, lib_flag::read_only);
  // A blank name stands for the default library, and the call writes the name it settled on back
  // into the structure.
  LibraryInfo blank = info_of("");
  ASSERT_EQ(xhlcnf2(nullptr, &blank), 0);
  EXPECT_EQ(std::string(blank.name, 8), "WORK    ");
  // A well-formed name that is not assigned and a malformed one get different answers.
  LibraryInfo nolib = info_of("NOLIB");
  EXPECT_EQ(xhlinf2(&nolib), lib_st::no_library);
  LibraryInfo bad = info_of("1BAD");
  EXPECT_EQ(xhlinf2(&bad), lib_st::bad_name);

  ASSERT_EQ(host_library_assign("MYLIB", (root_ / "mine").string(), false), 0);
  EXPECT_EQ(host_library_assign("QUVHELP", "/tmp", false), lib_st::bad_name);
  LibraryInfo mine = info_of("MYLIB");
  ASSERT_EQ(xhlinf2(&mine), 0);
  EXPECT_EQ(mine.flags & lib_flag::unusable, 0);  // made on first write; not missing yet
  std::vector<std::string> walked;
  // The structure is the walk's only position: a blank name starts it, and each call replaces the
  // name with the next one until end is answered.
  LibraryInfo it = info_of("");
  Status s;
  while ((s = xhlnxt2(&it)) == 0) walked.emplace_back(it.name, 8);
  EXPECT_EQ(s, lib_st::end);
  EXPECT_EQ(walked, (std::vector<std::string>{"WORK    ", "QUVUSER ", "QUVHELP ", "MYLIB   "}));
}

TEST_F(LibraryTest, ItemStoresAreMembersOfTypeItemstor) {
  std::vector<std::string> names;
  EXPECT_EQ(xdname2("QUVUSER", "ITEMSTOR", &names), lib_st::end);  // nothing there yet
  // Opening for update and closing is enough to create the file. B is made before A so that the
  // listing below shows sorting by name, not order of creation.
  for (const char* n : {"QUVUSER.B", "QUVUSER.A"}) EXPECT_EQ(xysclos(open_store(n, is_access::update), 0), 0);
  ASSERT_EQ(xdname2("quvuser", "ITEMSTOR", &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  // A valid type without members answers end, while an unknown type is a bad request.
  EXPECT_EQ(xdname2("QUVUSER", "CATALOG", &names), lib_st::end);
  EXPECT_EQ(xdname2("QUVUSER", "NOTYPE", &names), lib_st::bad_request);

  MemberDescriptor a = member("QUVUSER", "a"), b = member("", "B");
  EXPECT_EQ(xdfxst2(&a), 0);
  EXPECT_EQ(xdcomp(&a, &a), 0);
  EXPECT_EQ(xdcomp(&a, &b), 1);
  // ALIAS is given the directory that QUVUSER already uses, so both descriptors lead to the same
  // file.
  ASSERT_EQ(host_library_assign("ALIAS", (root_ / "user").string(), false), 0);
  MemberDescriptor alias = member("ALIAS", "A");
  EXPECT_EQ(xdcomp(&a, &alias), 0);  // two names for one file
  unsetenv("YOL_HELP");
  MemberDescriptor shipped = member("QUVHELP", "TMPLMST"), shipped_too = member("quvhelp", "tmplmst");
  EXPECT_EQ(xdcomp(&shipped, &shipped_too), 0);  // the same name, even with no directory
}

TEST_F(LibraryTest, OneFileReachedThroughTwoLibrariesIsOneStore) {
  // The extra "." spells the same directory differently, so comparing the path texts would not be
  // enough to find the shared store.
  ASSERT_EQ(host_library_assign("ALIAS", (root_ / "user" / ".").string(), false), 0);
  IsHandle a = open_store("QUVUSER.S", is_access::update);
  IsHandle b = open_store("ALIAS.S", is_access::update);
  IsHandle d = open(a, "d", is_kind::directory, is_access::update);  // holds the write transaction
  ASSERT_EQ(write_member(b, "m", "through the alias"), 0);       // and would wait for it otherwise
  EXPECT_EQ(xysclos(d, 0), 0);
  // Read through the first handle, though the member was written through the second.
  EXPECT_EQ(read_member(a, "m"), "through the alias");
  EXPECT_EQ(xysclos(b, 0), 0);
  EXPECT_EQ(xysclos(a, 0), 0);
}

TEST_F(LibraryTest, MemberFilesAreRenamedAndDeletedOnlyWhenSafe) {
  IsHandle h = open_store("QUVUSER.OLD", is_access::update);
  ASSERT_EQ(write_member(h, "m", "kept"), 0);
  MemberDescriptor old_name = member("QUVUSER", "OLD"), new_name = member("QUVUSER", "NEW");
  // The open handle h blocks both the rename and the delete; the same rename succeeds once h is
  // closed.
  EXPECT_EQ(xdren2(&old_name, &new_name), lib_st::in_use);
  EXPECT_EQ(xddel2(&old_name), lib_st::in_use);
  EXPECT_EQ(xysclos(h, 0), 0);

  EXPECT_EQ(xysclos(open_store("QUVUSER.TAKEN", is_access::update), 0), 0);
  MemberDescriptor taken = member("QUVUSER", "TAKEN");
  EXPECT_EQ(xdren2(&old_name, &taken), lib_st::member_exists);
  // A rename stays within one library, so WORK as the target is refused although the member name
  // itself is free.
  MemberDescriptor elsewhere = member("WORK", "NEW");
  EXPECT_EQ(xdren2(&old_name, &elsewhere), lib_st::bad_request);
  ASSERT_EQ(xdren2(&old_name, &new_name), 0);
  EXPECT_EQ(xdfxst2(&old_name), lib_st::member_absent);
  h = open_store("QUVUSER.NEW", is_access::read);
  EXPECT_EQ(read_member(h, "m"), "kept");
  EXPECT_EQ(xysclos(h, 0), 0);
  // The source is gone after the first rename. Renaming or deleting a missing member answers
  // no_member, while the existence check answers member_absent.
  EXPECT_EQ(xdren2(&old_name, &new_name), lib_st::no_member);

  ASSERT_EQ(xddel2(&new_name), 0);
  EXPECT_EQ(xdfxst2(&new_name), lib_st::member_absent);
  EXPECT_EQ(xddel2(&new_name), lib_st::no_member);
  MemberDescriptor shipped = member("QUVHELP", "TMPLMST");
  EXPECT_EQ(xddel2(&shipped), lib_st::not_writable);
  MemberDescriptor bad{};
  // A name with path characters is refused when the descriptor is made, before it could lead to a
  // file outside the library.
  EXPECT_EQ(host_member_descriptor("QUVUSER", "../x", "ITEMSTOR", &bad), lib_st::bad_name);
}
}  // namespace
