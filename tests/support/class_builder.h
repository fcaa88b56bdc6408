// Builds small in-process classes for tests: a class description from a few
// lines, and a module whose lookup answers them.
#pragma once
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/classes/classes.h"
#include "host/classes/methods.h"

namespace testing_support {

struct TestMethod {
  int32_t selector;
  MethodFn fn;  // null: declared without an implementation
  int32_t kind = 1;  // 0 class method, 1 instance method, 3 accessor
};

struct TestClass {
  std::string package;  // upper case
  std::string name;     // upper case
  std::string parent;   // "PACKAGE.CLASS"
  int32_t instance_size = 0;
  std::vector<TestMethod> methods;
  std::vector<AttributeDeclaration> attributes;
};

inline std::map<std::string, TestClass>& test_classes() {
  static std::map<std::string, TestClass> c;
  return c;
}

inline std::string lower(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

inline Status setup_test_class(ClassRequest* r, const TestClass& tc) {
  static const char* const modules[] = {"TESTMOD "};
  std::vector<Method> methods;
  for (const auto& m : tc.methods) {
    const Bind bind = !m.fn ? Bind::declared
                      : m.kind == 0 ? Bind::class_method
                      : m.kind == 3 ? Bind::accessor
                                    : Bind::instance;
    methods.push_back({m.selector, m.fn, bind});
  }
  return setup_class(r, {tc.package.c_str(), tc.name.c_str(), tc.parent.c_str(), modules, tc.attributes,
                         tc.instance_size},
                     methods);
}

inline Status test_lookup(int32_t flag, ClassRequest** request) {
  if (flag == 0) return 0;
  ClassRequest* r = *request;
  std::string key = lower(std::string(r->package_name, static_cast<size_t>(r->package_length))) + "." +
                    lower(std::string(r->class_name, static_cast<size_t>(r->class_length)));
  auto it = test_classes().find(key);
  if (it == test_classes().end()) return st::class_not_found;
  return setup_test_class(r, it->second);
}

// Registers the class and routes its package and name to the test module.
inline void add_test_class(const TestClass& tc) {
  test_classes()[lower(tc.package) + "." + lower(tc.name)] = tc;
  host_register_module("testmod", test_lookup);
  host_catalog_route(tc.package, tc.name, "testmod");
}

inline void clear_test_classes() { test_classes().clear(); }

}  // namespace testing_support
