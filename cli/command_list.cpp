// kelvoran find and kelvoran filter: every record that matches a query, for one query or a batch
// of them, one a line.
#include "cli/batch_input.h"
#include "cli/commands.h"
#include "cli/listing.h"
#include "cli/messages.h"
#include "cli/records.h"

namespace kelvoran::cli {

namespace {

class Lister {
  public:
    Lister(const Options& options, Output& out, RunStatus& status, bool batch)
        : options_(options),
          out_(out),
          status_(status),
          finder_(options),
          writer_(out, options, batch),
          batch_(batch) {}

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
            Warn("line " + std::to_string(line) + " " + *answer.problem);
            status_.Raise(kTrouble);
        } else if (!note.empty()) {
            Warn((batch_ ? "line " + std::to_string(line) + ": " : std::string()) + note);
        }
        if (!answer.problem && answer.rows.empty()) {
            status_.Raise(kNothingFound);
            if (options_.form != Form::kCount && options_.form != Form::kQuiet) {
                const char* subject = options_.field == host::SearchField::kName       ? "no food name"
                                      : options_.field == host::SearchField::kCategory ? "no category"
                                                                                       : "no food";
                Warn((batch_ ? "line " + std::to_string(line) + ": " : std::string()) + subject +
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
    Lister lister(options, out, status, true);
    BatchLine line;
    std::size_t number = 0;
    while (input->Next(line)) {
        lister.Answer(line);
        ++number;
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
