#pragma once

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "synth/vector_math.h"

// The vector math levels this processor runs, for tests that check each.
inline std::vector<VectorMathLevel> SupportedVectorMathLevels() {
  std::vector<VectorMathLevel> levels;
  for (VectorMathLevel level : {VectorMathLevel::kScalar, VectorMathLevel::kAvx2, VectorMathLevel::kAvx512}) {
    if (level <= BestVectorMathLevel()) levels.push_back(level);
  }
  return levels;
}

inline const char* VectorMathLevelName(VectorMathLevel level) {
  switch (level) {
    case VectorMathLevel::kAvx512:
      return "Avx512";
    case VectorMathLevel::kAvx2:
      return "Avx2";
    case VectorMathLevel::kScalar:
      break;
  }
  return "Scalar";
}

inline VectorMathLevel LevelOf(VectorMathLevel level) { return level; }
template <typename Setting>
VectorMathLevel LevelOf(const std::tuple<Setting, VectorMathLevel>& param) {
  return std::get<1>(param);
}

// Runs each test at the vector math level its parameter names (alone or
// after a setting), and goes back to the best level afterwards.
template <typename Param>
class AtVectorMathLevel : public testing::TestWithParam<Param> {
 protected:
  void SetUp() override { ASSERT_TRUE(UseVectorMathLevel(LevelOf(this->GetParam()))); }
  void TearDown() override { UseVectorMathLevel(BestVectorMathLevel()); }
};
