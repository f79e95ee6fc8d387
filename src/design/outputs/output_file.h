// Every file the design command writes goes through here, so that it is
// written whole or not at all: the bytes go to a new temporary file in the
// same folder, which is closed (its errors checked) and only then renamed
// over the name asked for. Any failure on the way removes the temporary file and leaves
// whatever was under the name before untouched.
//
// The name "-" is standard output (written straight, as there is nothing to
// rename); so is an existing name that is not a regular file, such as
// /dev/stdout or a named pipe. The design command ignores SIGPIPE and SIGXFSZ,
// so a broken pipe or a file-size limit comes back here as a failure.
#pragma once

#include <string>
#include <string_view>

#include "result.h"

namespace velquarin::design {

// An output being written. Bytes can be handed over in pieces (as cairo hands
// over a PDF or SVG through its write callback); nothing appears under the
// name until commit() succeeds, and a file dropped without commit() is
// removed.
class OutputFile {
 public:
  // Starts an output under `name` ("-" for standard output). The failure is
  // one line naming the file.
  static Result<OutputFile> open(const std::string& name);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Appends bytes. After a failure every later write and the commit fail
  // with the same message.
  Status write(std::string_view bytes);
  // Makes the output appear whole under its name.
  Status commit();

  // The name as the user gave it ("standard output" for "-").
  const std::string& displayName() const { return display_name_; }

 private:
  OutputFile() = default;
  Status fail(const std::string& what, int error);
  void discard();

  std::string name_;          // as asked for
  std::string display_name_;  // for messages
  std::string temporary_;     // the temporary file's path; empty when writing straight
  int fd_ = -1;
  bool owns_fd_ = false;  // false for standard output
  bool failed_ = false;
  std::string failure_;
  int failure_errno_ = 0;
};

// Writes `bytes` whole under `name` ("-" for standard output).
Status writeOutputFile(const std::string& name, std::string_view bytes);

}  // namespace velquarin::design
