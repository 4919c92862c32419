#include "webview/param_description.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/number_format.h"

namespace plugkit {
namespace {

using Json = nlohmann::json;

// The page expects the value rounded to six decimals, as "%f" writes it and
// the JSON reader reads it back. Not finite: null, which JSON can hold.
Json SixDecimals(double v) {
  if (!std::isfinite(v)) {
    return nullptr;
  }
  char text[330];
  FormatFixed(text, sizeof text, v, 6);
  return Json::parse(text);
}

const char* TypeWord(ParamKind kind) {
  switch (kind) {
    case ParamKind::Bool:
      return "bool";
    case ParamKind::Int:
      return "int";
    case ParamKind::Enum:
      return "enum";
    case ParamKind::Double:
      return "float";
    case ParamKind::None:
      break;
  }
  return nullptr;
}

Json Describe(int index, const IParam& param) {
  Json object = Json::object();
  object["id"] = index;
  object["name"] = param.name;
  if (const char* type = TypeWord(param.kind)) {
    object["type"] = type;
  }
  object["min"] = SixDecimals(param.minValue);
  object["max"] = SixDecimals(param.maxValue);
  object["default"] = SixDecimals(param.defaultValue);
  object["display_type"] = static_cast<int>(param.shape->DisplayTypeCode());
  object["rate"] = "control";
  return object;
}

}  // namespace

std::string BuildParamDescription(const std::vector<std::unique_ptr<IParam>>& params) {
  Json list = Json::array();
  for (std::size_t i = 0; i < params.size(); ++i) {
    list.push_back(Describe(static_cast<int>(i), *params[i]));
  }
  Json description = Json::object();
  description["id"] = "params";
  description["params"] = std::move(list);
  // A name cut inside a UTF-8 sequence must not make the whole description
  // fail; the broken bytes show as U+FFFD.
  return description.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace plugkit
