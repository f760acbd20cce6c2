// The marks of a file node, changed by two threads at once: the units of one
// file may run statements on different threads, each holding only its own
// unit, and each change must leave the other thread's marks as they were.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "units/unit_block.h"

namespace {

using riroze::FileNode;
using riroze::NodeMark;

// Sets and clears `mine` `rounds` times; counts the rounds in which the mark
// it has just set was found gone, undone by the other thread's change.
int lost_marks(FileNode& node, NodeMark mine, int rounds, std::atomic<bool>& go) {
  while (!go.load()) {
  }
  int lost = 0;
  for (int i = 0; i < rounds; ++i) {
    node.set(mine, true);
    if (!node.has(mine)) ++lost;
    node.set(mine, false);
    if (node.has(mine)) ++lost;
  }
  return lost;
}

TEST(UnitsNodeMarks, TwoThreadsChangingDifferentMarksLoseNone) {
  constexpr int kRounds = 200000;
  FileNode node{};
  node.set(riroze::NODE_LINE_ENDED_BY_CR, true);  // nobody changes it: it must stay
  std::atomic<bool> go{false};
  int lost_output = 0;
  std::thread writer([&] { lost_output = lost_marks(node, riroze::NODE_OUTPUT_PENDING, kRounds, go); });
  go.store(true);
  const int lost_line = lost_marks(node, riroze::NODE_LINE_OPEN, kRounds, go);
  writer.join();
  EXPECT_EQ(lost_output, 0);
  EXPECT_EQ(lost_line, 0);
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
