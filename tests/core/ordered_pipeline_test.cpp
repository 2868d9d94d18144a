#include "tirview/core/system/ordered_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace tirview {
namespace {

struct Part {
  std::int64_t index = -1;
  std::int64_t made = -1;  // the index the maker saw
};

// Plans parts 0 to `parts` - 1 while there is room and takes them back into `taken`.
void RunAll(OrderedPipeline<Part>& pipeline, std::int64_t parts, std::vector<std::int64_t>& taken) {
  std::int64_t planned = 0;
  for (;;) {
    for (Part* part; planned < parts && (part = pipeline.Free()) != nullptr; ++planned) {
      part->index = planned;
      pipeline.Submit();
    }
    const Part* part = pipeline.Oldest();
    if (part == nullptr) return;
    EXPECT_EQ(part->made, part->index);
    taken.push_back(part->index);
    pipeline.ReleaseOldest();
  }
}

// The first part is held back until the second one is made: the order handed out still wins,
// over many more parts than the ring holds.
TEST(OrderedPipelineTest, PartsComeBackInTheOrderHandedOutWhicheverIsMadeFirst) {
  std::mutex mutex;
  std::condition_variable second_made;
  bool second = false;
  const OrderedPipeline<Part>::Maker make = [&](Part& part) {
    if (part.index == 0) {
      std::unique_lock lock(mutex);
      second_made.wait(lock, [&] { return second; });
    }
    part.made = part.index;
    if (part.index == 1) {
      const std::lock_guard lock(mutex);
      second = true;
      second_made.notify_all();
    }
  };
  OrderedPipeline<Part> pipeline(4, {make, make, make});
  std::vector<std::int64_t> taken;
  RunAll(pipeline, 1000, taken);
  ASSERT_EQ(taken.size(), 1000u);
  for (std::int64_t k = 0; k < 1000; ++k) EXPECT_EQ(taken[k], k);
}

// What a maker throws comes in its part's turn, after every part before it.
TEST(OrderedPipelineTest, AFailedPartIsRaisedInItsTurn) {
  const OrderedPipeline<Part>::Maker make = [](Part& part) {
    if (part.index == 5) throw std::runtime_error("part 5");
    part.made = part.index;
  };
  OrderedPipeline<Part> pipeline(3, {make, make});
  std::vector<std::int64_t> taken;
  try {
    RunAll(pipeline, 20, taken);
    FAIL() << "no failure raised";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "part 5");
  }
  EXPECT_EQ(taken, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
}

// Each maker runs on a thread of its own, so what it keeps needs no lock.
TEST(OrderedPipelineTest, EachMakerKeepsToItsOwnThread) {
  std::vector<std::int64_t> counts(3, 0);
  std::vector<OrderedPipeline<Part>::Maker> makers;
  for (std::int64_t& count : counts)
    makers.push_back([&count](Part& part) {
      ++count;
      part.made = part.index;
    });
  {
    OrderedPipeline<Part> pipeline(6, std::move(makers));
    std::vector<std::int64_t> taken;
    RunAll(pipeline, 500, taken);
  }
  EXPECT_EQ(counts[0] + counts[1] + counts[2], 500);
}

}  // namespace
}  // namespace tirview
