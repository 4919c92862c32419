#pragma once

#include "tests/synth/orrinvale_test_api.h"

// The tests' wrapper base for Orrinvale.
using OrrinvaleApiBase = testsupport::OrrinvaleTestApi;
inline constexpr bool kOrrinvaleReceivesMidi = false;
