#pragma once

#include <cstdint>
#include <vector>

// Resizes out to frameCount and stores in each element the mean of that
// frame's channels, summed in channel order in double precision.
void MixDownToMono(const float* interleaved, uint64_t frameCount, uint32_t channels,
                   std::vector<float>& out);

// One mono sample from the sum of a frame's channels: the mean as float32,
// where a mean that is not finite (a NaN or infinite input) becomes 0 so that
// it cannot keep the engine's output NaN.
float ChannelMean(double sum, uint32_t channels);
