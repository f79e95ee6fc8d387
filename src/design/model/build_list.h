// What a builder buys and cuts beside the numbers: where a trough's ribs go
// along its length, and whether a part fits on a sheet of stock.
#pragma once

#include <vector>

#include "design/model/units.h"

namespace velquarin::design {

// A rib at each end of the trough and the rest evenly between.
struct RibLayout {
  int count = 0;
  double spacing_mm = 0.0;
  std::vector<double> positions_mm;  // from one end, the first 0 and the last the length
};

// `count` ribs (at least 2) over `length_mm`.
RibLayout ribsByCount(double length_mm, int count);
// The fewest ribs whose spacing is at most `widest_spacing_mm`.
RibLayout ribsBySpacing(double length_mm, double widest_spacing_mm);

enum class StockFit { Fits, FitsTurned, TooLarge };

// Whether a part of the given bounding size fits on the stock as it lies,
// only turned by 90°, or not at all.
StockFit fitOnStock(SizeMm part, SizeMm stock);

}  // namespace velquarin::design
