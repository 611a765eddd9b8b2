// Exit statuses, and the failures that end a run early; main turns each into its status.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kelvoran::cli {

inline constexpr int kFound = 0;
inline constexpr int kNothingFound = 1;  // nothing matched, or an index out of range
inline constexpr int kTrouble = 2;       // a usage error, unreadable input, a write error

// The worst outcome so far: it stays the exit status when the reader goes away.
class RunStatus {
  public:
    void Raise(int status) { worst_ = std::max(worst_, status); }
    int value() const { return worst_; }

  private:
    int worst_ = kFound;
};

// The command line is wrong; command names the command it was for ("" when none was named).
class UsageError : public std::runtime_error {
  public:
    UsageError(const std::string& message, std::string command = "")
        : std::runtime_error(message), command_(std::move(command)) {}
    const std::string& command() const { return command_; }

  private:
    std::string command_;
};

}  // namespace kelvoran::cli
