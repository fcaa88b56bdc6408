// The lock-free stack under ThreadSanitizer: eight threads push and pop a
// million nodes between them; every node comes back once, and the race
// detector sees no unordered access. Built and run by the test
// remote.atomics_tsan with -fsanitize=thread, apart from the sanitized build.
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <thread>
#include <vector>

#include "remote/include/yolx_kernel.h"

namespace {
struct Node {
  int64_t value;
  int64_t link;
};
}  // namespace

int main() {
  constexpr int kThreads = 8;
  constexpr int kNodes = 1000000;
  std::vector<Node> nodes(kNodes);
  int64_t head = 0;
  std::atomic<int> next{0};
  std::atomic<int64_t> popped{0};
  int64_t counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i; (i = next.fetch_add(1)) < kNodes;) {
        nodes[static_cast<size_t>(i)].value = i;
        vyAStackPush(&head, &nodes[static_cast<size_t>(i)], offsetof(Node, link));
        if (i % 2 == 0 && vyAStackPop(&head, offsetof(Node, link))) ++popped;
        vyAtomicAdd(&counter, 1);
      }
    });
  for (auto& t : threads) t.join();
  int64_t left = 0;
  while (vyAStackPop(&head, offsetof(Node, link))) ++left;
  if (left + popped.load() != kNodes || counter != kNodes) {
    std::fprintf(stderr, "lost nodes: %lld popped, %lld left, counter %lld\n", static_cast<long long>(popped.load()),
                 static_cast<long long>(left), static_cast<long long>(counter));
    return 1;
  }
  return 0;
}
