/*
 * Describes the parameters in one constant table and registers them with the framework.
 * DefineOrrinvaleParams walks the indices from 0 up and hands each record and its row to
 * DefineRow, which picks the framework call by the row's kind. A row's position is its parameter
 * index, so the table and the OrrinvaleParam enum must keep the same order. The table is read only
 * while the parameters are being defined.
 */
#include "synth/orrinvale_params.h"

#include <iterator>

#include "core/iparam.h"

namespace {

enum class Kind { Number, Toggle, Choice };
enum class Shape { Linear, Exponential };

// One row holds the fields for every kind, but DefineRow uses only some of them: a toggle takes
// just the name and the default, and a choice takes no step, shape or unit code.
struct ParamRow {
  const char* name;
  Kind kind;
  double defaultValue;
  double minValue;
  double maxValue;
  double step;
  const char* label;
  Shape shape;
  int unitCode;
  const char* const* choiceTexts = nullptr;  // maxValue + 1 texts for a choice
};

// The position of a text is the value of the choice, so reordering these changes what a stored
// number selects: 2 is "Add9".
constexpr const char* kChordTexts[] = {"Major", "Major7", "Add9", "Add10", "Major7+9"};
constexpr const char* kInversionTexts[] = {"Root", "1st Inv", "2nd Inv", "3rd Inv"};

constexpr Kind N = Kind::Number;
constexpr Kind T = Kind::Toggle;
constexpr Kind C = Kind::Choice;
constexpr Shape Lin = Shape::Linear;
constexpr Shape Exp = Shape::Exponential;

// Rows 0 to 20 match the named sound parameters, and row 21, "Spectrum Show", sits at
// kFirstVisualizerParam. A row inserted among the first 21 needs an enum entry at the same place,
// or each later name would point at its neighbour's row.
constexpr ParamRow kParamTable[] = {
    {"Volume", N, 0, 0, 100, 0.01, "%", Lin, 21},
    {"Root", N, 110, 20, 2000, 0.1, "Hz", Exp, 12},
    {"Chord", C, 0, 0, 4, 1, "", Lin, 21, kChordTexts},
    {"Detune", N, 30, 0, 100, 0.01, "%", Lin, 21},
    {"Movement", N, 30, 0, 100, 0.01, "%", Lin, 21},
    {"Filter Cutoff", N, 2000, 20, 20000, 0.1, "Hz", Exp, 12},
    {"Filter Resonance", N, 30, 0, 100, 0.01, "%", Lin, 21},
    {"Inversion", C, 0, 0, 3, 1, "", Lin, 21, kInversionTexts},
    {"Ch2 Volume", N, 0, 0, 100, 0.01, "%", Lin, 21},
    {"Ch2 Density", N, 8, 0.2, 120, 0.1, "Hz", Exp, 12},
    {"Ch2 Duration", N, 120, 5, 800, 0.1, "ms", Exp, 21},
    {"Ch2 Pitch", N, 0, -100, 100, 0.01, "%", Lin, 21},
    {"Ch2 Env Shape", N, 50, 0, 100, 0.01, "%", Lin, 21},
    {"Ch2 Density Spread", N, 50, 0, 100, 0.01, "%", Lin, 21},
    {"Ch2 Duration Spread", N, 33, 0, 100, 0.01, "%", Lin, 21},
    {"Ch2 Stereo Spread", N, 60, 0, 100, 0.01, "%", Lin, 21},
    {"Ch2 Jitter", N, 35, 0, 100, 0.01, "%", Lin, 21},
    {"Ch2 Doubling", N, 0, 0, 100, 0.01, "%", Lin, 21},
    {"Ch2 Dbl Time", N, 20, 10, 150, 0.1, "ms", Exp, 21},
    {"Ch2 Dbl Feedback", N, 0, 0, 95, 0.01, "%", Lin, 21},
    {"Mute", T, 0, 0, 1, 1, "", Lin, 21},
    {"Spectrum Show", T, 1, 0, 1, 1, "", Lin, 21},
    {"Spectrum Brightness", N, 1, 0, 2.5, 0.01, "", Lin, 21},
    {"Spectrum Size", N, 1, 0, 2.5, 0.01, "", Lin, 21},
    {"Spectrum Inner", N, 1, 0, 4, 0.01, "", Lin, 21},
    {"Spectrum Turns", N, 1, 0.5, 12, 0.05, "", Lin, 21},
    {"Spectrum Hue", N, 194, 0, 360, 1, "", Lin, 21},
    {"Spectrum Hue Rotate", T, 0, 0, 1, 1, "", Lin, 21},
    {"Spectrum Hue Speed", N, 0.3, 0, 8, 0.01, "", Lin, 21},
    {"Spectrum Spin", N, 1, -3, 3, 0.01, "", Lin, 21},
    {"Spectrum Y", N, 0, -1, 1, 0.01, "", Lin, 21},
    {"Spectrum X", N, 0, -1, 1, 0.01, "", Lin, 21},
    {"CH1 Flow Show", T, 1, 0, 1, 1, "", Lin, 21},
    {"CH1 Flow Speed", N, 1, 0, 4, 0.01, "", Lin, 21},
    {"CH1 Flow Angle", N, 20, -90, 90, 1, "", Lin, 21},
    {"CH1 Flow Width", N, 1, 0.1, 2.5, 0.01, "", Lin, 21},
    {"CH1 Flow Streak", N, 1, 0.2, 5, 0.05, "", Lin, 21},
    {"CH1 Flow Density", N, 1, 0, 2, 0.01, "", Lin, 21},
    {"CH1 Flow Brightness", N, 1, 0, 2.5, 0.01, "", Lin, 21},
    {"CH1 Flow Hue", N, 210, 0, 360, 1, "", Lin, 21},
    {"CH1 Flow Undulate", N, 0, 0, 0.7, 0.005, "", Lin, 21},
    {"CH1 Flow Turbulence", N, 0, 0, 0.3, 0.005, "", Lin, 21},
    {"CH2 Show", T, 1, 0, 1, 1, "", Lin, 21},
    {"CH2 Brightness", N, 1, 0, 2.5, 0.01, "", Lin, 21},
    {"CH2 Hue", N, 32, 0, 360, 1, "", Lin, 21},
    {"CH2 Spread", N, 1, 0.2, 2.5, 0.01, "", Lin, 21},
    {"CH2 Size", N, 1, 0.2, 4, 0.01, "", Lin, 21},
    {"CH2 Line Width", N, 1, 0.2, 5, 0.05, "", Lin, 21},
    {"CH2 Scope Trail", N, 1, 0.2, 3, 0.01, "", Lin, 21},
    {"CH2 Scope Phase", N, 12, 0, 128, 1, "", Lin, 21},
    {"CH2 Motion", N, 1, 0, 3, 0.01, "", Lin, 21},
    {"Background Level", N, 1, 0, 1.6, 0.01, "", Lin, 21},
    {"Background Fade", N, 0.46, 0.02, 1, 0.01, "", Lin, 21},
    {"Background Nebula Show", T, 1, 0, 1, 1, "", Lin, 21},
    {"Background Nebula Brightness", N, 1, 0, 2, 0.01, "", Lin, 21},
};
// Catches a row added or dropped without changing the count. Two swapped rows still pass, as does
// a choice whose text list does not fit its maximum.
static_assert(std::size(kParamTable) == kOrrinvaleParamCount);

void DefineRow(plugkit::IParam& param, const ParamRow& row) {
  switch (row.kind) {
    case Kind::Toggle:
      // Defaults are stored as doubles, so any nonzero value means on.
      param.DefineToggle(row.name, row.defaultValue != 0.0);
      return;
    case Kind::Choice: {
      // Choice values run from 0 to the maximum inclusive. "Inversion" has maximum 3, which gives
      // 4 choices.
      const int count = static_cast<int>(row.maxValue) + 1;
      param.DefineChoice(row.name, static_cast<int>(row.defaultValue), count, row.label, 0, "");
      // Reads one text per value, so the list must hold at least count entries. Raising the
      // maximum of "Chord" from 4 to 5 without a sixth text would read past the end of
      // kChordTexts.
      for (int i = 0; i < count; ++i) param.AddValueLabel(i, row.choiceTexts[i]);
      return;
    }
    case Kind::Number:
      // Both branches pass the same range, step and unit code; only the curve differs. The
      // exponential rows are the frequencies and times, such as 20 to 20000 Hz, and their minimums
      // are all above zero.
      if (row.shape == Shape::Exponential) {
        param.DefineNumber(row.name, row.defaultValue, row.minValue, row.maxValue, row.step, row.label, 0, "",
                           plugkit::IParam::ShapeExp(), row.unitCode);
      } else {
        param.DefineNumber(row.name, row.defaultValue, row.minValue, row.maxValue, row.step, row.label, 0, "",
                           plugkit::IParam::ShapeLinear(), row.unitCode);
      }
      return;
  }
}

}  // namespace

void DefineOrrinvaleParams(plugkit::IEditorDelegate& delegate) {
  for (int i = 0; i < kOrrinvaleParamCount; ++i) DefineRow(*delegate.params[i], kParamTable[i]);
}
