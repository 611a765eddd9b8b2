#include "cli/listing.h"

#include <algorithm>
#include <cstdint>

#include "cli/messages.h"
#include "host/food_record.h"
#include "host/query_terms.h"
#include "host/search_notes.h"
#include "host/text_validation.h"
#include "lookup/food_picker.h"

namespace kelvoran::cli {

namespace {

// A search word as the notes name it, within the search's bounds: a word longer than it matches is
// cut, and the cut marked.
std::string Named(std::u32string_view word) {
    std::string utf8;
    for (const char32_t c : word.substr(0, host::kLongestSearchWord)) host::AppendUtf8(utf8, c);
    if (word.size() > host::kLongestSearchWord) utf8 += "\u2026";
    return utf8;
}

}  // namespace

std::string NoteOnWords(const ListingAnswer& answer) {
    if (!answer.notes || answer.rows.empty()) return {};
    std::string note;
    for (const auto& [typed, read] : answer.notes->corrections) {
        note += (note.empty() ? "showing " : ", ") + Quote(read) + " for " + Quote(typed);
    }
    const std::vector<std::string>& unknown = answer.notes->unknown_words;
    if (!unknown.empty()) {
        std::string words;
        for (const std::string& word : unknown) words += (words.empty() ? "" : ", ") + Quote(word);
        // Rows matched by words hold the others; rows that only contain the text hold no word of it.
        const bool by_words =
            std::any_of(answer.rows.begin(), answer.rows.end(), [](const FoodRow& row) { return !row.contains_only; });
        note += (note.empty() ? "" : "; ") + std::string("no food holds ") + words +
                (by_words              ? ": the answers hold the other words"
                 : unknown.size() == 1 ? " as a word: the answers contain it"
                                       : " as words: the answers contain the text");
    } else if (answer.notes->no_record_holds_all) {
        note += (note.empty() ? "" : "; ") + std::string("no food holds every word: the answers hold some of them");
    }
    return note;
}

RowFinder::RowFinder(const Options& options) : options_(options), filter_(options.command == "filter") {
    if (RanksAnswers(options)) {
        ranked_ = std::make_unique<host::RankedSearch>();
    } else if (!options.exact || options.color) {
        // An exact search without colour leaves both pointers null. With colour, search_ exists
        // only to supply the stretches to highlight.
        search_ = std::make_unique<host::ForgivingSearch>();
    }
}

std::optional<std::string> QueryProblem(const Options& options, const std::string& text) {
    if (const auto problem = host::FindTextProblem(text)) return host::TextProblemMessage(*problem);
    if (options.command == "filter" && !options.lenient) {
        // The one grammar of terms (host/query_terms.h), under the command's policy: a tail is refused.
        const auto terms = host::ReadTerms(*host::Utf8ToUtf32(text), host::TermPolicy::kClosed);
        if (!terms.unclosed.empty()) {
            std::string tail;
            for (const char32_t c : terms.unclosed) host::AppendUtf8(tail, c);
            return "ends in " + Quote(tail) + ", which no ';' closes (close it, or --lenient drops it)";
        }
    }
    return std::nullopt;
}

ListingAnswer RowFinder::Find(const std::string& text) const {
    if (auto problem = QueryProblem(options_, text)) return {{}, std::move(problem), {}};
    const auto wide = host::Utf8ToUtf16(text);
    const std::u32string code_points = *host::Utf8ToUtf32(text);
    const auto query = filter_ ? host::SearchQuery::Filter(code_points) : host::SearchQuery::Text(code_points);
    // For the status alone, the first match settles it.
    const std::size_t limit = options_.form == Form::kQuiet ? 1 : options_.limit.value_or(SIZE_MAX);
    ListingAnswer answer;
    if (ranked_) {
        // The command shows no total: the search may stop once its first limit answers are certain.
        auto ranked = ranked_->Search(
            code_points, {.from = options_.from, .limit = limit, .field = options_.field, .count_total = false});
        auto notes = std::make_shared<QueryNotes>();
        for (const std::u32string& word : ranked.unknown_words) notes->unknown_words.push_back(Named(word));
        for (const host::Correction& correction : host::CorrectionsOf(ranked.words))
            notes->corrections.push_back({Named(correction.typed), Named(correction.read_as)});
        notes->no_record_holds_all = ranked.SomeWordsOnly();
        for (auto& match : ranked.matches) {
            answer.rows.push_back({match.index, host::WideString(ranked_->forgiving().record(match.index)),
                                   std::move(match.spans), answer.rows.size() + 1, notes, match.contains_only});
        }
        answer.notes = std::move(notes);
    } else if (options_.exact) {
        // Every match, by resuming one past each hit, as any host of the library does.
        const auto lookup = filter_ ? FoodPickerFilter : FoodPickerText;
        for (std::int64_t start = options_.from; start <= INT32_MAX && answer.rows.size() < limit;) {
            const auto hit = host::ParseHit(lookup(wide->c_str(), static_cast<std::int32_t>(start)));
            if (!hit) break;
            FoodRow row{hit->index, host::WideString(hit->record), {}, 0, {}, false};
            if (options_.color) {
                if (const auto match = search_->MatchAt(query, hit->index)) row.spans = match->spans;
            }
            answer.rows.push_back(std::move(row));
            start = std::max<std::int64_t>(start, hit->index) + 1;
        }
    } else {
        for (auto& match : search_->All(query, options_.from, options_.field, limit)) {
            answer.rows.push_back(
                {match.index, host::WideString(search_->record(match.index)), std::move(match.spans), 0, {}, false});
        }
    }
    return answer;
}

}  // namespace kelvoran::cli
