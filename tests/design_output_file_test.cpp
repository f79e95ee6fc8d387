// Design outputs are written whole or not at all: the tests look at the
// folder afterwards, as a user would, for the file asked for and for strays.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "design/outputs/output_file.h"
#include "process_support.h"

using namespace velquarin;

namespace velquarin::design {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DesignOutputFile, WritesWholeAndReplacesTheOldFile) {
  session::Scratch scratch;
  const std::string name = (scratch / "points.csv").string();
  session::writeFile(name, "old contents that are longer than the new ones\n");
  ASSERT_TRUE(writeOutputFile(name, "x_mm,y_mm\n0,0\n"));
  EXPECT_EQ(session::readFile(name), "x_mm,y_mm\n0,0\n");
  EXPECT_EQ(entries(scratch.dir()), std::vector<std::string>{"points.csv"});
  struct stat info {};
  ASSERT_EQ(stat(name.c_str(), &info), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST(DesignOutputFile, NothingAppearsBeforeCommitAndADroppedFileLeavesNoTrace) {
  session::Scratch scratch;
  const std::string name = (scratch / "template.pdf").string();
  {
    Result<OutputFile> output = OutputFile::open(name);
    ASSERT_TRUE(output) << output.error();
    ASSERT_TRUE(output->write("%PDF-1.5\n"));
    ASSERT_TRUE(output->write("more"));
    EXPECT_FALSE(fs::exists(name));
    EXPECT_EQ(entries(scratch.dir()).size(), 1u);  // the temporary file, in the same folder
  }
  EXPECT_TRUE(entries(scratch.dir()).empty());

  session::writeFile(name, "the earlier template");
  {
    Result<OutputFile> output = OutputFile::open(name);
    ASSERT_TRUE(output);
    ASSERT_TRUE(output->write("half of a new one"));
  }
  EXPECT_EQ(session::readFile(name), "the earlier template");
  EXPECT_EQ(entries(scratch.dir()), std::vector<std::string>{"template.pdf"});
}

TEST(DesignOutputFile, FailuresNameTheFileAndLeaveNothing) {
  session::Scratch scratch;
  fs::create_directory(scratch / "folder");
  fs::create_directory(scratch / "locked");
  fs::permissions(scratch / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  struct Case {
    std::string name;
    const char* message_part;
  };
  const Case cases[] = {
      {(scratch / "missing" / "a.csv").string(), "No such file or directory"},
      {(scratch / "folder").string(), "is a folder"},
      {(scratch / "folder").string() + "/", "names a folder"},
      {"", "empty name"},
  };
  for (const Case& c : cases) {
    Status written = writeOutputFile(c.name, "bytes");
    ASSERT_FALSE(written) << c.name;
    EXPECT_NE(written.error().find(c.message_part), std::string::npos) << written.error();
    EXPECT_EQ(written.error().find('\n'), std::string::npos);
    if (!c.name.empty()) {
      EXPECT_NE(written.error().find(c.name), std::string::npos) << written.error();
    }
  }
  if (geteuid() != 0) {
    Status written = writeOutputFile((scratch / "locked" / "a.csv").string(), "bytes");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("Permission denied"), std::string::npos) << written.error();
  }
  EXPECT_TRUE(entries(scratch / "folder").empty());
  EXPECT_TRUE(entries(scratch / "locked").empty());
  fs::permissions(scratch / "locked", fs::perms::owner_all);
}

TEST(DesignOutputFile, ADeviceIsWrittenStraightAndAFullOneFails) {
  Status full = writeOutputFile("/dev/full", "bytes");
  ASSERT_FALSE(full);
  EXPECT_NE(full.error().find("cannot write /dev/full: No space left on device"), std::string::npos)
      << full.error();
  EXPECT_TRUE(writeOutputFile("/dev/null", "bytes"));
}

}  // namespace
}  // namespace velquarin::design
