// Design outputs are written all or none: the tests look at the folder
// afterwards, as a user would, for the files asked for and for strays.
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

// Directory iteration comes in no set order, so the names are sorted to let a whole listing be
// compared with an expected vector. Names starting with a dot are listed too, which is how a
// leftover temporary such as .t.pdf.tmp-77-3 would show up.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The mask 07777 drops the file type bits and keeps the permission, set-id and sticky bits. stat
// follows links, so a link gives its target's mode. If stat fails, the expectation is recorded and
// the zeroed struct yields 0.
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(DesignOutputFile, WritesWholeAndReplacesTheOldFile) {
  session::Scratch scratch;
  const std::string name = (scratch / "points.csv").string();
  // The old text is the longer one, so bytes left over from it would show in the comparison below.
  session::writeFile(name, "old contents that are longer than the new ones\n");
  ASSERT_TRUE(writeOutputFile(name, "x_mm,y_mm\n0,0\n"));
  EXPECT_EQ(session::readFile(name), "x_mm,y_mm\n0,0\n");
  EXPECT_EQ(entries(scratch.dir()), std::vector<std::string>{"points.csv"});
  // The mask can only be read by setting another one, so it is put back at once; it belongs to the
  // whole process. With a mask of 022 the expected mode is 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(modeOf(name), 0666 & ~mask);
}

// A failure anywhere in the set, found while resolving a name or while a
// later file is being written, leaves every file as it was and no temporary.
TEST(DesignOutputFile, ASetIsWrittenAllOrNone) {
  session::Scratch scratch;
  session::writeFile(scratch / "ok.csv", "the earlier table");
  {
    // The block ends the set's life before the folder is listed, so the checks see what remains
    // once it has been destroyed.
    OutputSet set;
    ASSERT_TRUE(set.add("--csv", (scratch / "ok.csv").string(), "new table"));
    ASSERT_TRUE(set.add("--svg", (scratch / "ok.svg").string(), "<svg/>"));
    // Adding a name in a folder that does not exist still succeeds; the failure comes from
    // write(). This entry is last, so two good outputs stand before it.
    ASSERT_TRUE(set.add("--pdf", (scratch / "nofolder" / "x.pdf").string(), "%PDF"));
    const Status written = set.write();
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("nofolder/x.pdf: No such file or directory"), std::string::npos)
        << written.error();
  }
  EXPECT_EQ(entries(scratch.dir()), std::vector<std::string>{"ok.csv"});
  EXPECT_EQ(session::readFile(scratch / "ok.csv"), "the earlier table");

  // The third file runs out of room after the first two temporaries exist.
  session::SmallDisk disk(scratch / "disk", 64 * 1024);
  // Skipping returns from the test here, after the missing-folder case has already been checked.
  if (!disk.mounted()) GTEST_SKIP() << "no small disk could be mounted: the full-disk case was not tried";
  {
    OutputSet set;
    ASSERT_TRUE(set.add("--csv", (scratch / "ok.csv").string(), "new table"));
    ASSERT_TRUE(set.add("--svg", (scratch / "disk" / "small.svg").string(), "<svg/>"));
    // 256 KiB cannot fit on the 64 KiB disk. The first output lies outside that disk and the other
    // two on it, so the set has to be undone in two folders.
    ASSERT_TRUE(set.add("--pdf", (scratch / "disk" / "big.pdf").string(), std::string(256 * 1024, 'x')));
    const Status written = set.write();
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("big.pdf: No space left on device"), std::string::npos) << written.error();
  }
  // The folder disk is itself an entry of the scratch folder, so it is expected here, and its
  // contents are checked separately below.
  EXPECT_EQ(entries(scratch.dir()), (std::vector<std::string>{"disk", "ok.csv"}));
  EXPECT_EQ(session::readFile(scratch / "ok.csv"), "the earlier table");
  EXPECT_TRUE(entries(scratch / "disk").empty());
}

TEST(DesignOutputFile, FailuresNameTheFileAndLeaveNothing) {
  session::Scratch scratch;
  fs::create_directory(scratch / "folder");
  fs::create_directory(scratch / "locked");
  // Read and execute without write lets the folder be listed and entered, while no file can be
  // made in it.
  fs::permissions(scratch / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  fs::create_symlink("folder", scratch / "link-to-folder");
  // The two links point at each other, so following either one never reaches a file.
  fs::create_symlink("loop-b", scratch / "loop-a");
  fs::create_symlink("loop-a", scratch / "loop-b");
  struct Case {
    std::string name;
    const char* message_part;
  };
  // Each row pairs a name with a part of the message it must give. The /dev/fd/999 row relies on
  // the test process not having that descriptor open.
  const Case cases[] = {
      {(scratch / "missing" / "a.csv").string(), "No such file or directory"},
      {(scratch / "folder").string(), "is a folder"},
      {(scratch / "link-to-folder").string(), "is a folder"},
      {(scratch / "folder").string() + "/", "names a folder"},
      {(scratch / "folder" / "..").string(), "is a folder"},
      {(scratch / "loop-a").string(), "Too many levels of symbolic links"},
      {"/dev/velquarin-new-file.csv", "no new files are made under /dev or /proc"},
      {"/proc/velquarin-new-file.csv", "no new files are made under /dev or /proc"},
      {"/dev/fd/999", "Bad file descriptor"},
      {"", "empty name"},
  };
  for (const Case& c : cases) {
    Status written = writeOutputFile(c.name, "bytes");
    ASSERT_FALSE(written) << c.name;
    EXPECT_NE(written.error().find(c.message_part), std::string::npos) << written.error();
    EXPECT_EQ(written.error().find('\n'), std::string::npos);
    // The empty name is left out because searching for an empty string succeeds in any message and
    // would prove nothing.
    if (!c.name.empty()) {
      EXPECT_NE(written.error().find(c.name), std::string::npos) << written.error();
    }
  }
  EXPECT_FALSE(fs::exists("/dev/velquarin-new-file.csv"));
  // Root is not held back by permission bits, so the locked folder can only refuse the write for
  // another user.
  if (geteuid() != 0) {
    Status written = writeOutputFile((scratch / "locked" / "a.csv").string(), "bytes");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("Permission denied"), std::string::npos) << written.error();
  }
  EXPECT_TRUE(entries(scratch / "folder").empty());
  EXPECT_TRUE(entries(scratch / "locked").empty());
  fs::permissions(scratch / "locked", fs::perms::owner_all);
}

// /dev/full fails writes with "no space" and /dev/null accepts them. The error must name the
// device itself, not a temporary.
TEST(DesignOutputFile, ADeviceIsWrittenStraightAndAFullOneFails) {
  Status full = writeOutputFile("/dev/full", "bytes");
  ASSERT_FALSE(full);
  EXPECT_NE(full.error().find("cannot write /dev/full: No space left on device"), std::string::npos)
      << full.error();
  EXPECT_TRUE(writeOutputFile("/dev/null", "bytes"));
}

// A link is written through to its target, dangling or not, and stays a
// link; an existing file keeps its mode; a name as long as the system allows
// works although the temporary's name adds to it.
TEST(DesignOutputFile, LinksModesAndLongNames) {
  session::Scratch scratch;
  fs::create_directory(scratch / "real");
  session::writeFile(scratch / "real" / "target.csv", "old");
  // A relative target is resolved from the link's own folder, not from the working directory. The
  // next link is absolute and dangling, and the third leads to the target through this one.
  fs::create_symlink("real/target.csv", scratch / "link.csv");
  fs::create_symlink(scratch / "real" / "later.csv", scratch / "dangling.csv");
  fs::create_symlink("link.csv", scratch / "link-to-link.csv");
  ASSERT_TRUE(writeOutputFile((scratch / "link.csv").string(), "through the link"));
  ASSERT_TRUE(writeOutputFile((scratch / "dangling.csv").string(), "made at the target"));
  EXPECT_TRUE(fs::is_symlink(scratch / "link.csv"));
  EXPECT_TRUE(fs::is_symlink(scratch / "dangling.csv"));
  EXPECT_EQ(session::readFile(scratch / "real" / "target.csv"), "through the link");
  EXPECT_EQ(session::readFile(scratch / "real" / "later.csv"), "made at the target");
  ASSERT_TRUE(writeOutputFile((scratch / "link-to-link.csv").string(), "two links on"));
  EXPECT_EQ(session::readFile(scratch / "real" / "target.csv"), "two links on");
  // The exact listing also shows that no temporary was left beside the targets.
  EXPECT_EQ(entries(scratch / "real"), (std::vector<std::string>{"later.csv", "target.csv"}));

  for (const mode_t mode : {0600u, 0640u, 0755u}) {
    // The mode goes into the name in decimal, so 0600 makes mode-384.
    const fs::path name = scratch / ("mode-" + std::to_string(mode));
    session::writeFile(name, "old");
    // The mode is set explicitly because the one given at creation is cut down by the umask.
    ASSERT_EQ(chmod(name.c_str(), mode), 0);
    ASSERT_TRUE(writeOutputFile(name.string(), "new"));
    EXPECT_EQ(modeOf(name), mode) << name;
  }

  // With a 255-byte limit, this name has no room for the temporary's leading dot and suffix, so
  // the temporary's name must be shortened. The first write creates the file and the second
  // replaces it.
  const std::string longest(254, 'n');
  ASSERT_TRUE(writeOutputFile((scratch / longest).string(), "long")) << "a 254-byte name";
  session::writeFile(scratch / longest, "old");
  ASSERT_TRUE(writeOutputFile((scratch / longest).string(), "replaced"));
  EXPECT_EQ(session::readFile(scratch / longest), "replaced");
}

// Outputs on the same file are refused however they are named; different
// files, and devices that take any number of outputs, are not.
TEST(DesignOutputFile, TwoOutputsOnOneFileAreRefused) {
  session::Scratch scratch;
  fs::create_directory(scratch / "sub");
  session::writeFile(scratch / "old.csv", "old");
  fs::create_symlink("old.csv", scratch / "soft.csv");
  fs::create_hard_link(scratch / "old.csv", scratch / "hard.csv");
  fs::create_symlink(scratch / "new.csv", scratch / "dangling.csv");
  fs::create_symlink("sub", scratch / "sublink");
  const std::string dir = scratch.dir().string();
  struct Case {
    std::string first;
    std::string second;
    bool refused;
  };
  // The rows for new.csv name a file that does not exist yet, so existing files cannot be what is
  // compared there. The /dev/stdout and /dev/fd rows reach one descriptor by different names.
  const Case cases[] = {
      {dir + "/old.csv", dir + "/old.csv", true},
      {dir + "/old.csv", dir + "/./old.csv", true},
      {dir + "/old.csv", dir + "/soft.csv", true},
      {dir + "/old.csv", dir + "/hard.csv", true},
      {dir + "/new.csv", dir + "/sub/../new.csv", true},
      {dir + "/new.csv", dir + "/dangling.csv", true},
      {dir + "/sub/a.pdf", dir + "/sublink/a.pdf", true},
      {"-", "/dev/stdout", true},
      {"-", "/dev/fd/1", true},
      {"/proc/self/fd/1", "/dev/stdout", true},
      {"/dev/stderr", "/dev/fd/2", true},
      {dir + "/new.csv", dir + "/new.svg", false},
      {dir + "/new.csv", dir + "/sub/new.csv", false},
      {dir + "/old.csv", dir + "/new.csv", false},
      {"/dev/null", "/dev/null", false},
      {"-", "/dev/stderr", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " and " + c.second);
    OutputSet set;
    ASSERT_TRUE(set.add("--csv " + c.first, c.first, "a"));
    const Status second = set.add("--svg " + c.second, c.second, "b");
    EXPECT_EQ(!second, c.refused);
    if (!second) {
      // Looking at the first name is enough, since the refused rows on descriptor 1 start with one
      // of these two. The /dev/stderr pair shares descriptor 2 and gets the general message.
      const bool standard_output = c.first == "-" || c.first == "/proc/self/fd/1";
      EXPECT_EQ(second.error(), "--csv " + c.first + " and --svg " + c.second +
                                    (standard_output ? " both ask for standard output" : " name the same file"));
    }
  }
  // Only add() was called, so refused or accepted, no row may have changed or created a file.
  EXPECT_EQ(session::readFile(scratch / "old.csv"), "old");
  EXPECT_FALSE(fs::exists(scratch / "new.csv"));
}

TEST(DesignOutputFile, DescriptorNames) {
  // A fixed process id makes /proc/4242 count as this process and /proc/4243 as another, whatever
  // id the test runs under.
  const pid_t pid = 4242;
  // 2147483647 is the largest int and is accepted; one more must give no descriptor instead of
  // wrapping round. Leading zeros, signs, further path parts and relative paths are refused too,
  // while doubled slashes and "." parts are tolerated.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"-", 1},
      {"/dev/stdin", 0},
      {"/dev/stdout", 1},
      {"/dev/stderr", 2},
      {"//dev/./stdout", 1},
      {"/dev/fd/0", 0},
      {"/dev/fd/7", 7},
      {"/dev/fd/2147483647", 2147483647},
      {"/proc/self/fd/1", 1},
      {"/proc/thread-self/fd/3", 3},
      {"/proc/4242/fd/5", 5},
      {"/proc/4243/fd/5", std::nullopt},
      {"/dev/fd/01", std::nullopt},
      {"/dev/fd/+1", std::nullopt},
      {"/dev/fd/2147483648", std::nullopt},
      {"/dev/fd/", std::nullopt},
      {"/dev/fd/1/x", std::nullopt},
      {"/dev/stdout2", std::nullopt},
      {"dev/stdout", std::nullopt},
      {"--", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, descriptor] : cases) EXPECT_EQ(descriptorNamed(name, pid), descriptor) << name;
}

TEST(DesignOutputFile, TemporaryNamesStayWithinTheLimit) {
  struct Case {
    std::string file;
    std::size_t name_max;
    std::string expected;
  };
  const std::string long_name(254, 'a');
  // The suffix .tmp-77-3 takes 9 bytes and the leading dot 1, so a limit of 255 leaves 245 for the
  // file's name: 245 bytes are kept whole and 246 lose one. In the é row a cut at 245 would split
  // the character, so both its bytes go and the result is 254 long.
  const Case cases[] = {
      {"t.pdf", 255, ".t.pdf.tmp-77-3"},
      {long_name, 255, std::string(".") + std::string(255 - 1 - 9, 'a') + ".tmp-77-3"},
      {std::string(245, 'b'), 255, std::string(".") + std::string(245, 'b') + ".tmp-77-3"},
      {std::string(246, 'b'), 255, std::string(".") + std::string(245, 'b') + ".tmp-77-3"},
      // Cut before a character of two bytes (é), not inside it.
      {std::string(244, 'c') + "\xC3\xA9", 255, std::string(".") + std::string(244, 'c') + ".tmp-77-3"},
      {"x", 8, ".tmp-77-3"},
  };
  for (const Case& c : cases) {
    const std::string name = temporaryNameFor(c.file, 77, 3, c.name_max);
    EXPECT_EQ(name, c.expected) << c.file;
    // The suffix is never shortened, so with a limit of 8 the result is still its 9 bytes; hence
    // the larger of the two bounds.
    EXPECT_LE(name.size(), std::max<std::size_t>(c.name_max, 9));
  }
}

// The match is on whole path parts starting at the root: /devices and /process merely begin with
// the same letters, and /tmp/dev has the part in the wrong place.
TEST(DesignOutputFile, SystemFolders) {
  for (const char* folder : {"/dev", "/dev/shm", "/proc", "/proc/self/fd"}) EXPECT_TRUE(isSystemFolder(folder));
  for (const char* folder : {"/", "/devices", "/tmp/dev", "/process", "/home/dev/proc"}) {
    EXPECT_FALSE(isSystemFolder(folder)) << folder;
  }
}

}  // namespace
}  // namespace velquarin::design
