// The lines of a batch, from a file or standard input, with what went wrong in reading them.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "cli/run_status.h"

namespace kelvoran::cli {

class BatchInput {
  public:
    // path "-" is standard input. Null, with the reason in error, when the file cannot be opened.
    static std::optional<BatchInput> Open(const std::string& path, std::string& error);
    // The same for a command: what cannot be opened is said on standard error and raises status.
    static std::optional<BatchInput> OpenFor(const std::string& path, RunStatus& status);
    BatchInput(BatchInput&& other) noexcept;
    BatchInput& operator=(BatchInput&&) = delete;
    ~BatchInput();

    // The next line without its line end (LF, or CR LF); false at the end or on a read error.
    bool Next(std::string& line);
    // After Next gave false: why reading stopped early, or null at the end of the input.
    std::optional<std::string> error() const { return error_; }
    // "standard input" or the quoted path, for messages.
    const std::string& name() const { return name_; }

  private:
    BatchInput(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {}

    std::FILE* file_;
    std::string name_;
    char* buffer_ = nullptr;
    std::size_t capacity_ = 0;
    std::optional<std::string> error_;
};

}  // namespace kelvoran::cli
