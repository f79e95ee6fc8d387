// The folder snapshots are written into (--dump DIR).
//
// It must be new or empty, so that no snapshot of an older run mixes in with
// this run's. Each file is written whole or not at all: under a temporary name
// in the folder, then renamed into place. Nothing is ever opened through a
// symbolic link: files are created relative to the folder's own descriptor,
// with O_NOFOLLOW, and a rename replaces whatever stands at the final name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "services/snapshot.h"

namespace velquarin {

class DumpFolder {
 public:
  // Makes the folder (and the folders above it) when it does not exist;
  // fails when it is not a folder, not empty, or cannot be made or opened.
  static Result<DumpFolder> open(const std::filesystem::path& path);

  DumpFolder(DumpFolder&& other) noexcept;
  DumpFolder& operator=(DumpFolder&& other) noexcept;
  DumpFolder(const DumpFolder&) = delete;
  DumpFolder& operator=(const DumpFolder&) = delete;
  ~DumpFolder();

  struct File {
    std::string name;  // a plain name in the folder
    std::string_view bytes;
  };
  // Writes the files as one: every one of them is in place afterwards, or
  // (on a failure, which names the file and the reason) none of them is.
  Status write(const std::vector<File>& files) const;

  const std::filesystem::path& path() const { return path_; }

 private:
  DumpFolder(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}

  int fd_ = -1;
  std::filesystem::path path_;
};

// The snapshots' writer for the folder, which it keeps open.
SnapshotWriter snapshotWriterInto(DumpFolder folder);

}  // namespace velquarin
