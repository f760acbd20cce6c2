// The marks of a file node, changed by two threads at once: the units of one
// file may run statements on different threads, each holding only its own
// unit, and each change must leave the other thread's marks as they were.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "units/table/unit_block.h"

namespace {

using riroze::FileNode;
using riroze::NodeMark;

// What one thread saw: the rounds in which the mark it had just set or
// cleared was found changed back by the other thread's change, and how often
// it found the other thread's mark changed since its previous look (each time
// the two threads really ran side by side).
struct Seen {
  int lost = 0;
  int overlaps = 0;
};

constexpr int kOverlaps = 100000;  // side-by-side changes each thread must see

// Keeps the calling thread on the `index`-th processor it may run on, so that
// the two threads never share one processor: on a shared one they take turns,
// and a change can then hardly fall inside the other thread's.
bool pin_to_processor(int index) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  for (int cpu = 0, seen = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed) || seen++ != index) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
  }
  return false;
}

// Sets and clears `mine` until both threads have seen the other's mark change
// kOverlaps times: a lost change needs the other thread's change to fall
// between the read and the write of this one, so the test runs as long as it
// takes for that to have had many chances, however busy the machine is. The
// deadline only keeps a machine that never runs the two together from
// hanging the test.
void toggle_mark(FileNode& node, NodeMark mine, NodeMark other, std::atomic<int>& done,
                 std::atomic<bool>& go, Seen* seen) {
  while (!go.load()) {
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool other_was = node.has(other);
  bool counted = false;
  for (int i = 0; done.load(std::memory_order_relaxed) < 2; ++i) {
    for (bool on : {true, false}) {
      node.set(mine, on);
      if (node.has(mine) != on) ++seen->lost;
      const bool other_is = node.has(other);
      if (other_is != other_was) ++seen->overlaps;
      other_was = other_is;
    }
    if (!counted && seen->overlaps >= kOverlaps) {
      counted = true;
      done.fetch_add(1);
    }
    if (i % 4096 == 0 && std::chrono::steady_clock::now() > deadline) break;
  }
}

TEST(UnitsNodeMarks, TwoThreadsChangingDifferentMarksLoseNone) {
  cpu_set_t allowed;
  ASSERT_EQ(0, sched_getaffinity(0, sizeof allowed, &allowed));
  if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "one processor: the two threads cannot run side by side";
  FileNode node{};
  node.set(riroze::NODE_LINE_ENDED_BY_CR, true);  // nobody changes it: it must stay
  std::atomic<bool> go{false};
  std::atomic<int> done{0};
  Seen output, line;
  bool pinned_writer = false;
  std::thread writer([&] {
    pinned_writer = pin_to_processor(1);
    toggle_mark(node, riroze::NODE_OUTPUT_PENDING, riroze::NODE_LINE_OPEN, done, go, &output);
  });
  const bool pinned_here = pin_to_processor(0);
  go.store(true);
  toggle_mark(node, riroze::NODE_LINE_OPEN, riroze::NODE_OUTPUT_PENDING, done, go, &line);
  writer.join();
  EXPECT_TRUE(pinned_writer && pinned_here);
  // Without enough side-by-side changes the test has shown nothing.
  EXPECT_GE(output.overlaps, kOverlaps);
  EXPECT_GE(line.overlaps, kOverlaps);
  EXPECT_EQ(output.lost, 0) << output.overlaps << " side-by-side changes seen";
  EXPECT_EQ(line.lost, 0) << line.overlaps << " side-by-side changes seen";
  EXPECT_TRUE(node.has(riroze::NODE_LINE_ENDED_BY_CR));
  EXPECT_FALSE(node.has(riroze::NODE_OUTPUT_PENDING));
  EXPECT_FALSE(node.has(riroze::NODE_LINE_OPEN));
}

// A copy (the tests' images of a node) carries the marks over.
TEST(UnitsNodeMarks, ACopyCarriesTheMarks) {
  FileNode node{};
  node.set(riroze::NODE_INPUT_PENDING, true);
  node.set(riroze::NODE_LINE_FEED_OWED, true);
  FileNode copy{};
  copy = node;
  EXPECT_EQ(copy.marks.bits(), node.marks.bits());
  EXPECT_TRUE(copy.has(riroze::NODE_INPUT_PENDING));
  EXPECT_FALSE(copy.has(riroze::NODE_OUTPUT_PENDING));
}

}  // namespace
