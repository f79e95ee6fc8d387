// Lengths as the design command reads and prints them. Everything inside is in
// millimetres; a unit matters only where a length comes in (a suffix, or the
// `--unit` for a bare number) and where it goes out (every printed length).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace velquarin::design {

enum class Unit { Millimetre, Centimetre, Metre, Inch, Foot };

// "mm", "cm", "m", "in", "ft".
std::string_view unitName(Unit unit);
// How many millimetres one of the unit is (exact: the inch is 25.4 mm).
double mmPerUnit(Unit unit);
// The unit named by `text` ("mm", "cm", "m", "in", "ft", and for the inch
// also "inch", "inches" and `"`, for the foot "foot", "feet" and `'`), or a
// failure naming the accepted names.
Result<Unit> parseUnit(std::string_view text);
// "millimetres", "centimetres", "metres", "inches", "feet".
std::string_view unitPluralName(Unit unit);
// Inches and feet: the unit's builders think in fractions of an inch, and
// their grids and default steps are ½ in rather than 10 mm.
bool isImperial(Unit unit);

double toUnit(double length_mm, Unit unit);
double toSquareUnit(double area_mm2, Unit unit);

// Whether a length carried its own unit or was a bare number read in the
// unit of bare numbers.
enum class UnitSource { Written, Assumed };

struct LengthRead {
  double mm = 0.0;
  UnitSource source = UnitSource::Written;
};

// A length: a decimal number (`1.2`, `.5`, `3e2`), a fraction (`3/8`) or a
// whole number and a fraction (`47-1/2`), then optionally a unit (any name
// parseUnit takes), right after the number or after spaces (`1.2 m`); a bare
// number is in `bare_unit`. A leading sign is read, so that a negative length
// can be refused as such. The result is in millimetres and finite; the
// failure says why the text is not a length (the caller names the option), and
// a decimal comma (`1,2m`) is answered with a hint to write a point.
Result<LengthRead> readLength(std::string_view text, Unit bare_unit);
// readLength's millimetres alone.
Result<double> parseLengthMm(std::string_view text, Unit bare_unit);

// Two lengths written WxH (`2440x1220mm`, `24x36in`, `1mx50cm`, `8-1/2 x 11 in`):
// one unit written only after the second serves both, bare numbers are in
// `bare_unit`. The failure says why the text is not a size.
struct SizeMm {
  double width_mm = 0.0;
  double height_mm = 0.0;
};
Result<SizeMm> parseSizeMm(std::string_view text, Unit bare_unit);

// The smallest and largest apertures a builder plausibly means.
inline constexpr double kLeastLikelyApertureMm = 20.0;
inline constexpr double kMostLikelyApertureMm = 100000.0;

// For a design whose lengths were all bare numbers read in `assumed`, with
// `text` the one to name (`--width 1.2`): when its aperture comes out under
// kLeastLikelyApertureMm or over kMostLikelyApertureMm, the warning line
// "--width 1.2 read as mm; write 1.2m for metres", naming the unit that puts
// the aperture in range (the line ends after the unit assumed when none does);
// else nothing.
std::optional<std::string> assumedUnitWarning(std::string_view option, std::string_view text, Unit assumed,
                                              double aperture_mm);

// A plain decimal number without unit (an angle, a ratio, milliradians):
// finite; a decimal comma is answered with a hint to write a point.
Result<double> parseNumber(std::string_view text);
// A whole number (a count of petals or sheets).
Result<long long> parseCount(std::string_view text);

}  // namespace velquarin::design
