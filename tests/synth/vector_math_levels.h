#pragma once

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
