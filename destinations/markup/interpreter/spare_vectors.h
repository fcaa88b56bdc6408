// Vectors that the runs of a document's events borrow and give back, so
// that one event after another reuses the same room instead of allocating
// it on every call. A run nested in another (an event that runs while one
// is running) borrows a vector of its own.
#pragma once
#include <utility>
#include <vector>

template <class T>
class SpareVectors {
 public:
  // An empty vector, with the room of one given back earlier when there is one.
  std::vector<T> take() {
    if (spare_.empty()) return {};
    std::vector<T> v = std::move(spare_.back());
    spare_.pop_back();
    return v;
  }
  void give(std::vector<T>&& v) {
    v.clear();
    spare_.push_back(std::move(v));
  }

 private:
  std::vector<std::vector<T>> spare_;
};
