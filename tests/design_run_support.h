// `velquarin design` run as a user types it, and what a usage refusal looks
// like, for the tests of the command's option families.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "process_support.h"

namespace design_run {

// Runs `velquarin design` with the words of `args`, split at spaces.
inline session::Outcome design(const std::string& args) {
  session::ProcessRun run;
  run.args = {"design"};
  std::istringstream in(args);
  for (std::string word; in >> word;) run.args.push_back(word);
  return session::runProcess(run);
}

// Runs `velquarin design` with these words, in this environment added to
// the test's own.
inline session::Outcome runDesign(const std::vector<std::string>& args, std::vector<std::string> environment = {}) {
  session::ProcessRun process;
  process.args = {"design"};
  process.args.insert(process.args.end(), args.begin(), args.end());
  process.environment = std::move(environment);
  return session::runProcess(process);
}

// A usage error: status 2, nothing on standard output, and one line on
// standard error that begins with the message.
inline void expectRefusal(const session::Outcome& outcome, const std::string& message) {
  EXPECT_EQ(outcome.status, 2) << session::describe(outcome);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err.find("velquarin design: " + message), 0u) << outcome.err;
  EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
}

}  // namespace design_run
