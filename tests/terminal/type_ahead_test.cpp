#include "terminal/type_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirdlek {
namespace {

constexpr size_t kFull = TypeAhead::kCapacity;

// One step of a case: add `count` bytes (expecting the bell or not), take up
// to `count` bytes, or clear; then the queue holds `size` bytes.
struct Step {
  enum Kind { Add, Take, Clear } kind;
  size_t count;
  bool bell;
  size_t size;
};

struct QueueCase {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const QueueCase& c, std::ostream* out) {
  *out << c.name;
}

const QueueCase kCases[] = {
    {"BytesComeOutInTheOrderTyped",
     {{Step::Add, 3, false, 3},
      {Step::Add, 500, false, 503},
      {Step::Take, 256, false, 247},
      {Step::Add, 10, false, 257},
      {Step::Take, 1000, false, 0}}},
    {"AFullQueueRingsNoBell", {{Step::Add, kFull, false, kFull}, {Step::Take, kFull, false, 0}}},
    {"TheFirstByteDroppedRingsTheBellOnce",
     {{Step::Add, kFull - 2, false, kFull - 2},
      {Step::Add, 5, true, kFull},
      {Step::Add, 4096, false, kFull},
      {Step::Take, 100, false, kFull - 100},
      {Step::Add, 200, false, kFull}}},
    {"AQueueEmptiedRingsAgainWhenItOverflows",
     {{Step::Add, kFull + 1, true, kFull},
      {Step::Take, kFull, false, 0},
      {Step::Add, kFull + 1, true, kFull}}},
    {"ClearingThrowsEverythingAway",
     {{Step::Add, kFull + 1, true, kFull},
      {Step::Clear, 0, false, 0},
      {Step::Add, 7, false, 7},
      {Step::Take, 7, false, 0}}},
};

class TypeAheadTest : public testing::TestWithParam<QueueCase> {};

// Bytes go in numbered and must come out in that order; the numbers of the
// bytes dropped are skipped, so what comes out after an overflow continues
// with the first byte that was kept after it.
TEST_P(TypeAheadTest, KeepsOrderAndCapacity) {
  TypeAhead queue;
  unsigned next_in = 0;
  std::vector<unsigned> kept;  // the numbers the queue holds, oldest first
  size_t first_kept = 0;
  for (const Step& step : GetParam().steps) {
    if (step.kind == Step::Add) {
      std::vector<unsigned char> bytes(step.count);
      for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(next_in++ % 251);
      size_t fits = std::min(step.count, kFull - (kept.size() - first_kept));
      for (size_t i = 0; i < fits; ++i) kept.push_back(next_in - step.count + i);
      EXPECT_EQ(queue.add(bytes.data(), bytes.size()), step.bell);
    } else if (step.kind == Step::Take) {
      std::vector<unsigned char> out(step.count);
      size_t taken = queue.take(out.data(), out.size());
      for (size_t i = 0; i < taken; ++i)
        ASSERT_EQ(out[i], kept[first_kept + i] % 251) << "byte " << i << " of a take";
      first_kept += taken;
    } else {
      queue.clear();
      first_kept = kept.size();
    }
    EXPECT_EQ(queue.size(), step.size);
    EXPECT_EQ(queue.empty(), step.size == 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, TypeAheadTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<QueueCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace mirdlek
