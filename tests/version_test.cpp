// --version of both front doors as a user runs them: the name and CMake's
// project version on one line, status 0, and nothing else done.
#include <gtest/gtest.h>

#include "process_support.h"

namespace {

using session::Outcome;
using session::ProcessRun;

// Sets the arguments only and leaves every other field of ProcessRun at its default.
Outcome run(std::vector<std::string> args) {
  ProcessRun process;
  process.args = std::move(args);
  return session::runProcess(process);
}

TEST(Version, BothFrontDoorsPrintNameAndProjectVersion) {
  // The last case puts --version behind an ordinary option, which must not start a design.
  for (const auto& args : {std::vector<std::string>{"--version"}, std::vector<std::string>{"design", "--version"},
                           std::vector<std::string>{"design", "--width", "1200", "--version"}}) {
    const Outcome o = run(args);
    // The status below means something only if the process ended by itself, so the test stops here
    // otherwise.
    ASSERT_TRUE(o.exited) << session::describe(o);
    EXPECT_EQ(o.status, 0) << args.back();
    // The macro is a string literal joined to its neighbours, so the whole output must match,
    // newline included.
    EXPECT_EQ(o.out, "velquarin " VELQUARIN_VERSION "\n");
    EXPECT_EQ(o.err, "");
  }
}

TEST(Version, DesignUsageListsIt) {
  const Outcome help = run({"design", "--help"});
  ASSERT_TRUE(help.exited) << session::describe(help);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
}

TEST(Version, ScreensOptionTakesNoValueAndIsInTheUsage) {
  const Outcome withValue = run({"--version=2"});
  ASSERT_TRUE(withValue.exited) << session::describe(withValue);
  // A value given to --version is a usage error, and no version may be printed.
  EXPECT_EQ(withValue.status, 2);
  EXPECT_EQ(withValue.out, "");

  const Outcome help = run({"--help"});
  ASSERT_TRUE(help.exited) << session::describe(help);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
}

}  // namespace
