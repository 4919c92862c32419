#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/param_types.h"

namespace plugkit {

// One plug-in parameter. Hosts see a normalized position 0..1; the state,
// the sound and the value texts use the plain value. Everything but `value`
// is written while the plug-in object is built and only read afterwards.
class IParam {
 public:
  // Maps between a normalized position and a plain value of its owner.
  class Shape {
   public:
    virtual ~Shape() = default;
    virtual std::unique_ptr<Shape> Duplicate() const = 0;
    // Precomputes what the mapping needs from the owner's range.
    virtual void Prepare(const IParam& owner);
    virtual DisplayCurve DisplayTypeCode() const = 0;
    virtual double Denormalize(double normalized, const IParam& owner) const = 0;
    virtual double Normalize(double value, const IParam& owner) const = 0;
  };

  class ShapeLinear final : public Shape {
   public:
    std::unique_ptr<Shape> Duplicate() const override;
    DisplayCurve DisplayTypeCode() const override;
    double Denormalize(double normalized, const IParam& owner) const override;
    double Normalize(double value, const IParam& owner) const override;
  };

  // Even steps of the normalized position are even ratios of the value.
  class ShapeExp final : public Shape {
   public:
    std::unique_ptr<Shape> Duplicate() const override;
    void Prepare(const IParam& owner) override;
    DisplayCurve DisplayTypeCode() const override;
    double Denormalize(double normalized, const IParam& owner) const override;
    double Normalize(double value, const IParam& owner) const override;

    double logRange = 0.0;
    double logMin = 0.0;
  };

  using Formatter = std::function<void(double value, ParamText& out)>;

  IParam();
  ~IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  // Definition, on the thread that builds the plug-in object, before any
  // other thread sees the parameter; texts are copied and cut to 31 bytes.
  void DefineNumber(const char* name, double defaultValue, double minValue, double maxValue, double step,
                    const char* label = "", int options = 0, const char* group = "",
                    const Shape& shape = ShapeLinear(), int unitCode = kDefaultUnitCode,
                    Formatter formatter = {});
  // A choice among `count` entries; labels come from `texts` when its first
  // entry is present.
  void DefineChoice(const char* name, int defaultIndex, int count, const char* label, int options,
                    const char* group, std::initializer_list<const char*> texts = {});
  // A choice with one entry per text, labelled by the texts.
  void DefineChoice(const char* name, std::initializer_list<const char*> texts);
  void DefineToggle(const char* name, bool defaultValue);
  void AddValueLabel(double value, const char* text);

  // Value operations: any thread, no allocation, no lock.
  double Conform(double x) const;
  double Normalize(double value) const;
  double Denormalize(double normalized) const;
  // Stores Conform(x). A value that is not finite is ignored and the
  // parameter keeps its previous value, so outside input cannot make the
  // sound NaN.
  void Store(double x);
  // Stores the value at a host's normalized position, as Store would. The
  // position of the value already stored, exact or rounded to float, leaves
  // it as it is: hosts echo the positions they were given, some through a
  // float, and Denormalize(Normalize(v)) can miss v by a few ulp, so echoes
  // would otherwise drift a saved state.
  void StoreNormalized(double normalized);
  // Any thread as well: they read only what the definition fixed and the
  // atomic value.
  double DefaultValueAs(bool normalized) const;
  // The unit label to print after the value text; empty when a value label
  // already names the current value.
  const char* LabelForDisplay() const;
  void FormatValue(double value, bool normalized, ParamText& out) const;

  ParamKind kind = ParamKind::None;
  std::int32_t unitCode = kDefaultUnitCode;
  std::atomic<double> value{0.0};
  double minValue = 0.0;
  double maxValue = 1.0;
  double step = 1.0;
  double defaultValue = 0.0;
  std::int32_t decimals = 0;
  std::int32_t options = 0;
  char name[kParamTextBytes] = {};
  char label[kParamTextBytes] = {};
  char group[kParamTextBytes] = {};
  std::unique_ptr<Shape> shape;
  Formatter formatter;
  std::vector<ValueLabel> valueLabels;

 private:
  bool Has(ParamOption option) const { return (options & option) != 0; }
  void SetKindIfNone(ParamKind newKind);
};

}  // namespace plugkit
