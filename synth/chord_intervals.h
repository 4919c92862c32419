#pragma once

#include <cstdint>

// Half steps above the root of the four chord tones, one row per value of the
// "Chord" parameter: "Major", "Major7", "Add9", "Add10", "Major7+9".
inline constexpr int kChordCount = 5;
inline constexpr int kChordToneCount = 4;
inline constexpr int32_t kChordIntervals[kChordCount][kChordToneCount] = {
    {0, 4, 7, 12},
    {0, 4, 7, 11},
    {0, 4, 7, 14},
    {0, 4, 7, 16},
    {0, 4, 11, 14},
};
