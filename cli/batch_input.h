// The lines of a batch, from a file or standard input, with what went wrong in reading them.
//
// Memory per line is bounded whatever its length: a line is validated as it is read
// (host/text_validation.h), kept whole up to kKeptLineBytes, and beyond that cut to what its searches
// use of it (host/bounded_query.h), with its start kept for messages and the echo.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/run_status.h"
#include "host/bounded_query.h"
#include "host/text_validation.h"

namespace kelvoran::cli {

// A line longer than this is not kept whole.
inline constexpr std::size_t kKeptLineBytes = 64 * 1024;
// Of a line not kept whole, the bytes kept as read, for messages and the echo.
inline constexpr std::size_t kLineStartBytes = 1024;

struct BatchLine {
    std::size_t number = 0;  // from 1
    // The line without its line end (LF, or CR LF) when whole; otherwise the text its searches answer
    // as they would the line (empty for a line not cut to a use, or one that is not text).
    std::string text;
    bool whole = true;
    std::string start;                         // when not whole: the line's first kLineStartBytes bytes
    std::optional<host::TextProblem> problem;  // the line is not text: the first fault in it
    std::optional<std::string> refusal;        // why a line that is text is not answered, said of it
    std::size_t bytes = 0;                     // the line's length

    // The line as typed, or its start: what messages and the echo show of it.
    const std::string& shown() const { return whole ? text : start; }
};

class BatchInput {
  public:
    // path "-" is standard input. Null, with the reason in error, when the file cannot be opened.
    // use: what the lines are searched by, which says what of a long line to keep; null keeps only
    // the start of a line longer than kKeptLineBytes.
    static std::optional<BatchInput> Open(const std::string& path, std::string& error,
                                          std::optional<host::QueryUse> use = std::nullopt);
    // The same for a command: what cannot be opened is said on standard error and raises status.
    static std::optional<BatchInput> OpenFor(const std::string& path, RunStatus& status,
                                             std::optional<host::QueryUse> use = std::nullopt);
    BatchInput(BatchInput&& other) noexcept;
    BatchInput& operator=(BatchInput&&) = delete;
    ~BatchInput();

    // The next line; false at the end or on a read error.
    bool Next(BatchLine& line);
    // Whether a whole line is read and waiting, so that Next gives it without waiting for input.
    bool LineReady() const;
    // After Next gave false: why reading stopped early, or null at the end of the input.
    std::optional<std::string> error() const { return error_; }
    // "standard input" or the quoted path, for messages.
    const std::string& name() const { return name_; }

    // The number of the line any batch is reading or last read (0 before the first), for a message
    // when memory runs out.
    static std::size_t LineInProgress();

  private:
    BatchInput(std::FILE* file, std::string name, std::optional<host::QueryUse> use);
    // Reads more of the file; false at its end or on an error (then error_ is set).
    bool Refill();
    void Take(BatchLine& line, std::string_view piece);

    std::FILE* file_;
    std::string name_;
    std::optional<host::QueryUse> use_;
    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0, end_ = 0;  // what is read and not yet taken
    std::size_t lines_ = 0;
    std::optional<std::string> error_;

    // The line being read.
    host::Utf8Validator validator_;
    std::optional<host::BoundedQuery> bounded_;
    std::u32string code_points_;
};

}  // namespace kelvoran::cli
