// The host interface of host/kelvoran_search.h over the C++ searches, the record splitter and Meal.
#include "host/kelvoran_search.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "food_data/food_catalogue.h"
#include "host/amount_phrase.h"
#include "host/amount_text.h"
#include "host/food_record.h"
#include "host/meal.h"
#include "host/ranked_search.h"
#include "host/query_terms.h"
#include "host/search_notes.h"
#include "host/serving.h"
#include "host/text_validation.h"
#include "host/utf.h"

using kelvoran::host::WideString;
using kelvoran::host::WideView;

namespace {

const kelvoran::host::RankedSearch& Search() {
    static const kelvoran::host::RankedSearch search;  // built once, even when threads race to the first call
    return search;
}

WideString Utf16Of(std::string_view utf8) { return kelvoran::host::Utf8ToUtf16(utf8).value_or(WideString{}); }

WideString Utf16Of(std::u32string_view points) {
    WideString units;
    for (const char32_t c : points) kelvoran::host::AppendUtf16(units, c);
    return units;
}

// A field's value: a number, a text or a list of numbers.
using Value = std::variant<std::int64_t, WideString, std::vector<std::int32_t>>;

struct Row {
    std::int32_t index = 0;
    bool contains_only = false;
    std::vector<std::int32_t> spans, category_spans, name_spans;
};

struct Word {
    WideString typed;
    std::int32_t match = KELVORAN_MATCH_UNKNOWN;
    WideString read_as;
};

struct Item {
    kelvoran::host::MealItem read;
    WideString amount_typed, food_typed, message;
};

struct Serving {
    WideString name, amount_text, source;
    std::uint64_t micro_amount = 0;
    bool volume = false;
    std::int64_t kilocalories = 0, kilojoules = 0;
};

struct Category {
    WideString label;
    std::int32_t first, last, gram_portions, millilitre_portions;
};

}  // namespace

struct KelvoranAnswer {
    bool meal_answer = false;
    std::int64_t total = -1;
    bool some_words = false;
    std::vector<Row> rows;
    std::vector<Word> words;
    std::vector<WideString> unknown_words;
    std::vector<Word> corrections;  // typed and read_as
    std::vector<WideString> terms;
    std::optional<kelvoran::host::Meal> meal;
    std::vector<Item> items;
    std::vector<Category> categories;
    std::vector<Serving> servings;
    bool meal_lines = false;
};

namespace {

// The text as the caller gave it, or null for a length below -1.
std::optional<WideView> TextOf(const KelvoranWideChar* text, std::int32_t length) {
    if (text == nullptr || length < -1) return std::nullopt;
    return length == -1 ? WideView(text) : WideView(text, static_cast<std::size_t>(length));
}

// 0, or the error for a text the interface does not take.
std::int32_t Refusal(const KelvoranWideChar* text, std::int32_t length, std::optional<WideView>& checked) {
    checked = TextOf(text, length);
    if (!checked) return KELVORAN_ERROR_ARGUMENT;
    if (kelvoran::host::FindTextProblem(std::u16string_view(checked->data(), checked->size())))
        return KELVORAN_ERROR_TEXT;
    return 0;
}

// Writes text to out by the buffer rule.
std::int32_t WriteText(WideView text, KelvoranWideChar* out, std::int32_t capacity) {
    if (capacity > 0) {
        const std::size_t fits = std::min(text.size(), static_cast<std::size_t>(capacity) - 1);
        std::copy_n(text.begin(), fits, out);
        out[fits] = 0;
    }
    return static_cast<std::int32_t>(text.size());
}

std::int32_t WriteInts(const std::vector<std::int32_t>& ints, std::int32_t* out, std::int32_t capacity) {
    std::copy_n(ints.begin(), std::min(ints.size(), static_cast<std::size_t>(capacity)), out);
    return static_cast<std::int32_t>(ints.size());
}

std::optional<kelvoran::host::SearchField> FieldOf(std::int32_t field) {
    using kelvoran::host::SearchField;
    switch (field) {
        case KELVORAN_FIELD_RECORD:
            return SearchField::kRecord;
        case KELVORAN_FIELD_NAME:
            return SearchField::kName;
        case KELVORAN_FIELD_CATEGORY:
            return SearchField::kCategory;
        default:
            return std::nullopt;
    }
}

std::int32_t ProblemCode(kelvoran::host::MealProblem problem) {
    using kelvoran::host::MealProblem;
    switch (problem) {
        case MealProblem::kNone:
            return KELVORAN_PROBLEM_NONE;
        case MealProblem::kNoAmount:
            return KELVORAN_PROBLEM_NO_AMOUNT;
        case MealProblem::kAmountOutOfRange:
            return KELVORAN_PROBLEM_AMOUNT_OUT_OF_RANGE;
        case MealProblem::kNoDensity:
            return KELVORAN_PROBLEM_NO_DENSITY;
        case MealProblem::kTotalTooLarge:
            return KELVORAN_PROBLEM_TOTAL_TOO_LARGE;
        case MealProblem::kNotANumber:
            return KELVORAN_PROBLEM_NOT_A_NUMBER;
        case MealProblem::kAmbiguousNumber:
            return KELVORAN_PROBLEM_AMBIGUOUS_NUMBER;
        case MealProblem::kUnitAlone:
            return KELVORAN_PROBLEM_UNIT_ALONE;
        case MealProblem::kTwoAmounts:
            return KELVORAN_PROBLEM_TWO_AMOUNTS;
        case MealProblem::kNoServing:
            return KELVORAN_PROBLEM_NO_SERVING;
        case MealProblem::kNotAFood:
            return KELVORAN_PROBLEM_NOT_A_FOOD;
        case MealProblem::kNoFood:
        case MealProblem::kNotUtf8:  // never here: texts are checked at the entry
            break;
    }
    return KELVORAN_PROBLEM_NO_FOOD;
}

const char* ProblemName(std::int32_t code) {
    constexpr const char* kNames[] = {"",           "no-amount",       "amount-out-of-range", "no-food",
                                      "no-density", "total-too-large", "not-a-number",        "ambiguous-number",
                                      "unit-alone", "two-amounts",     "no-serving",          "not-a-food"};
    return code >= 0 && code < static_cast<std::int32_t>(std::size(kNames)) ? kNames[code] : "";
}

std::int32_t MatchCode(kelvoran::host::QueryWordMatch match) {
    using kelvoran::host::QueryWordMatch;
    switch (match) {
        case QueryWordMatch::kAsTyped:
            return KELVORAN_MATCH_AS_TYPED;
        case QueryWordMatch::kOtherForm:
            return KELVORAN_MATCH_OTHER_FORM;
        case QueryWordMatch::kOtherName:
            return KELVORAN_MATCH_OTHER_NAME;
        case QueryWordMatch::kTypo:
            return KELVORAN_MATCH_TYPO;
        case QueryWordMatch::kNotFood:
            return KELVORAN_MATCH_NOT_FOOD;
        case QueryWordMatch::kUnknown:
            break;
    }
    return KELVORAN_MATCH_UNKNOWN;
}

// The spans of a record as begin, end pairs in record order, empty ones left out; and the same cut
// to a field of length units at at, counted from it.
std::vector<std::int32_t> Pairs(const std::vector<kelvoran::host::RecordSpan>& spans, std::size_t at,
                                std::size_t length) {
    std::vector<std::int32_t> pairs;
    for (const auto& span : spans) {
        const std::size_t begin = std::max(span.begin, at);
        const std::size_t end = std::min(span.end, at + length);
        if (begin >= end) continue;
        pairs.push_back(static_cast<std::int32_t>(begin - at));
        pairs.push_back(static_cast<std::int32_t>(end - at));
    }
    return pairs;
}

Row RowOf(std::int32_t index, std::vector<kelvoran::host::RecordSpan> spans, bool contains_only) {
    std::sort(spans.begin(), spans.end(),
              [](const auto& a, const auto& b) { return a.begin != b.begin ? a.begin < b.begin : a.end < b.end; });
    const WideView record = Search().forgiving().record(index);
    Row row{index, contains_only, Pairs(spans, 0, record.size()), {}, {}};
    if (const auto fields = kelvoran::host::SplitFoodRecord(record)) {
        row.category_spans = Pairs(spans, 0, fields->category.size());
        row.name_spans =
            Pairs(spans, static_cast<std::size_t>(fields->name.data() - record.data()), fields->name.size());
    }
    return row;
}

// Rows start to start + limit - 1 of an answer of total rows; a negative limit has no end.
std::size_t RowsWanted(std::int32_t start, std::int32_t limit) {
    return limit < 0 ? std::numeric_limits<std::size_t>::max()
                     : static_cast<std::size_t>(start) + static_cast<std::size_t>(limit);
}

// Gives a new answer to the caller, or KELVORAN_ERROR_MEMORY when none can be made. (Growing one
// past the memory ends the process, as for any C++ of this library, which throws nothing on purpose.)
template <typename Fill>
std::int32_t Answer(KelvoranAnswer** out, Fill fill) {
    auto* answer = new (std::nothrow) KelvoranAnswer;
    if (answer == nullptr) return KELVORAN_ERROR_MEMORY;
    const std::int32_t result = fill(*answer);
    if (result < 0) {
        delete answer;
        return result;
    }
    *out = answer;
    return result;
}

std::int32_t ForgivingRows(KelvoranAnswer& answer, const kelvoran::host::SearchQuery& query, std::int32_t from,
                           kelvoran::host::SearchField field, std::int32_t start, std::int32_t limit) {
    auto matches = Search().forgiving().All(query, from, field);
    answer.total = static_cast<std::int64_t>(matches.size());
    const std::size_t end = std::min(matches.size(), RowsWanted(start, limit));
    for (std::size_t i = static_cast<std::size_t>(start); i < end; ++i)
        answer.rows.push_back(RowOf(matches[i].index, std::move(matches[i].spans), false));
    return static_cast<std::int32_t>(answer.rows.size());
}

Item ItemOf(kelvoran::host::MealItem read) {
    Item item{std::move(read), {}, {}, {}};
    item.amount_typed = Utf16Of(item.read.amount_text);
    item.food_typed = Utf16Of(item.read.food_text);
    item.message = Utf16Of(kelvoran::host::MealProblemText(item.read));
    return item;
}

std::optional<Value> SummaryField(const KelvoranAnswer& answer, std::int32_t field) {
    if (field == KELVORAN_SUMMARY_TOTAL && !answer.meal_answer) return answer.total;
    if (field == KELVORAN_SUMMARY_SOME_WORDS && !answer.meal_answer) return std::int64_t{answer.some_words ? 1 : 0};
    if (!answer.meal) return std::nullopt;
    switch (field) {
        case KELVORAN_SUMMARY_KCAL:
            return static_cast<std::int64_t>(answer.meal->kilocalories().Rounded());
        case KELVORAN_SUMMARY_KJ:
            return static_cast<std::int64_t>(answer.meal->kilojoules().Rounded());
        case KELVORAN_SUMMARY_ITEM_COUNT:
            return static_cast<std::int64_t>(answer.meal->item_count());
        case KELVORAN_SUMMARY_MISSING:
            return static_cast<std::int64_t>(answer.meal->missing_count());
        default:
            return std::nullopt;
    }
}

std::optional<Value> RowField(const Row& row, std::int32_t field) {
    switch (field) {
        case KELVORAN_ROW_INDEX:
            return std::int64_t{row.index};
        case KELVORAN_ROW_CONTAINS_ONLY:
            return std::int64_t{row.contains_only ? 1 : 0};
        case KELVORAN_ROW_SPANS:
            return row.spans;
        case KELVORAN_ROW_CATEGORY_SPANS:
            return row.category_spans;
        case KELVORAN_ROW_NAME_SPANS:
            return row.name_spans;
        default:
            return std::nullopt;
    }
}

std::optional<Value> ItemField(const Item& item, std::int32_t field) {
    const kelvoran::host::MealItem& read = item.read;
    const auto number = [](auto value) { return Value{static_cast<std::int64_t>(value)}; };
    const bool summed = read.summed();
    const auto& converted = read.in_record_kind;
    const bool has_amount = read.amount.micro_units != 0;
    switch (field) {
        case KELVORAN_ITEM_POSITION:
            return number(read.position);
        case KELVORAN_ITEM_PROBLEM:
            return number(ProblemCode(read.problem));
        case KELVORAN_ITEM_INDEX:
            // A food whose words did not all match has only candidates: no record to show as its own.
            return number(read.problem == kelvoran::host::MealProblem::kNotAFood ? -1 : read.index);
        case KELVORAN_ITEM_BY_INDEX:
            return number(read.by_index ? 1 : 0);
        case KELVORAN_ITEM_AMOUNT:
            return number(read.amount.micro_units);
        case KELVORAN_ITEM_VOLUME:
            return number(read.amount.volume ? 1 : 0);
        case KELVORAN_ITEM_RECORD_AMOUNT:
            return number(converted.amount.micro_units);
        case KELVORAN_ITEM_RECORD_VOLUME:
            return number(converted.amount.volume ? 1 : 0);
        case KELVORAN_ITEM_GRAMS_PER_LITRE:
            return number(converted.grams_per_litre);
        case KELVORAN_ITEM_KCAL:
            return number(summed ? read.kilocalories.Rounded() : 0);
        case KELVORAN_ITEM_KJ:
            return number(summed ? read.kilojoules.Rounded() : 0);
        case KELVORAN_ITEM_KCAL_WHOLE:
            return number(read.kilocalories.whole);
        case KELVORAN_ITEM_KCAL_HUNDRED_MILLIONTHS:
            return number(read.kilocalories.hundred_millionths);
        case KELVORAN_ITEM_KJ_WHOLE:
            return number(read.kilojoules.whole);
        case KELVORAN_ITEM_KJ_HUNDRED_MILLIONTHS:
            return number(read.kilojoules.hundred_millionths);
        case KELVORAN_ITEM_AMOUNT_TYPED:
            return item.amount_typed;
        case KELVORAN_ITEM_FOOD_TYPED:
            return item.food_typed;
        case KELVORAN_ITEM_MESSAGE:
            return item.message;
        case KELVORAN_ITEM_PROBLEM_NAME:
            return Utf16Of(std::string_view(ProblemName(ProblemCode(read.problem))));
        case KELVORAN_ITEM_AMOUNT_TEXT:
            return has_amount ? Utf16Of(kelvoran::host::AmountText(read.amount)) : WideString{};
        case KELVORAN_ITEM_RECORD_AMOUNT_TEXT:
            return converted.amount.micro_units != 0 ? Utf16Of(kelvoran::host::AmountText(converted.amount))
                                                     : WideString{};
        case KELVORAN_ITEM_DENSITY_TEXT:
            return converted.grams_per_litre != 0 ? Utf16Of(kelvoran::host::DensityText(converted.grams_per_litre))
                                                  : WideString{};
        case KELVORAN_ITEM_SERVING:
            return Utf16Of(read.serving);
        case KELVORAN_ITEM_HOW:
            return Utf16Of(read.how);
        case KELVORAN_ITEM_GUESSED:
            return number(read.guessed ? 1 : 0);
        case KELVORAN_ITEM_CANDIDATES: {
            std::vector<std::int32_t> indices;
            for (const auto& candidate : read.candidates) indices.push_back(candidate.index);
            return indices;
        }
        case KELVORAN_ITEM_CONVERTED_NOTE:
            return converted.grams_per_litre != 0
                       ? Utf16Of(kelvoran::host::ConversionNote(converted.amount, converted.grams_per_litre))
                       : WideString{};
        default:
            return std::nullopt;
    }
}

std::optional<Value> CategoryField(const Category& category, std::int32_t field) {
    switch (field) {
        case KELVORAN_CATEGORY_LABEL:
            return category.label;
        case KELVORAN_CATEGORY_FIRST:
            return std::int64_t{category.first};
        case KELVORAN_CATEGORY_LAST:
            return std::int64_t{category.last};
        case KELVORAN_CATEGORY_GRAM_PORTIONS:
            return std::int64_t{category.gram_portions};
        case KELVORAN_CATEGORY_MILLILITRE_PORTIONS:
            return std::int64_t{category.millilitre_portions};
        default:
            return std::nullopt;
    }
}

std::optional<Value> ServingField(const Serving& serving, std::int32_t field) {
    switch (field) {
        case KELVORAN_SERVING_NAME:
            return serving.name;
        case KELVORAN_SERVING_AMOUNT:
            return static_cast<std::int64_t>(serving.micro_amount);
        case KELVORAN_SERVING_VOLUME:
            return std::int64_t{serving.volume ? 1 : 0};
        case KELVORAN_SERVING_AMOUNT_TEXT:
            return serving.amount_text;
        case KELVORAN_SERVING_SOURCE:
            return serving.source;
        case KELVORAN_SERVING_KCAL:
            return serving.kilocalories;
        case KELVORAN_SERVING_KJ:
            return serving.kilojoules;
        default:
            return std::nullopt;
    }
}

std::int32_t CountOf(const KelvoranAnswer& answer, std::int32_t list) {
    switch (list) {
        case KELVORAN_LIST_SUMMARY:
            return 1;
        case KELVORAN_LIST_ROWS:
            return static_cast<std::int32_t>(answer.rows.size());
        case KELVORAN_LIST_WORDS:
            return static_cast<std::int32_t>(answer.words.size());
        case KELVORAN_LIST_UNKNOWN_WORDS:
            return static_cast<std::int32_t>(answer.unknown_words.size());
        case KELVORAN_LIST_ITEMS:
            return static_cast<std::int32_t>(answer.items.size());
        case KELVORAN_LIST_CATEGORIES:
            return static_cast<std::int32_t>(answer.categories.size());
        case KELVORAN_LIST_CORRECTIONS:
            return static_cast<std::int32_t>(answer.corrections.size());
        case KELVORAN_LIST_TERMS:
            return static_cast<std::int32_t>(answer.terms.size());
        case KELVORAN_LIST_SERVINGS:
            return static_cast<std::int32_t>(answer.servings.size());
        default:
            return 0;
    }
}

// The field of item in list, or the error that refuses it.
std::variant<Value, std::int32_t> FieldValue(const KelvoranAnswer* answer, std::int32_t list, std::int32_t item,
                                             std::int32_t field) {
    if (answer == nullptr) return KELVORAN_ERROR_ARGUMENT;
    if (item < 0 || item >= CountOf(*answer, list)) return KELVORAN_ERROR_RANGE;
    const auto at = static_cast<std::size_t>(item);
    std::optional<Value> value;
    switch (list) {
        case KELVORAN_LIST_SUMMARY:
            value = SummaryField(*answer, field);
            break;
        case KELVORAN_LIST_ROWS:
            value = RowField(answer->rows[at], field);
            break;
        case KELVORAN_LIST_WORDS:
            if (field == KELVORAN_WORD_TYPED) value = answer->words[at].typed;
            if (field == KELVORAN_WORD_MATCH) value = std::int64_t{answer->words[at].match};
            if (field == KELVORAN_WORD_READ_AS) value = answer->words[at].read_as;
            break;
        case KELVORAN_LIST_UNKNOWN_WORDS:
            if (field == KELVORAN_WORD_TYPED) value = answer->unknown_words[at];
            break;
        case KELVORAN_LIST_CORRECTIONS:
            if (field == KELVORAN_WORD_TYPED) value = answer->corrections[at].typed;
            if (field == KELVORAN_WORD_READ_AS) value = answer->corrections[at].read_as;
            break;
        case KELVORAN_LIST_TERMS:
            if (field == KELVORAN_TERM_TEXT) value = answer->terms[at];
            break;
        case KELVORAN_LIST_ITEMS:
            value = ItemField(answer->items[at], field);
            break;
        case KELVORAN_LIST_CATEGORIES:
            value = CategoryField(answer->categories[at], field);
            break;
        case KELVORAN_LIST_SERVINGS:
            value = ServingField(answer->servings[at], field);
            break;
        default:
            break;
    }
    if (!value) return KELVORAN_ERROR_FIELD;
    return *std::move(value);
}

// A KELVORAN_TERMS_ code, already checked, as the grammar's policy.
kelvoran::host::TermPolicy PolicyOf(std::int32_t policy) {
    using kelvoran::host::TermPolicy;
    constexpr TermPolicy kPolicies[] = {TermPolicy::kLibrary, TermPolicy::kClosed, TermPolicy::kPieces};
    return kPolicies[policy];
}

}  // namespace

extern "C" {

std::int32_t KelvoranVersion(void) { return KELVORAN_SEARCH_VERSION; }

std::int32_t KelvoranFoodCount(void) { return Search().forgiving().record_count(); }

std::int32_t KelvoranCheckText(const KelvoranWideChar* text, std::int32_t length, KelvoranWideChar* message,
                               std::int32_t capacity, std::int32_t* position) {
    const auto checked = TextOf(text, length);
    if (!checked || capacity < 0 || (message == nullptr && capacity > 0)) return KELVORAN_ERROR_ARGUMENT;
    const auto problem = kelvoran::host::FindTextProblem(std::u16string_view(checked->data(), checked->size()));
    if (!problem) return 0;
    WriteText(Utf16Of(kelvoran::host::TextProblemMessage(*problem)), message, capacity);
    if (position != nullptr) *position = static_cast<std::int32_t>(problem->offset);
    return KELVORAN_ERROR_TEXT;
}

std::int32_t KelvoranSplitRecord(const KelvoranWideChar* record, std::int32_t length, std::int32_t* parts,
                                 std::int32_t capacity) {
    const auto text = TextOf(record, length);
    if (!text || capacity < 0 || (parts == nullptr && capacity > 0)) return KELVORAN_ERROR_ARGUMENT;
    const auto split = kelvoran::host::SplitFoodRecord(*text);
    if (!split) return KELVORAN_ERROR_NOT_RECORD;
    const auto offset = [&](WideView field) { return static_cast<std::int32_t>(field.data() - text->data()); };
    const std::vector<std::int32_t> all = {static_cast<std::int32_t>(split->category.size()),
                                           offset(split->name),
                                           static_cast<std::int32_t>(split->name.size()),
                                           offset(split->portion),
                                           static_cast<std::int32_t>(split->portion.size()),
                                           split->kilocalories,
                                           split->kilojoules};
    return WriteInts(all, parts, capacity);
}

std::int32_t KelvoranRecordFields(std::int32_t index, std::int32_t* parts, std::int32_t capacity) {
    if (capacity < 0 || (parts == nullptr && capacity > 0)) return KELVORAN_ERROR_ARGUMENT;
    const WideView record = Search().forgiving().record(index);
    if (record.empty()) return KELVORAN_ERROR_RANGE;
    return KelvoranSplitRecord(record.data(), static_cast<std::int32_t>(record.size()), parts, capacity);
}

std::int32_t KelvoranCategories(KelvoranAnswer** answer) {
    if (answer == nullptr) return KELVORAN_ERROR_ARGUMENT;
    return Answer(answer, [](KelvoranAnswer& out) {
        for (const auto& category : kelvoran::FoodCatalogue) {
            Category entry{Utf16Of(std::string_view(category.label)), category.first, category.last, 0, 0};
            for (std::int32_t index = category.first; index <= category.last; ++index) {
                const auto fields = kelvoran::host::SplitFoodRecord(Search().forgiving().record(index));
                const bool per_gram = fields && fields->portion == u"100g";
                ++(per_gram ? entry.gram_portions : entry.millilitre_portions);
            }
            out.categories.push_back(std::move(entry));
        }
        return 0;
    });
}

std::int32_t KelvoranSearch(const KelvoranWideChar* text, std::int32_t length, std::int32_t field, std::int32_t from,
                            std::int32_t start, std::int32_t limit, std::int32_t flags, KelvoranAnswer** answer) {
    std::optional<WideView> checked;
    if (answer == nullptr || start < 0) return KELVORAN_ERROR_ARGUMENT;
    if (const std::int32_t refused = Refusal(text, length, checked)) return refused;
    const auto searched = FieldOf(field);
    if (!searched || (flags & ~KELVORAN_COUNT_TOTAL) != 0) return KELVORAN_ERROR_FIELD;
    return Answer(answer, [&](KelvoranAnswer& out) {
        auto found = Search().Search(kelvoran::host::Utf16ToUtf32(*checked),
                                     {.from = from,
                                      .limit = RowsWanted(start, limit),
                                      .field = *searched,
                                      .count_total = (flags & KELVORAN_COUNT_TOTAL) != 0});
        out.total = (flags & KELVORAN_COUNT_TOTAL) != 0 ? static_cast<std::int64_t>(found.total) : -1;
        out.some_words = found.SomeWordsOnly();
        for (std::size_t i = static_cast<std::size_t>(start); i < found.matches.size(); ++i) {
            auto& match = found.matches[i];
            out.rows.push_back(RowOf(match.index, std::move(match.spans), match.contains_only));
        }
        for (const auto& word : found.words)
            out.words.push_back({Utf16Of(word.typed), MatchCode(word.match), Utf16Of(word.read_as)});
        for (const auto& word : found.unknown_words) out.unknown_words.push_back(Utf16Of(word));
        for (const auto& correction : kelvoran::host::CorrectionsOf(found.words))
            out.corrections.push_back({Utf16Of(correction.typed), KELVORAN_MATCH_UNKNOWN, Utf16Of(correction.read_as)});
        return static_cast<std::int32_t>(out.rows.size());
    });
}

std::int32_t KelvoranSearchContaining(const KelvoranWideChar* text, std::int32_t length, std::int32_t field,
                                      std::int32_t from, std::int32_t start, std::int32_t limit, std::int32_t flags,
                                      KelvoranAnswer** answer) {
    std::optional<WideView> checked;
    if (answer == nullptr || start < 0) return KELVORAN_ERROR_ARGUMENT;
    if (const std::int32_t refused = Refusal(text, length, checked)) return refused;
    const auto searched = FieldOf(field);
    if (!searched || (flags & ~KELVORAN_COUNT_TOTAL) != 0) return KELVORAN_ERROR_FIELD;
    return Answer(answer, [&](KelvoranAnswer& out) {
        return ForgivingRows(out, kelvoran::host::SearchQuery::Text(kelvoran::host::Utf16ToUtf32(*checked)), from,
                             *searched, start, limit);
    });
}

std::int32_t KelvoranSearchTerms(const KelvoranWideChar* query, std::int32_t length, std::int32_t policy,
                                 std::int32_t field, std::int32_t from, std::int32_t start, std::int32_t limit,
                                 std::int32_t flags, KelvoranAnswer** answer) {
    std::optional<WideView> checked;
    if (answer == nullptr || start < 0) return KELVORAN_ERROR_ARGUMENT;
    if (const std::int32_t refused = Refusal(query, length, checked)) return refused;
    const auto searched = FieldOf(field);
    if (!searched || policy < KELVORAN_TERMS_LIBRARY || policy > KELVORAN_TERMS_PIECES ||
        (flags & ~KELVORAN_COUNT_TOTAL) != 0) {
        return KELVORAN_ERROR_FIELD;
    }
    return Answer(answer, [&](KelvoranAnswer& out) {
        const auto read = kelvoran::host::ReadTerms(kelvoran::host::Utf16ToUtf32(*checked), PolicyOf(policy));
        if (!read.unclosed.empty()) return KELVORAN_ERROR_UNCLOSED_TERM;
        return ForgivingRows(out, kelvoran::host::SearchQuery::Terms(read.terms), from, *searched, start, limit);
    });
}

std::int32_t KelvoranReadTerms(const KelvoranWideChar* query, std::int32_t length, std::int32_t policy,
                               KelvoranAnswer** answer) {
    std::optional<WideView> checked;
    if (answer == nullptr) return KELVORAN_ERROR_ARGUMENT;
    if (const std::int32_t refused = Refusal(query, length, checked)) return refused;
    if (policy < KELVORAN_TERMS_LIBRARY || policy > KELVORAN_TERMS_PIECES) return KELVORAN_ERROR_FIELD;
    return Answer(answer, [&](KelvoranAnswer& out) {
        const auto read = kelvoran::host::ReadTerms(kelvoran::host::Utf16ToUtf32(*checked), PolicyOf(policy));
        if (!read.unclosed.empty()) return KELVORAN_ERROR_UNCLOSED_TERM;
        for (const std::u32string& term : read.terms) out.terms.push_back(Utf16Of(term));
        return static_cast<std::int32_t>(out.terms.size());
    });
}

std::int32_t KelvoranAmountFor(std::int32_t index, const KelvoranWideChar* amount, std::int32_t length,
                               KelvoranAnswer** answer) {
    std::optional<WideView> checked;
    if (answer == nullptr) return KELVORAN_ERROR_ARGUMENT;
    if (const std::int32_t refused = Refusal(amount, length, checked)) return refused;
    return Answer(answer, [&](KelvoranAnswer& out) {
        using kelvoran::host::MealProblem;
        const std::string typed = kelvoran::host::Utf16ToUtf8(*checked);
        const auto& records = Search().forgiving();
        kelvoran::host::MealItem read;
        if (index == -1) {
            // The amount alone, read as `--amount` reads it before a record is known; its size where
            // its unit is of a fixed size (a serving's depends on the food).
            read.amount_text = typed;
            read.problem = kelvoran::host::AmountAloneProblem(typed, &read.amount_text);
            if (read.problem == MealProblem::kNone) {
                read.amount_text = typed;
                const auto phrase = kelvoran::host::ReadAmountPhrase(typed, false);
                if (phrase.unit) {
                    read.amount.micro_units = *kelvoran::host::ScaledMicroUnits(
                        phrase.count, phrase.unit->micro_numerator, phrase.unit->micro_denominator);
                    read.amount.volume = phrase.unit->volume;
                }
            }
        } else if (index >= 0 && index < records.record_count()) {
            // As the command's --amount column: the record's serving, or its own kind, or at its density.
            read = kelvoran::host::AmountOfRecord(typed, index, records.record(index));
        } else {
            read = kelvoran::host::Meal(Search()).Read(typed, std::to_string(index));
        }
        out.items.push_back(ItemOf(std::move(read)));
        return ProblemCode(out.items.back().read.problem);
    });
}

std::int32_t KelvoranMealNew(KelvoranAnswer** meal) { return KelvoranMealStart(0, meal); }

std::int32_t KelvoranMealStart(std::int32_t flags, KelvoranAnswer** meal) {
    if (meal == nullptr) return KELVORAN_ERROR_ARGUMENT;
    if ((flags & ~(KELVORAN_MEAL_BEST_MATCH | KELVORAN_MEAL_LINES)) != 0) return KELVORAN_ERROR_FIELD;
    return Answer(meal, [flags](KelvoranAnswer& out) {
        out.meal_answer = true;
        out.meal_lines = (flags & KELVORAN_MEAL_LINES) != 0;
        out.meal.emplace(Search(), kelvoran::host::MealOptions{.take_best_match = (flags & KELVORAN_MEAL_BEST_MATCH) != 0});
        return 0;
    });
}

std::int32_t KelvoranServings(std::int32_t index, KelvoranAnswer** answer) {
    if (answer == nullptr) return KELVORAN_ERROR_ARGUMENT;
    const WideView record = Search().forgiving().record(index);
    const auto fields = kelvoran::host::SplitFoodRecord(record);
    if (!fields) return KELVORAN_ERROR_RANGE;
    return Answer(answer, [&](KelvoranAnswer& out) {
        for (const kelvoran::FoodServing& serving : kelvoran::ServingsOf(index)) {
            const kelvoran::host::FoodAmount amount{serving.micro_amount, serving.volume};
            out.servings.push_back({Utf16Of(serving.serving), Utf16Of(kelvoran::host::ServingAmountText(serving)),
                                    Utf16Of(serving.source), serving.micro_amount, serving.volume,
                                    static_cast<std::int64_t>(kelvoran::host::ExactEnergyOf(
                                        amount, static_cast<std::uint32_t>(fields->kilocalories)).Rounded()),
                                    static_cast<std::int64_t>(kelvoran::host::ExactEnergyOf(
                                        amount, static_cast<std::uint32_t>(fields->kilojoules)).Rounded())});
        }
        return static_cast<std::int32_t>(out.servings.size());
    });
}

std::int32_t KelvoranServingsLoad(const KelvoranWideChar* table, std::int32_t length) {
    const std::int32_t records = Search().forgiving().record_count();
    if (table == nullptr && length == 0) return kelvoran::host::RecordsWithServings(records);
    std::optional<WideView> checked;
    if (const std::int32_t refused = Refusal(table, length, checked)) return refused;
    if (!kelvoran::host::ServingsCompiledIn() &&
        !kelvoran::host::LoadServings(kelvoran::host::Utf16ToUtf8(*checked), records)) {
        return KELVORAN_ERROR_NOT_SERVINGS;
    }
    return kelvoran::host::RecordsWithServings(records);
}

std::int32_t KelvoranMealAdd(KelvoranAnswer* meal, const KelvoranWideChar* text, std::int32_t length,
                             std::int32_t amount_units) {
    std::optional<WideView> checked;
    if (meal == nullptr) return KELVORAN_ERROR_ARGUMENT;
    if (!meal->meal) return KELVORAN_ERROR_NOT_MEAL;
    if (const std::int32_t refused = Refusal(text, length, checked)) return refused;
    const WideView item = *checked;
    kelvoran::host::MealItem read;
    if (amount_units < 0 && meal->meal_lines) {
        std::int32_t first_problem = 0;
        for (kelvoran::host::MealItem& part : meal->meal->ReadLine(kelvoran::host::Utf16ToUtf8(item))) {
            meal->meal->Add(part);
            meal->items.push_back(ItemOf(std::move(part)));
            if (first_problem == 0) first_problem = ProblemCode(meal->items.back().read.problem);
        }
        return first_problem;
    }
    if (amount_units < 0) {
        read = meal->meal->Read(kelvoran::host::Utf16ToUtf8(item));
    } else {
        const std::size_t split = std::min(static_cast<std::size_t>(amount_units), item.size());
        read = meal->meal->Read(kelvoran::host::Utf16ToUtf8(item.substr(0, split)),
                                kelvoran::host::Utf16ToUtf8(item.substr(split)));
    }
    meal->meal->Add(read);
    meal->items.push_back(ItemOf(std::move(read)));
    return ProblemCode(meal->items.back().read.problem);
}

std::int32_t KelvoranAnswerCount(const KelvoranAnswer* answer, std::int32_t list) {
    if (answer == nullptr) return KELVORAN_ERROR_ARGUMENT;
    return CountOf(*answer, list);
}

std::int32_t KelvoranAnswerNumber(const KelvoranAnswer* answer, std::int32_t list, std::int32_t item,
                                  std::int32_t field, std::int64_t* value) {
    if (value == nullptr) return KELVORAN_ERROR_ARGUMENT;
    const auto found = FieldValue(answer, list, item, field);
    if (const auto* error = std::get_if<std::int32_t>(&found)) return *error;
    const auto* number = std::get_if<std::int64_t>(&std::get<Value>(found));
    if (number == nullptr) return KELVORAN_ERROR_FIELD;
    *value = *number;
    return 0;
}

std::int32_t KelvoranAnswerText(const KelvoranAnswer* answer, std::int32_t list, std::int32_t item, std::int32_t field,
                                KelvoranWideChar* out, std::int32_t capacity) {
    if (capacity < 0 || (out == nullptr && capacity > 0)) return KELVORAN_ERROR_ARGUMENT;
    const auto found = FieldValue(answer, list, item, field);
    if (const auto* error = std::get_if<std::int32_t>(&found)) return *error;
    const auto* text = std::get_if<WideString>(&std::get<Value>(found));
    if (text == nullptr) return KELVORAN_ERROR_FIELD;
    return WriteText(*text, out, capacity);
}

std::int32_t KelvoranAnswerInts(const KelvoranAnswer* answer, std::int32_t list, std::int32_t item, std::int32_t field,
                                std::int32_t* out, std::int32_t capacity) {
    if (capacity < 0 || (out == nullptr && capacity > 0)) return KELVORAN_ERROR_ARGUMENT;
    const auto found = FieldValue(answer, list, item, field);
    if (const auto* error = std::get_if<std::int32_t>(&found)) return *error;
    const auto* ints = std::get_if<std::vector<std::int32_t>>(&std::get<Value>(found));
    if (ints == nullptr) return KELVORAN_ERROR_FIELD;
    return WriteInts(*ints, out, capacity);
}

std::int32_t KelvoranAnswerPack(const KelvoranAnswer* answer, std::int32_t list, const std::int32_t* fields,
                                std::int32_t field_count, std::int32_t* out, std::int32_t capacity) {
    if (answer == nullptr || field_count < 0 || (fields == nullptr && field_count > 0) || capacity < 0 ||
        (out == nullptr && capacity > 0)) {
        return KELVORAN_ERROR_ARGUMENT;
    }
    std::size_t written = 0;
    const auto put = [&](std::int32_t value) {
        if (written < static_cast<std::size_t>(capacity)) out[written] = value;
        ++written;
    };
    const std::int32_t count = CountOf(*answer, list);
    for (std::int32_t item = 0; item < count; ++item) {
        for (std::int32_t f = 0; f < field_count; ++f) {
            const auto found = FieldValue(answer, list, item, fields[f]);
            if (const auto* error = std::get_if<std::int32_t>(&found)) return *error;
            const Value& value = std::get<Value>(found);
            if (const auto* number = std::get_if<std::int64_t>(&value)) {
                if (*number < INT32_MIN || *number > INT32_MAX) return KELVORAN_ERROR_RANGE;
                put(static_cast<std::int32_t>(*number));
            } else if (const auto* ints = std::get_if<std::vector<std::int32_t>>(&value)) {
                put(static_cast<std::int32_t>(ints->size()));
                for (const std::int32_t i : *ints) put(i);
            } else {
                const WideString& text = std::get<WideString>(value);
                put(static_cast<std::int32_t>(text.size()));
                for (const KelvoranWideChar unit : text) put(unit);
            }
            if (written > static_cast<std::size_t>(INT32_MAX)) return KELVORAN_ERROR_RANGE;
        }
    }
    return static_cast<std::int32_t>(written);
}

void KelvoranAnswerFree(KelvoranAnswer* answer) { delete answer; }

void* KelvoranBufferNew(std::int32_t bytes) {
    return bytes < 0 ? nullptr : std::malloc(std::max<std::size_t>(static_cast<std::size_t>(bytes), 1));
}

void KelvoranBufferFree(void* buffer) { std::free(buffer); }

}  // extern "C"
