// Lengths as the design command reads and prints them. Everything inside is in
// millimetres; a unit matters only where a length comes in (a suffix, or the
// `--unit` for a bare number) and where it goes out (every printed length).
#pragma once

#include <string>
#include <string_view>

#include "result.h"

namespace velquarin::design {

enum class Unit { Millimetre, Centimetre, Metre, Inch, Foot };

// "mm", "cm", "m", "in", "ft".
std::string_view unitName(Unit unit);
// How many millimetres one of the unit is (exact: the inch is 25.4 mm).
double mmPerUnit(Unit unit);
// The unit named by `text` ("mm", "cm", "m", "in", "ft"), or a failure naming
// the accepted names.
Result<Unit> parseUnit(std::string_view text);
// Inches and feet: the unit's builders think in fractions of an inch, and
// their grids and default steps are ½ in rather than 10 mm.
bool isImperial(Unit unit);

double toUnit(double length_mm, Unit unit);
double toSquareUnit(double area_mm2, Unit unit);

// A length: a decimal number (`1.2`, `.5`, `3e2`), a fraction (`3/8`) or a
// whole number and a fraction (`47-1/2`), then optionally a unit suffix
// (`mm`, `cm`, `m`, `in`, `ft`); a bare number is in `bare_unit`. A leading
// sign is read, so that a negative length can be refused as such. The result
// is in millimetres and finite; the failure says why the text is not a length
// (the caller names the option).
Result<double> parseLengthMm(std::string_view text, Unit bare_unit);

// A plain decimal number without unit (an angle, a ratio, milliradians): finite.
Result<double> parseNumber(std::string_view text);
// A whole number (a count of petals or sheets).
Result<long long> parseCount(std::string_view text);

}  // namespace velquarin::design
