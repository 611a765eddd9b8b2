// How find and filter find their rows: one query in, its rows in order with the stretches to
// highlight out: ranked (host/ranked_search.h) for find, in index order for filter, --exact and
// --order index. The listing commands get every row from here, so how rows are found changes here
// alone.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/records.h"
#include "host/forgiving_search.h"
#include "host/ranked_search.h"

namespace kelvoran::cli {

struct ListingAnswer {
    std::vector<FoodRow> rows;
    // Why the query cannot be answered, said of it: "is not valid UTF-8". Null when it was answered.
    std::optional<std::string> problem;
    // A ranked listing's words that no record holds, and those read otherwise; null for the others.
    std::shared_ptr<const QueryNotes> notes;
};

// What a person reading the table is told of a ranked answer's words, on one line: the corrections
// ("showing 'scallops' for 'scallion'") and the words no record holds. Empty when there is nothing
// to tell.
std::string NoteOnWords(const ListingAnswer& answer);

// Why a query cannot be answered, said of it ("is not valid UTF-8"); null when it can be.
std::optional<std::string> QueryProblem(const Options& options, const std::string& query);

class RowFinder {
  public:
    explicit RowFinder(const Options& options);
    ListingAnswer Find(const std::string& query) const;

  private:
    const Options& options_;
    const bool filter_;
    std::unique_ptr<host::RankedSearch> ranked_;     // a ranked find
    std::unique_ptr<host::ForgivingSearch> search_;  // the others, and highlights for --exact
};

}  // namespace kelvoran::cli
