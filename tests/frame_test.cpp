#include <gtest/gtest.h>

#include "screens/frame.h"
#include "screens/program.h"
#include "services/fatal_error.h"

TEST(FatalPath, ReportLineAndEndingOutsideASession) {
  EXPECT_EQ(reportLine(FatalCode::DeviceTimeout, FailureLocation{0x0302, 0x000A}),
            "Device timeout in module FOCALIX8 at address 0302:000A");
  resetRun();
  EXPECT_THROW(fatalError(FatalCode::Overflow, FailureLocation{1, 2}), ProgramEnd);
  EXPECT_EQ(lastFatalCode(), FatalCode::Overflow);
  resetRun();
  EXPECT_FALSE(lastFatalCode().has_value());
}
