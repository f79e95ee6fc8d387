// --version of the program as a user runs it: the name and CMake's project
// version on one line, status 0, and nothing else done.
#include <gtest/gtest.h>

#include "process_support.h"

namespace {

using session::Outcome;
using session::ProcessRun;

Outcome run(std::vector<std::string> args) {
  ProcessRun process;
  process.args = std::move(args);
  return session::runProcess(process);
}

TEST(Version, ScreensPrintNameAndProjectVersion) {
  const Outcome o = run({"--version"});
  ASSERT_TRUE(o.exited) << session::describe(o);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "velquarin " VELQUARIN_VERSION "\n");
  EXPECT_EQ(o.err, "");
}

TEST(Version, ScreensOptionTakesNoValueAndIsInTheUsage) {
  const Outcome withValue = run({"--version=2"});
  ASSERT_TRUE(withValue.exited) << session::describe(withValue);
  EXPECT_EQ(withValue.status, 2);
  EXPECT_EQ(withValue.out, "");

  const Outcome help = run({"--help"});
  ASSERT_TRUE(help.exited) << session::describe(help);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
}

}  // namespace
