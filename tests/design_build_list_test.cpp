// Where a trough's ribs go along its length, and whether a part fits on the stock.
#include <gtest/gtest.h>

#include <vector>

#include "design/model/build_list.h"

namespace velquarin::design {
namespace {

TEST(DesignRibs, AtBothEndsAndEvenlyBetween) {
  struct Case {
    double length_mm;
    double widest_spacing_mm;
    std::vector<double> positions_mm;
  };
  const Case cases[] = {
      {1800.0, 600.0, {0.0, 600.0, 1200.0, 1800.0}},  // a whole number of spacings: no extra rib
      {1800.0, 599.9, {0.0, 450.0, 900.0, 1350.0, 1800.0}},
      {1800.0, 600.1, {0.0, 600.0, 1200.0, 1800.0}},
      {3000.0, 700.0, {0.0, 600.0, 1200.0, 1800.0, 2400.0, 3000.0}},
      {1000.0, 1000.0, {0.0, 1000.0}},
      {1000.0, 5000.0, {0.0, 1000.0}},  // a spacing longer than the trough still has its two end ribs
      {0.3, 0.1, {0.0, 0.1, 0.2, 0.3}},  // 0.3 / 0.1 is a hair over 3 in doubles
  };
  for (const Case& c : cases) {
    const RibLayout layout = ribsBySpacing(c.length_mm, c.widest_spacing_mm);
    ASSERT_EQ(layout.positions_mm.size(), c.positions_mm.size()) << c.length_mm << " at " << c.widest_spacing_mm;
    EXPECT_EQ(layout.count, static_cast<int>(c.positions_mm.size()));
    EXPECT_LE(layout.spacing_mm, c.widest_spacing_mm * (1.0 + 1e-12));
    for (std::size_t i = 0; i < c.positions_mm.size(); ++i) {
      EXPECT_NEAR(layout.positions_mm[i], c.positions_mm[i], 1e-9 * c.length_mm) << i;
    }
    EXPECT_EQ(layout.positions_mm.back(), c.length_mm);
  }
  const RibLayout six = ribsByCount(3000.0, 6);
  EXPECT_EQ(six.count, 6);
  EXPECT_DOUBLE_EQ(six.spacing_mm, 600.0);
  EXPECT_EQ(six.positions_mm, (std::vector<double>{0.0, 600.0, 1200.0, 1800.0, 2400.0, 3000.0}));
}

TEST(DesignStock, APartFitsAsItLiesTurnedOrNot) {
  struct Case {
    SizeMm part;
    SizeMm stock;
    StockFit fit;
  };
  const Case cases[] = {
      {{1200.71, 360.15}, {2440.0, 1220.0}, StockFit::Fits},
      {{2440.0, 1220.0}, {2440.0, 1220.0}, StockFit::Fits},  // exactly the stock's size
      {{1000.0, 2000.0}, {2440.0, 1220.0}, StockFit::FitsTurned},
      {{1220.0, 2440.0}, {2440.0, 1220.0}, StockFit::FitsTurned},
      {{2504.46, 627.85}, {2440.0, 1220.0}, StockFit::TooLarge},  // longer than the stock either way
      {{2440.01, 1000.0}, {2440.0, 1220.0}, StockFit::TooLarge},
      {{1300.0, 1300.0}, {2440.0, 1220.0}, StockFit::TooLarge},  // each side fits, but not together
      {{500.0, 500.0}, {600.0, 400.0}, StockFit::TooLarge},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitOnStock(c.part, c.stock), c.fit) << c.part.width_mm << " x " << c.part.height_mm;
  }
}

}  // namespace
}  // namespace velquarin::design
