#include "design/model/build_list.h"

#include <cmath>

namespace velquarin::design {

RibLayout ribsByCount(double length_mm, int count) {
  RibLayout layout;
  layout.count = count;
  layout.spacing_mm = length_mm / (count - 1);
  for (int i = 0; i < count; ++i) layout.positions_mm.push_back(length_mm * i / (count - 1));
  return layout;
}

RibLayout ribsBySpacing(double length_mm, double widest_spacing_mm) {
  // A length that is a whole number of spacings (to within rounding) needs no extra rib.
  const double spans = std::ceil(length_mm / widest_spacing_mm * (1.0 - 1e-12));
  return ribsByCount(length_mm, static_cast<int>(std::max(1.0, spans)) + 1);
}

StockFit fitOnStock(SizeMm part, SizeMm stock) {
  if (part.width_mm <= stock.width_mm && part.height_mm <= stock.height_mm) return StockFit::Fits;
  if (part.height_mm <= stock.width_mm && part.width_mm <= stock.height_mm) return StockFit::FitsTurned;
  return StockFit::TooLarge;
}

}  // namespace velquarin::design
