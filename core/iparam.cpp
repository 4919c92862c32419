/*
 * Defines parameters, converts between plain values and positions from 0 to 1, and turns values
 * into display text. The Define methods all end in DefineNumber, which fills the limits, step and
 * options that Conform relies on. Conform is the one place that snaps and limits a value, and
 * Normalize, Denormalize and Store all go through it. FormatValue then picks the text from a
 * formatter, a value label or the number itself.
 */
#include "core/iparam.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "core/number_format.h"

namespace plugkit {
namespace {

constexpr int kMaxDecimals = 6;

template <std::size_t N>
void CopyText(char (&field)[N], const char* text) {
  // Text is cut to leave room for the terminator, and null becomes an empty text.
  const std::size_t length = text ? strnlen(text, N - 1) : 0;
  std::memcpy(field, text ? text : "", length);
  field[length] = '\0';
}

void SetText(ParamText& out, const char* text) { CopyText(out.chars, text); }

// Shortest number of decimals that shows every step exactly, at most six.
int DecimalsForStep(double step) {
  int decimals = 0;
  double s = step;
  // A step of 0.25 goes to 2.5 and then 25, which gives 2 decimals; a whole step gives 0. The
  // limit also ends the loop for a NaN, which never equals its own floor.
  while (s != std::floor(s) && decimals < kMaxDecimals) {
    ++decimals;
    s *= 10.0;
  }
  return decimals;
}

// A value shown without decimals; NaN, infinities and values beyond the int
// range cannot be converted to int, so they are printed as floating point.
void FormatWhole(double v, ParamText& out) {
  if (!std::isfinite(v)) {
    FormatFixed(out.chars, sizeof out.chars, v, 6);
    return;
  }
  const double rounded = std::round(v);
  // The range is tested after rounding, because 2147483647.6 rounds up to a value that no longer
  // fits an int.
  if (rounded < static_cast<double>(INT_MIN) || rounded > static_cast<double>(INT_MAX)) {
    FormatFixed(out.chars, sizeof out.chars, rounded, 0);
    return;
  }
  FormatInteger(out.chars, sizeof out.chars, static_cast<int>(rounded));
}

}  // namespace

IParam::IParam() : shape(std::make_unique<ShapeLinear>()) {}

IParam::~IParam() = default;

void IParam::SetKindIfNone(ParamKind newKind) {
  // The outermost Define method calls this first and wins: a toggle stays Bool although
  // DefineChoice and DefineNumber then ask for Enum and Double.
  if (kind == ParamKind::None) {
    kind = newKind;
  }
}

void IParam::DefineNumber(const char* newName, double newDefault, double newMin, double newMax, double newStep,
                          const char* newLabel, int newOptions, const char* newGroup, const Shape& newShape,
                          int newUnitCode, Formatter newFormatter) {
  SetKindIfNone(ParamKind::Double);
  CopyText(name, newName);
  CopyText(label, newLabel);
  CopyText(group, newGroup);
  minValue = newMin;
  // The range spans at least one step: limits 0 and 0 with step 0.1 give a maximum of 0.1.
  maxValue = newMin + newStep > newMax ? newMin + newStep : newMax;
  step = newStep;
  defaultValue = newDefault;
  unitCode = newUnitCode;
  options = newOptions;
  formatter = std::move(newFormatter);
  // Conform reads the limits, step and options, so these must be set before this line.
  value.exchange(Conform(defaultValue));
  decimals = DecimalsForStep(step);
  // The parameter keeps its own copy, as callers pass temporary shapes. Prepare comes last because
  // it is given the parameter with its range already set.
  shape = newShape.Duplicate();
  shape->Prepare(*this);
}

void IParam::DefineChoice(const char* newName, int defaultIndex, int count, const char* newLabel, int newOptions,
                          const char* newGroup, std::initializer_list<const char*> texts) {
  SetKindIfNone(ParamKind::Enum);
  DefineNumber(newName, defaultIndex, 0, count - 1, 1, newLabel, newOptions | Quantized, newGroup, ShapeLinear(),
               kDefaultUnitCode);
  if (texts.size() == 0 || *texts.begin() == nullptr) {
    return;
  }
  int index = 0;
  for (const char* text : texts) {
    // Surplus texts are dropped and a null ends the list. Indices left without a text are shown as
    // numbers.
    if (index == count || text == nullptr) {
      break;
    }
    AddValueLabel(index++, text);
  }
}

void IParam::DefineChoice(const char* newName, std::initializer_list<const char*> texts) {
  SetKindIfNone(ParamKind::Enum);
  // Converting before subtracting matters for an empty list: it gives -1 rather than a wrapped
  // unsigned size, and DefineNumber then raises the maximum to 1.
  DefineNumber(newName, 0, 0, static_cast<double>(texts.size()) - 1, 1, "", Quantized, "", ShapeLinear(),
               kDefaultUnitCode);
  int index = 0;
  for (const char* text : texts) {
    AddValueLabel(index++, text);
  }
}

void IParam::DefineToggle(const char* newName, bool defaultOn) {
  SetKindIfNone(ParamKind::Bool);
  DefineChoice(newName, defaultOn ? 1 : 0, 2, "", Quantized, "");
  AddValueLabel(0, "off");
  AddValueLabel(1, "on");
}

void IParam::AddValueLabel(double labelValue, const char* text) {
  ValueLabel entry;
  entry.value = labelValue;
  CopyText(entry.text, text);
  // Labels are searched from the front, so the earlier of two entries with the same value is the
  // one used.
  valueLabels.push_back(entry);
}

double IParam::Conform(double x) const {
  if (Has(Quantized) && step != 0.0) {
    // Steps are counted from zero, not from minValue. Limiting comes after snapping, so a limit
    // off the grid can still be reached: with 0 to 10 and step 3, 11 snaps to 12 and ends at 10.
    x = std::round(x / step) * step;
  }
  if (minValue > x) {
    x = minValue;
  }
  if (maxValue < x) {
    x = maxValue;
  }
  return x;
}

double IParam::Normalize(double v) const {
  double n = shape->Normalize(Conform(v), *this);
  if (n < 0.0) {
    n = 0.0;
  }
  if (n > 1.0) {
    n = 1.0;
  }
  return n;
}

double IParam::Denormalize(double normalized) const { return Conform(shape->Denormalize(normalized, *this)); }

void IParam::Store(double x) {
  // A NaN would pass both limit checks in Conform unchanged, so it is stopped here and the old
  // value stays.
  if (std::isfinite(x)) {
    value.exchange(Conform(x));
  }
}

void IParam::StoreNormalized(double normalized) {
  if (!std::isfinite(normalized)) {
    return;
  }
  // Hosts that keep positions as float echo them rounded to float: that is
  // the stored value's position as well.
  const double own = Normalize(value.load());
  // Skipping the store keeps an echoed position from shifting the value: a position of 0.1
  // returned as 0.1f differs as a double but matches as a float.
  if (normalized == own || static_cast<float>(normalized) == static_cast<float>(own)) {
    return;
  }
  Store(Denormalize(normalized));
}

double IParam::DefaultValueAs(bool normalized) const {
  return normalized ? Normalize(defaultValue) : defaultValue;
}

const char* IParam::LabelForDisplay() const {
  const double whole = std::trunc(value.load());
  for (const ValueLabel& entry : valueLabels) {
    if (entry.value == whole) {
      // A value with its own text is shown without the unit; an entry with empty text keeps it.
      return entry.text[0] != '\0' ? "" : label;
    }
  }
  return label;
}

void IParam::FormatValue(double shown, bool normalized, ParamText& out) const {
  double v = normalized ? Denormalize(shown) : shown;
  if (formatter) {
    // The formatter gets the plain value, before any display inversion.
    formatter(v, out);
    return;
  }
  for (const ValueLabel& entry : valueLabels) {
    if (entry.value == v) {
      if (entry.text[0] != '\0') {
        SetText(out, entry.text);
        return;
      }
      break;
    }
  }
  if (Has(InvertedDisplay)) {
    v = -v;
  }
  if (v == 0.0) {
    // Negative zero also compares equal to 0.0, so this replaces it with positive zero and an
    // inverted 0 shows no minus.
    v = 0.0;
  }
  if (decimals == 0) {
    FormatWhole(v, out);
    return;
  }
  // A NaN counts as non-zero here, so it carries a sign too.
  const bool explicitSign = Has(ShowSign) && !(v == 0.0);
  FormatFixed(out.chars, sizeof out.chars, v, decimals, explicitSign);
}

}  // namespace plugkit
