/*
 * Finds the first record from start on that contains every closed term of a query. A query that
 * fits the fixed term table is split once, and each record is tested against all its terms. A
 * larger one is read term by term, and each term strikes records from a candidate list, so stack
 * use stays fixed. Both routes give an index or kNoHit, from which the answer text is written.
 */
#include <cstring>

#include "lookup/food_picker.h"
#include "lookup/text_boundary.h"

using namespace kelvoran;

namespace {

constexpr char kTermEnd = ';';
constexpr std::size_t kQueryAreaBytes = 3000;
constexpr int kTermSlots = 20;
constexpr std::size_t kTermSlotBytes = 50;
// A surrogate pair narrows to one byte, so a term of 72 bytes may come from 144 units; from 145
// units on it has at least 73 bytes.
constexpr std::size_t kLongestContainedUnits = 2 * kLongestRecord;
constexpr int kRecentTerms = 16;
constexpr std::int32_t kNoHit = -1;

using TermTable = char[kTermSlots][kTermSlotBytes];
using TermLengths = std::size_t[kTermSlots];  // bytes of each slot's term, known from the split
using Term = char[kLongestRecord + 1];

// Bytes up to and including the last ';': later bytes close no term.
std::size_t ClosedLength(const char* query, std::size_t length) {
    while (length > 0 && query[length - 1] != kTermEnd) --length;
    return length;
}

// Must pass before SplitTerms, which writes without bounds checks. A term may have at most 49
// bytes, leaving room for its NUL, and empty terms use slots too, so twenty-one semicolons in a
// row do not fit.
bool FitsTermTable(const char* query, std::size_t closed_length) {
    int terms = 0;
    std::size_t term_length = 0;
    for (std::size_t i = 0; i < closed_length; ++i) {
        if (query[i] == kTermEnd) {
            ++terms;
            term_length = 0;
        } else if (++term_length >= kTermSlotBytes) {
            return false;
        }
    }
    return terms <= kTermSlots;
}

// Turns juice;apple; into two NUL-ended terms of length 5; an empty term gets length 0.
int SplitTerms(const char* query, std::size_t closed_length, TermTable& terms, TermLengths& lengths) {
    int count = 0;
    std::size_t position = 0;
    for (std::size_t i = 0; i < closed_length; ++i) {
        if (query[i] == kTermEnd) {
            terms[count][position] = '\0';
            lengths[count] = position;
            ++count;
            position = 0;
        } else {
            terms[count][position++] = query[i];
        }
    }
    return count;
}

// Record by record: the first record that contains every term.
std::int32_t ScanRecords(TermTable& terms, const TermLengths& lengths, int term_count, std::int32_t start) {
    RecordWorkArea work_area;
    for (std::int32_t index = start; index <= kLastFoodIndex; ++index) {
        int matches = 0;
        // No closed term means no condition, so the record at start is the hit.
        if (term_count == 0) return index;
        for (int k = 0; k < term_count; ++k) {
            if (ContainsNoCase(index, terms[k], lengths[k], work_area)) ++matches;
        }
        if (matches >= term_count) return index;
    }
    return kNoHit;
}

// Up-cased terms already applied, so that a repeated term costs no new scan.
class RecentTerms {
  public:
    bool Seen(const char* term) const {
        for (int i = 0; i < count_; ++i) {
            if (std::strcmp(terms_[i], term) == 0) return true;
        }
        return false;
    }
    // Needs a term of at most kLongestRecord bytes. When all sixteen slots are full the oldest is
    // overwritten; a forgotten term that returns only costs another scan, as striking twice
    // changes nothing.
    void Add(const char* term) {
        std::strcpy(terms_[next_], term);
        next_ = (next_ + 1) % kRecentTerms;
        if (count_ < kRecentTerms) ++count_;
    }

  private:
    Term terms_[kRecentTerms];
    int count_ = 0;
    int next_ = 0;
};

// Term by term, for queries beyond the term table: each closed term strikes
// the records that lack it, so memory stays bounded whatever the query's size.
std::int32_t ScanTerms(const WideChar* query, std::int32_t start) {
    bool candidate[kFoodCount] = {};
    // Here start must lie in 0 to kLastFoodIndex, as it indexes the array and sets the count.
    std::int32_t remaining = kFoodCount - start;
    for (std::int32_t index = start; index <= kLastFoodIndex; ++index) candidate[index] = true;

    RecordWorkArea work_area;
    RecentTerms recent;
    const WideChar* term_begin = query;
    // Stops early once no candidate is left, since later terms can only strike more.
    for (const WideChar* p = query; *p != 0 && remaining > 0; ++p) {
        if (*p != kTermEnd) continue;
        const auto units = static_cast<std::size_t>(p - term_begin);
        const WideChar* term_wide = term_begin;
        term_begin = p + 1;
        if (units == 0) continue;  // the empty term is in every record
        if (units > kLongestContainedUnits) return kNoHit;

        WideChar wide[kLongestContainedUnits + 1];
        std::memcpy(wide, term_wide, units * sizeof(WideChar));
        wide[units] = 0;
        NarrowScratch<kLongestContainedUnits> scratch;
        const NarrowedText narrowed = NarrowText(wide, scratch);
        // Tested before the copy, which must fit Term together with its NUL.
        if (narrowed.length > kLongestRecord) return kNoHit;
        Term term;
        std::memcpy(term, narrowed.text, narrowed.length + 1);
        platform::UpperCaseAnsi(term, narrowed.length, sizeof term);
        // Comes after up-casing, so Juice and juice count as one term.
        if (recent.Seen(term)) continue;
        recent.Add(term);

        for (std::int32_t index = start; index <= kLastFoodIndex; ++index) {
            // A struck record is not tested again, which also keeps remaining exact.
            if (candidate[index] && !ContainsNoCase(index, term, narrowed.length, work_area)) {
                candidate[index] = false;
                --remaining;
            }
        }
    }
    for (std::int32_t index = start; index <= kLastFoodIndex; ++index) {
        if (candidate[index]) return index;
    }
    return kNoHit;
}

}  // namespace

extern "C" const WideChar* FoodPickerFilter(const WideChar* query, std::int32_t start) {
    NarrowScratch<kQueryAreaBytes - 1> scratch;
    const NarrowedText narrowed = NarrowText(query, scratch);
    char query_area[kQueryAreaBytes];
    TermTable terms;
    TermLengths term_lengths;
    int term_count = -1;  // the query does not fit the term table
    if (narrowed.text != nullptr) {
        CopyText(query_area, narrowed.text, narrowed.length);
        // Drops the unclosed tail: juice;app keeps six bytes.
        const std::size_t closed = ClosedLength(query_area, narrowed.length);
        if (FitsTermTable(query_area, closed)) term_count = SplitTerms(query_area, closed, terms, term_lengths);
    }

    WideChar* result = ResultTextOf(Export::kFoodPickerFilter);
    WriteAnswer(result, kNotFound);
    // ScanTerms reads query directly, so null has to leave here, with the not-found text already
    // in place.
    if (start > kLastFoodIndex || query == nullptr) return result;

    start = ScanStart(start);
    const std::int32_t hit =
        term_count >= 0 ? ScanRecords(terms, term_lengths, term_count, start) : ScanTerms(query, start);
    if (hit != kNoHit) {
        IndexTextArea index_text;
        FormatHit(result, hit, index_text);
    }
    return result;
}
