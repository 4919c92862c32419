#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/iparam.h"

namespace plugkit {

// Message tag of the parameter description sent to the page.
inline constexpr int kMsgParamDescription = -1;

// The compact JSON text that tells the page which parameters exist:
// {"id":"params","params":[{"default":..,"display_type":..,"id":..,"max":..,
// "min":..,"name":..,"rate":"control","type":..}, ...]}, one object per
// parameter in index order. Range and default are rounded to six decimals.
std::string BuildParamDescription(const std::vector<std::unique_ptr<IParam>>& params);

}  // namespace plugkit
