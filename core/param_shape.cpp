/*
 * Maps positions 0..1 to plain values and back, along a line or an exponential curve. The line
 * reads the owner's limits at each call; the curve works from two logarithms that Prepare must
 * fill first, and again if the limits change. Neither clamps its result: IParam does that around
 * the calls.
 */
#include <cmath>

#include "core/iparam.h"

namespace plugkit {
namespace {

// The exponential curve cannot start at zero or below; it starts just above.
constexpr double kSmallestExpMinimum = 1e-8;

}  // namespace

void IParam::Shape::Prepare(const IParam&) {}

std::unique_ptr<IParam::Shape> IParam::ShapeLinear::Duplicate() const {
  return std::make_unique<ShapeLinear>(*this);
}

DisplayCurve IParam::ShapeLinear::DisplayTypeCode() const { return DisplayCurve::Linear; }

double IParam::ShapeLinear::Denormalize(double normalized, const IParam& owner) const {
  return (owner.maxValue - owner.minValue) * normalized + owner.minValue;
}

double IParam::ShapeLinear::Normalize(double value, const IParam& owner) const {
  return (value - owner.minValue) / (owner.maxValue - owner.minValue);
}

std::unique_ptr<IParam::Shape> IParam::ShapeExp::Duplicate() const { return std::make_unique<ShapeExp>(*this); }

void IParam::ShapeExp::Prepare(const IParam& owner) {
  const double lowest = owner.minValue > 0.0 ? owner.minValue : kSmallestExpMinimum;
  logMin = std::log(lowest);
  logRange = std::log(owner.maxValue / lowest);
}

DisplayCurve IParam::ShapeExp::DisplayTypeCode() const { return DisplayCurve::Exponential; }

double IParam::ShapeExp::Denormalize(double normalized, const IParam&) const {
  // For a range of 20..20000, position 0.5 gives 20 times the square root of 1000, about 632.
  return std::exp(normalized * logRange + logMin);
}

double IParam::ShapeExp::Normalize(double value, const IParam&) const {
  // With a positive logRange, a value of 0 gives minus infinity, which IParam::Normalize turns
  // into 0.
  return (std::log(value) - logMin) / logRange;
}

}  // namespace plugkit
