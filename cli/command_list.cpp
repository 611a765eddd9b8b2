// kelvoran find and kelvoran filter: every record that matches a query, for one query or a batch
// of them, one a line.
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <functional>
#include <thread>
#include <vector>

#include "cli/batch_input.h"
#include "cli/commands.h"
#include "cli/listing.h"
#include "cli/messages.h"
#include "cli/records.h"

namespace kelvoran::cli {

namespace {

using Warner = std::function<void(const std::string&)>;

class Lister {
  public:
    // warn says what is wrong with a line (on standard error unless given).
    Lister(const Options& options, Output& out, RunStatus& status, bool batch, Warner warn = {})
        : options_(options),
          out_(out),
          status_(status),
          finder_(options),
          writer_(out, options, batch),
          batch_(batch),
          warn_(warn ? std::move(warn) : Warner([](const std::string& message) { Warn(message); })) {}

    // Answers one query, or one line of a batch. Every line gets its answer in its place: a count,
    // or for --raw the empty line that ends its answers.
    void Answer(const BatchLine& query) {
        const bool filter = options_.command == "filter";
        const std::size_t line = query.number;
        const std::string& text = query.shown();
        const ListingAnswer answer = query.problem   ? ListingAnswer{{}, host::TextProblemMessage(*query.problem), {}}
                                     : query.refusal ? ListingAnswer{{}, *query.refusal, {}}
                                                     : finder_.Find(query.text);
        const std::string note = options_.form == Form::kTable ? NoteOnWords(answer) : std::string();
        if (answer.problem) {
            warn_("line " + std::to_string(line) + " " + *answer.problem);
            status_.Raise(kTrouble);
        } else if (!note.empty()) {
            warn_((batch_ ? "line " + std::to_string(line) + ": " : std::string()) + note);
        }
        if (!answer.problem && answer.rows.empty()) {
            status_.Raise(kNothingFound);
            if (options_.form != Form::kCount && options_.form != Form::kQuiet) {
                const char* subject = options_.field == host::SearchField::kName       ? "no food name"
                                      : options_.field == host::SearchField::kCategory ? "no category"
                                                                                       : "no food";
                warn_((batch_ ? "line " + std::to_string(line) + ": " : std::string()) + subject +
                      (filter ? " matches the query " : " contains ") + Quote(text) +
                      (options_.from > 0 ? " from index " + std::to_string(options_.from) : ""));
            }
        }
        switch (options_.form) {
            case Form::kQuiet:
                break;
            case Form::kCount:
                out_.Write(std::to_string(answer.rows.size()) + "\n");
                break;
            case Form::kRaw:
                writer_.Write(answer.rows);
                if (batch_) out_.Write("\n");
                break;
            default:
                writer_.Write(answer.rows, EchoedQuery(text, !query.whole));
        }
        out_.Flush();
    }

  private:
    const Options& options_;
    Output& out_;
    RunStatus& status_;
    const RowFinder finder_;
    RecordWriter writer_;
    const bool batch_;
    const Warner warn_;
};

// A batch answered on every core: a run of the lines read is answered at once, a line to a thread
// at a time, and the answers are written in the lines' order. The run ends where the input waits, so a
// line typed is still answered at once, and holds at most as many answers as kHeldRows rows, so that
// memory stays bounded.
class ParallelLister {
  public:
    static constexpr std::size_t kHeldRows = 8192;
    static constexpr std::size_t kHeldLineBytes = 4 << 20;

    ParallelLister(const Options& options, Output& out, RunStatus& status, unsigned threads)
        : options_(options), out_(out), status_(status) {
        RecordWriter(out, options, true);  // the header of TSV and CSV, once
        for (unsigned t = 0; t < threads; ++t) workers_.push_back(std::make_unique<Worker>(options));
        failures_.resize(workers_.size());
        for (std::size_t w = 1; w < workers_.size(); ++w) {
            try {
                StartThread(w);
            } catch (const std::system_error&) {  // no room for another thread: the ones started do
                workers_.resize(w);
                break;
            }
        }
    }
    ~ParallelLister() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        started_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }
    ParallelLister(const ParallelLister&) = delete;
    ParallelLister& operator=(const ParallelLister&) = delete;

    void StartThread(std::size_t w) {
        {
            threads_.emplace_back([this, w] {
                for (std::size_t seen = 0;;) {
                    {
                        std::unique_lock lock(mutex_);
                        started_.wait(lock, [&] { return stopping_ || round_ != seen; });
                        if (stopping_) return;
                        seen = round_;
                    }
                    Work(w);
                    std::lock_guard lock(mutex_);
                    if (++finished_ + 1 == workers_.size()) done_.notify_one();
                }
            });
        }
    }

    // Whether the options' output can be made a line at a time apart: no table (its heading comes
    // once) and no --amount (its note is said once).
    static bool Suits(const Options& options) { return options.form != Form::kTable && !options.amount; }

    std::size_t Run(BatchInput& input) {
        const std::size_t rows = options_.form == Form::kQuiet ? 1 : options_.limit.value_or(kHeldRows);
        const std::size_t most_lines = std::clamp<std::size_t>(kHeldRows / std::max<std::size_t>(rows, 1), 1, 2048);
        lines_.resize(most_lines);
        answers_.resize(most_lines);
        std::size_t total = 0;
        for (;;) {
            std::size_t count = 0, bytes = 0;
            while (count < most_lines && bytes < kHeldLineBytes && (count == 0 || input.LineReady()) &&
                   input.Next(lines_[count])) {
                bytes += lines_[count++].text.size();
            }
            if (count == 0) break;
            total += count;
            AnswerAll(count);
            const std::vector<Answered>& answers = answers_;
            for (std::size_t i = 0; i < count; ++i) {
                for (const std::string& message : answers[i].warnings) Warn(message);
                status_.Raise(answers[i].status);
                out_.Write(answers[i].out);
                out_.Flush();
            }
        }
        return total;
    }

  private:
    struct Answered {
        std::string out;
        std::vector<std::string> warnings;
        int status = kFound;
    };
    struct Worker {
        explicit Worker(const Options& options)
            : output(&text), lister(options, output, status, true, [this](const std::string& message) {
                  warnings.push_back(message);
              }) {
            text.clear();  // the header its writer began with
        }
        std::string text;
        Output output;
        RunStatus status;
        std::vector<std::string> warnings;
        Lister lister;
    };

    // Answers lines_[0, count) into answers_, on every thread.
    void AnswerAll(std::size_t count) {
        next_ = 0;
        count_ = count;
        {
            std::lock_guard lock(mutex_);
            finished_ = 0;
            ++round_;
        }
        started_.notify_all();
        Work(0);
        {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [&] { return finished_ + 1 == workers_.size(); });
        }
        for (std::exception_ptr& failure : failures_) {
            if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
        }
    }

    void Work(std::size_t w) {
        const std::vector<BatchLine>& lines = lines_;
        std::vector<Answered>& answers = answers_;
        Worker& worker = *workers_[w];
        try {
            for (std::size_t i; (i = next_++) < count_;) {
                worker.text.clear();
                worker.warnings.clear();
                worker.status = RunStatus();
                worker.lister.Answer(lines[i]);
                answers[i].status = worker.status.value();
                answers[i].out.swap(worker.text);
                answers[i].warnings.swap(worker.warnings);
            }
        } catch (...) {
            failures_[w] = std::current_exception();
        }
    }

    const Options& options_;
    Output& out_;
    RunStatus& status_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::exception_ptr> failures_;
    std::vector<BatchLine> lines_;
    std::vector<Answered> answers_;
    std::atomic<std::size_t> next_{0};
    std::size_t count_ = 0;
    std::mutex mutex_;
    std::condition_variable started_, done_;
    std::size_t round_ = 0, finished_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

void RunListing(const Options& options, Output& out, RunStatus& status) {
    if (!options.file) {
        const std::string& text = options.operands.front();
        // Before any output: CSV and TSV write their header at once.
        if (const auto problem = QueryProblem(options, text)) {
            throw UsageError((options.command == "filter" ? "QUERY " : "TEXT ") + *problem, options.command);
        }
        BatchLine query;
        query.text = text;
        Lister(options, out, status, false).Answer(query);
        return;
    }
    const bool filter = options.command == "filter";
    const host::QueryUse use = options.exact ? (filter ? host::QueryUse::kExactFilter : host::QueryUse::kExactSearch)
                                             : (filter ? host::QueryUse::kFilter : host::QueryUse::kSearch);
    std::optional<BatchInput> input = BatchInput::OpenFor(*options.file, status, use);
    if (!input) return;
    std::size_t number = 0;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    if (threads > 1 && ParallelLister::Suits(options)) {
        number = ParallelLister(options, out, status, threads).Run(*input);
    } else {
        Lister lister(options, out, status, true);
        BatchLine line;
        while (input->Next(line)) {
            lister.Answer(line);
            ++number;
        }
    }
    if (input->error()) {
        Warn(*input->error());
        status.Raise(kTrouble);
    } else if (number == 0) {
        status.Raise(kNothingFound);
        if (options.form != Form::kCount && options.form != Form::kQuiet) {
            Warn(input->name() + " holds no line to answer");
        }
    }
}

}  // namespace kelvoran::cli
