// The host interface as a ctypes or C host calls it: answers, the buffer rule, refusals; and the
// shared query and meal tables answered by it exactly as by the C++ under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "answers.h"
#include "food_data/food_catalogue.h"
#include "food_data/food_facts.h"
#include "host/amount_text.h"
#include "host/food_record.h"
#include "host/kelvoran_search.h"
#include "host/meal.h"
#include "host/ranked_search.h"
#include "host/text_validation.h"
#include "text_problems.h"
#include "host/serving.h"

namespace {

using kelvoran::testing::Utf8;
using kelvoran::testing::Wide;

struct Free {
    void operator()(KelvoranAnswer* answer) const { KelvoranAnswerFree(answer); }
};
using Answer = std::unique_ptr<KelvoranAnswer, Free>;

Answer Ranked(const std::string& text, std::int32_t start = 0, std::int32_t limit = -1,
              std::int32_t flags = KELVORAN_COUNT_TOTAL, std::int32_t from = 0) {
    KelvoranAnswer* answer = nullptr;
    const auto wide = Wide(text);
    EXPECT_GE(KelvoranSearch(wide.data(), static_cast<std::int32_t>(wide.size()), KELVORAN_FIELD_RECORD, from, start,
                             limit, flags, &answer),
              0)
        << text;
    return Answer(answer);
}

std::int64_t Number(const KelvoranAnswer* answer, std::int32_t list, std::int32_t item, std::int32_t field) {
    std::int64_t value = -99;
    EXPECT_EQ(KelvoranAnswerNumber(answer, list, item, field, &value), 0) << list << " " << item << " " << field;
    return value;
}

std::string Text(const KelvoranAnswer* answer, std::int32_t list, std::int32_t item, std::int32_t field) {
    const std::int32_t needed = KelvoranAnswerText(answer, list, item, field, nullptr, 0);
    EXPECT_GE(needed, 0);
    std::vector<KelvoranWideChar> units(static_cast<std::size_t>(needed) + 1);
    EXPECT_EQ(KelvoranAnswerText(answer, list, item, field, units.data(), needed + 1), needed);
    return Utf8(units.data());
}

std::vector<std::int32_t> Ints(const KelvoranAnswer* answer, std::int32_t list, std::int32_t item, std::int32_t field) {
    std::vector<std::int32_t> ints(static_cast<std::size_t>(KelvoranAnswerInts(answer, list, item, field, nullptr, 0)));
    KelvoranAnswerInts(answer, list, item, field, ints.data(), static_cast<std::int32_t>(ints.size()));
    return ints;
}

std::vector<std::int32_t> Indices(const KelvoranAnswer* answer) {
    std::vector<std::int32_t> indices;
    for (std::int32_t row = 0; row < KelvoranAnswerCount(answer, KELVORAN_LIST_ROWS); ++row)
        indices.push_back(static_cast<std::int32_t>(Number(answer, KELVORAN_LIST_ROWS, row, KELVORAN_ROW_INDEX)));
    return indices;
}

TEST(KelvoranSearchC, RankedRowsCarryFieldSpansAndTheirWindow) {
    const Answer all = Ranked("pie apple");
    const auto indices = Indices(all.get());
    ASSERT_GT(indices.size(), 4u);
    EXPECT_EQ(Utf8(FoodPicker(indices[0])), "Cakes&Pies,Apple Pie,100g,237 cal,995 kJ");
    EXPECT_EQ(Number(all.get(), KELVORAN_LIST_SUMMARY, 0, KELVORAN_SUMMARY_TOTAL),
              static_cast<std::int64_t>(indices.size()));
    // "Apple" and "Pie" in the record, in record order, and the same counted from the name's start.
    EXPECT_EQ(Ints(all.get(), KELVORAN_LIST_ROWS, 0, KELVORAN_ROW_SPANS), (std::vector<std::int32_t>{11, 16, 17, 20}));
    EXPECT_EQ(Ints(all.get(), KELVORAN_LIST_ROWS, 0, KELVORAN_ROW_NAME_SPANS), (std::vector<std::int32_t>{0, 5, 6, 9}));
    // A category word matched: its spans in the record are the category's own, the category beginning it.
    const Answer fruit = Ranked("canned fruit");
    bool in_category = false;
    for (std::int32_t row = 0; row < KelvoranAnswerCount(fruit.get(), KELVORAN_LIST_ROWS) && !in_category; ++row) {
        const auto spans = Ints(fruit.get(), KELVORAN_LIST_ROWS, row, KELVORAN_ROW_CATEGORY_SPANS);
        if (spans.empty()) continue;
        in_category = true;
        const auto record = Ints(fruit.get(), KELVORAN_LIST_ROWS, row, KELVORAN_ROW_SPANS);
        EXPECT_EQ(std::vector<std::int32_t>(record.begin(), record.begin() + static_cast<long>(spans.size())), spans);
    }
    EXPECT_TRUE(in_category);

    // Rows 2 to 4 of the same answer; without the total counted it is -1.
    const Answer window = Ranked("pie apple", 2, 3, 0);
    EXPECT_EQ(Indices(window.get()), (std::vector<std::int32_t>(indices.begin() + 2, indices.begin() + 5)));
    EXPECT_EQ(Number(window.get(), KELVORAN_LIST_SUMMARY, 0, KELVORAN_SUMMARY_TOTAL), -1);
    const Answer past = Ranked("pie apple", static_cast<std::int32_t>(indices.size()) + 5, 3);
    EXPECT_EQ(KelvoranAnswerCount(past.get(), KELVORAN_LIST_ROWS), 0);
    // from keeps records at or after an index.
    const Answer later = Ranked("apple", 0, -1, KELVORAN_COUNT_TOTAL, 1000);
    for (const std::int32_t index : Indices(later.get())) EXPECT_GE(index, 1000);
}

// How each word was read is compared with the C++ answer over the shared queries, below.
TEST(KelvoranSearchC, UnknownWordsAreNotes) {
    const Answer answer = Ranked("bannana zzxq");
    ASSERT_EQ(KelvoranAnswerCount(answer.get(), KELVORAN_LIST_UNKNOWN_WORDS), 1);
    EXPECT_EQ(Text(answer.get(), KELVORAN_LIST_UNKNOWN_WORDS, 0, KELVORAN_WORD_TYPED), "zzxq");
}

TEST(KelvoranSearchC, BuffersFollowOneRule) {
    const Answer answer = Ranked("beef zzxq");
    KelvoranWideChar cut[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(KelvoranAnswerText(answer.get(), KELVORAN_LIST_UNKNOWN_WORDS, 0, KELVORAN_WORD_TYPED, cut, 3), 4);
    EXPECT_EQ(Utf8(cut), "zz");
    std::int32_t parts[3] = {-7, -7, -7};
    EXPECT_EQ(KelvoranRecordFields(827, parts, 2), KELVORAN_RECORD_PARTS);
    EXPECT_EQ(parts[2], -7);  // nothing past capacity
    EXPECT_EQ(KelvoranRecordFields(827, nullptr, 0), KELVORAN_RECORD_PARTS);

    // Pack: per row its index, then its name spans counted.
    const Answer pie = Ranked("apple pie", 0, 2);
    const std::int32_t fields[] = {KELVORAN_ROW_INDEX, KELVORAN_ROW_NAME_SPANS};
    const std::int32_t needed = KelvoranAnswerPack(pie.get(), KELVORAN_LIST_ROWS, fields, 2, nullptr, 0);
    std::vector<std::int32_t> packed(static_cast<std::size_t>(needed));
    ASSERT_EQ(KelvoranAnswerPack(pie.get(), KELVORAN_LIST_ROWS, fields, 2, packed.data(), needed), needed);
    const auto first_spans = Ints(pie.get(), KELVORAN_LIST_ROWS, 0, KELVORAN_ROW_NAME_SPANS);
    EXPECT_EQ(packed[0], Indices(pie.get())[0]);
    EXPECT_EQ(packed[1], static_cast<std::int32_t>(first_spans.size()));
    EXPECT_EQ(packed[2 + first_spans.size()], Indices(pie.get())[1]);
    // A text as its length, then its units: the words of "beef zzxq" as typed, each with how it was read.
    const std::int32_t word_fields[] = {KELVORAN_WORD_TYPED, KELVORAN_WORD_MATCH};
    std::vector<std::int32_t> words(16, -7);
    ASSERT_EQ(KelvoranAnswerPack(answer.get(), KELVORAN_LIST_WORDS, word_fields, 2, words.data(), 16), 12);
    const std::vector<std::int32_t> beef_zzxq = {4, 'b', 'e', 'e', 'f', KELVORAN_MATCH_AS_TYPED,
                                                 4, 'z', 'z', 'x', 'q', KELVORAN_MATCH_UNKNOWN};
    EXPECT_EQ(std::vector<std::int32_t>(words.begin(), words.begin() + 12), beef_zzxq);
    EXPECT_EQ(words[12], -7);
    const std::int32_t text_field[] = {KELVORAN_WORD_TYPED};
    EXPECT_EQ(KelvoranAnswerPack(answer.get(), KELVORAN_LIST_UNKNOWN_WORDS, text_field, 1, words.data(), 3), 5);
    EXPECT_EQ(words[2], 'z');  // cut at capacity, the whole answer's size answered
}

TEST(KelvoranSearchC, RefusesWhatItCannotTake) {
    KelvoranAnswer* answer = nullptr;
    const KelvoranWideChar nul[] = {u'a', 0, u'b'};
    const KelvoranWideChar lone[] = {u'a', 0xD800, u'b'};
    const KelvoranWideChar apple[] = u"apple";
    struct Case {
        const char* what;
        std::int32_t got;
        std::int32_t error;
    };
    const Case cases[] = {
        {"NUL", KelvoranSearch(nul, 3, 0, 0, 0, -1, 0, &answer), KELVORAN_ERROR_TEXT},
        {"lone surrogate", KelvoranSearch(lone, 3, 0, 0, 0, -1, 0, &answer), KELVORAN_ERROR_TEXT},
        {"lone surrogate, terms", KelvoranSearchTerms(lone, 3, 0, 0, 0, 0, -1, 0, &answer), KELVORAN_ERROR_TEXT},
        {"lone surrogate, meal item", KelvoranAmountFor(1, lone, 3, &answer), KELVORAN_ERROR_TEXT},
        {"null text", KelvoranSearch(nullptr, 0, 0, 0, 0, -1, 0, &answer), KELVORAN_ERROR_ARGUMENT},
        {"length below -1", KelvoranSearch(apple, -2, 0, 0, 0, -1, 0, &answer), KELVORAN_ERROR_ARGUMENT},
        {"null answer", KelvoranSearch(apple, -1, 0, 0, 0, -1, 0, nullptr), KELVORAN_ERROR_ARGUMENT},
        {"negative start", KelvoranSearch(apple, -1, 0, 0, -1, -1, 0, &answer), KELVORAN_ERROR_ARGUMENT},
        {"unknown field", KelvoranSearch(apple, -1, 3, 0, 0, -1, 0, &answer), KELVORAN_ERROR_FIELD},
        {"unknown flag", KelvoranSearchContaining(apple, -1, 0, 0, 0, -1, 4, &answer), KELVORAN_ERROR_FIELD},
        {"unknown policy", KelvoranSearchTerms(apple, -1, 3, 0, 0, 0, -1, 0, &answer), KELVORAN_ERROR_FIELD},
        {"no record", KelvoranRecordFields(kelvoran::kFoodCount, nullptr, 0), KELVORAN_ERROR_RANGE},
        {"not a record", KelvoranSplitRecord(apple, -1, nullptr, 0), KELVORAN_ERROR_NOT_RECORD},
        {"not a meal", KelvoranMealAdd(Ranked("a").get(), apple, -1, -1), KELVORAN_ERROR_NOT_MEAL},
        {"no answer", KelvoranAnswerCount(nullptr, KELVORAN_LIST_ROWS), KELVORAN_ERROR_ARGUMENT},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.error) << c.what;
    EXPECT_EQ(answer, nullptr);  // nothing written when refused

    KelvoranWideChar message[80];
    std::int32_t position = -1;
    EXPECT_EQ(KelvoranCheckText(lone, 3, message, 80, &position), KELVORAN_ERROR_TEXT);
    EXPECT_EQ(position, 1);
    EXPECT_NE(Utf8(message).find("lone surrogate"), std::string::npos) << Utf8(message);
    EXPECT_EQ(KelvoranCheckText(apple, -1, message, 80, &position), 0);

    // The shared table: every text UTF-16 carries, checked and searched, answers as the table says, with
    // the rule's own message and the unit it begins at.
    for (const kelvoran::testing::TextCase& c : kelvoran::testing::TextCases()) {
        if (c.utf16 == "-") continue;
        const auto* units = reinterpret_cast<const KelvoranWideChar*>(c.text.utf16.data());
        const auto length = static_cast<std::int32_t>(c.text.utf16.size());
        position = -1;
        const std::int32_t checked = KelvoranCheckText(units, length, message, 80, &position);
        KelvoranAnswer* searched = nullptr;
        const std::int32_t search = KelvoranSearch(units, length, KELVORAN_FIELD_RECORD, 0, 0, 1, 0, &searched);
        KelvoranAnswerFree(searched);
        const auto problem = kelvoran::testing::TableProblem(c.utf16);
        if (!problem) {
            EXPECT_EQ(checked, 0) << c.name;
            EXPECT_GE(search, 0) << c.name;
            continue;
        }
        EXPECT_EQ(checked, KELVORAN_ERROR_TEXT) << c.name;
        EXPECT_EQ(search, KELVORAN_ERROR_TEXT) << c.name;
        EXPECT_EQ(Utf8(message), kelvoran::host::TextProblemMessage(*problem)) << c.name;
        EXPECT_EQ(position, static_cast<std::int32_t>(problem->offset)) << c.name;
    }

    // Reading a field: the wrong list, kind, item or answer.
    const Answer found = Ranked("apple");
    std::int64_t value = 0;
    EXPECT_EQ(KelvoranAnswerNumber(found.get(), KELVORAN_LIST_ROWS, 0, KELVORAN_ITEM_KCAL, &value),
              KELVORAN_ERROR_FIELD);
    EXPECT_EQ(KelvoranAnswerNumber(found.get(), KELVORAN_LIST_ROWS, 0, KELVORAN_ROW_SPANS, &value),
              KELVORAN_ERROR_FIELD);
    EXPECT_EQ(KelvoranAnswerNumber(found.get(), KELVORAN_LIST_ROWS, -1, KELVORAN_ROW_INDEX, &value),
              KELVORAN_ERROR_RANGE);
    EXPECT_EQ(KelvoranAnswerNumber(found.get(), 99, 0, KELVORAN_ROW_INDEX, &value), KELVORAN_ERROR_RANGE);
    EXPECT_EQ(KelvoranAnswerNumber(nullptr, KELVORAN_LIST_ROWS, 0, KELVORAN_ROW_INDEX, &value),
              KELVORAN_ERROR_ARGUMENT);
    KelvoranAnswerFree(nullptr);
}

TEST(KelvoranSearchC, TermPoliciesReadTheTailTheirOwnWay) {
    const auto rows = [](const std::u16string& query, std::int32_t policy) {
        KelvoranAnswer* answer = nullptr;
        const std::int32_t got = KelvoranSearchTerms(query.data(), static_cast<std::int32_t>(query.size()), policy,
                                                     KELVORAN_FIELD_RECORD, 0, 0, -1, 0, &answer);
        const Answer owned(answer);
        return got < 0 ? std::vector<std::int32_t>{got} : Indices(answer);
    };
    const auto apple_pie = rows(u"apple;pie;", KELVORAN_TERMS_LIBRARY);
    const auto apple = rows(u"apple;", KELVORAN_TERMS_LIBRARY);
    ASSERT_LT(apple_pie.size(), apple.size());
    EXPECT_EQ(rows(u"apple;pie", KELVORAN_TERMS_LIBRARY), apple);  // the tail dropped
    EXPECT_EQ(rows(u"apple;pie", KELVORAN_TERMS_CLOSED), std::vector<std::int32_t>{KELVORAN_ERROR_UNCLOSED_TERM});
    EXPECT_EQ(rows(u"apple;pie;", KELVORAN_TERMS_CLOSED), apple_pie);
    EXPECT_EQ(rows(u" apple ;; pie", KELVORAN_TERMS_PIECES), apple_pie);  // trimmed, the empty piece left out
    EXPECT_EQ(rows(u"pie", KELVORAN_TERMS_LIBRARY).size(), static_cast<std::size_t>(kelvoran::kFoodCount));  // no terms
}

TEST(KelvoranSearchC, TermsAreReadForAnotherSearchAsTheTermSearchReadsThem) {
    const auto terms = [](const std::u16string& query, std::int32_t policy) {
        KelvoranAnswer* answer = nullptr;
        const std::int32_t got =
            KelvoranReadTerms(query.data(), static_cast<std::int32_t>(query.size()), policy, &answer);
        const Answer owned(answer);
        std::vector<std::string> read;
        if (got < 0) return std::vector<std::string>{std::to_string(got)};
        EXPECT_EQ(got, KelvoranAnswerCount(answer, KELVORAN_LIST_TERMS));
        for (std::int32_t i = 0; i < got; ++i) read.push_back(Text(answer, KELVORAN_LIST_TERMS, i, KELVORAN_TERM_TEXT));
        return read;
    };
    using Terms = std::vector<std::string>;
    EXPECT_EQ(terms(u"apple;pie", KELVORAN_TERMS_LIBRARY), Terms{"apple"});
    EXPECT_EQ(terms(u"apple;pie", KELVORAN_TERMS_CLOSED), Terms{std::to_string(KELVORAN_ERROR_UNCLOSED_TERM)});
    EXPECT_EQ(terms(u"apple;;pie;", KELVORAN_TERMS_CLOSED), (Terms{"apple", "", "pie"}));  // an empty term is a term
    EXPECT_EQ(terms(u" apple ;; Pie ", KELVORAN_TERMS_PIECES), (Terms{"apple", "Pie"}));   // trimmed, as typed
    EXPECT_EQ(terms(u";", KELVORAN_TERMS_PIECES), Terms{});
    EXPECT_EQ(terms(u"a;", 3), Terms{std::to_string(KELVORAN_ERROR_FIELD)});
    const char16_t lone[] = {u'a', 0xD800, u';'};
    KelvoranAnswer* answer = nullptr;
    EXPECT_EQ(KelvoranReadTerms(lone, 3, KELVORAN_TERMS_CLOSED, &answer), KELVORAN_ERROR_TEXT);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(KelvoranReadTerms(lone, 1, KELVORAN_TERMS_CLOSED, nullptr), KELVORAN_ERROR_ARGUMENT);
}

TEST(KelvoranSearchC, AmountsForARecordConvertAsTheCommandDoes) {
    struct Case {
        std::int32_t index;
        std::u16string amount;
        std::int32_t problem;
        std::int64_t kcal;
        std::string amount_text, note;
    };
    const Case cases[] = {
        {1866, u"30g", KELVORAN_PROBLEM_NONE, 78, "30 g", "22.556391 ml at 1.33 g/ml"},  // per 100 ml
        {827, u"1.5 kg", KELVORAN_PROBLEM_NONE, 3555, "1500 g", ""},
        {827, u"100ml", KELVORAN_PROBLEM_NO_DENSITY, 0, "100 ml", ""},
        {827, u"0g", KELVORAN_PROBLEM_AMOUNT_OUT_OF_RANGE, 0, "", ""},
        {827, u"much", KELVORAN_PROBLEM_NO_AMOUNT, 0, "", ""},
        {kelvoran::kFoodCount, u"30g", KELVORAN_PROBLEM_NO_FOOD, 0, "30 g", ""},
        {-1, u"2.50 l", KELVORAN_PROBLEM_NONE, 0, "2500 ml", ""},  // the amount alone
    };
    for (const Case& c : cases) {
        KelvoranAnswer* raw = nullptr;
        EXPECT_EQ(KelvoranAmountFor(c.index, c.amount.data(), static_cast<std::int32_t>(c.amount.size()), &raw),
                  c.problem)
            << Utf8(c.amount.c_str());
        const Answer answer(raw);
        EXPECT_EQ(Number(raw, KELVORAN_LIST_ITEMS, 0, KELVORAN_ITEM_KCAL), c.kcal) << Utf8(c.amount.c_str());
        EXPECT_EQ(Text(raw, KELVORAN_LIST_ITEMS, 0, KELVORAN_ITEM_AMOUNT_TEXT), c.amount_text);
        EXPECT_EQ(Text(raw, KELVORAN_LIST_ITEMS, 0, KELVORAN_ITEM_CONVERTED_NOTE), c.note);
    }
}

TEST(KelvoranSearchC, CategoriesAndCountComeFromTheRecords) {
    EXPECT_EQ(KelvoranVersion(), KELVORAN_SEARCH_VERSION);
    EXPECT_EQ(KelvoranFoodCount(), kelvoran::kFoodCount);
    KelvoranAnswer* raw = nullptr;
    ASSERT_EQ(KelvoranCategories(&raw), 0);
    const Answer answer(raw);
    ASSERT_EQ(KelvoranAnswerCount(raw, KELVORAN_LIST_CATEGORIES), kelvoran::kCategoryCount);
    std::int64_t records = 0;
    for (std::int32_t i = 0; i < kelvoran::kCategoryCount; ++i) {
        EXPECT_EQ(Text(raw, KELVORAN_LIST_CATEGORIES, i, KELVORAN_CATEGORY_LABEL), kelvoran::FoodCatalogue[i].label);
        const std::int64_t first = Number(raw, KELVORAN_LIST_CATEGORIES, i, KELVORAN_CATEGORY_FIRST);
        const std::int64_t last = Number(raw, KELVORAN_LIST_CATEGORIES, i, KELVORAN_CATEGORY_LAST);
        EXPECT_EQ(first, records);  // runs without gaps
        EXPECT_EQ(Number(raw, KELVORAN_LIST_CATEGORIES, i, KELVORAN_CATEGORY_GRAM_PORTIONS) +
                      Number(raw, KELVORAN_LIST_CATEGORIES, i, KELVORAN_CATEGORY_MILLILITRE_PORTIONS),
                  last - first + 1);
        records = last + 1;
    }
    EXPECT_EQ(records, kelvoran::kFoodCount);
}

std::vector<std::vector<std::string>> Rows(const char* path) {
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells;
        std::stringstream cut(line);
        for (std::string cell; std::getline(cut, cell, '\t');) cells.push_back(cell);
        rows.push_back(std::move(cells));
    }
    return rows;
}

std::string U8(const std::u32string& text) {
    std::string utf8;
    for (const char32_t c : text) kelvoran::host::AppendUtf8(utf8, c);
    return utf8;
}

const kelvoran::host::RankedSearch& Cpp() {
    static const kelvoran::host::RankedSearch search;
    return search;
}

// Every query of the shared table: the same rows, spans, words and unknown words as the C++ search.
TEST(KelvoranSearchC, SharedQueriesAnswerAsTheCppSearch) {
    const auto rows = Rows(KELVORAN_SEARCH_QUERIES);
    ASSERT_GT(rows.size(), 1u);
    for (std::size_t i = 1; i < rows.size(); ++i) {  // the first row names the columns
        const std::string& query = rows[i].at(1);
        const auto cpp = Cpp().Search(kelvoran::host::Utf16ToUtf32(Wide(query)));
        const Answer c = Ranked(query);
        ASSERT_EQ(KelvoranAnswerCount(c.get(), KELVORAN_LIST_ROWS), static_cast<std::int32_t>(cpp.matches.size()))
            << query;
        for (std::size_t r = 0; r < cpp.matches.size(); ++r) {
            const auto row = static_cast<std::int32_t>(r);
            EXPECT_EQ(Number(c.get(), KELVORAN_LIST_ROWS, row, KELVORAN_ROW_INDEX), cpp.matches[r].index) << query;
            auto spans = cpp.matches[r].spans;
            std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) {
                return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
            });
            std::vector<std::int32_t> pairs;
            for (const auto& span : spans) {
                if (span.begin == span.end) continue;
                pairs.push_back(static_cast<std::int32_t>(span.begin));
                pairs.push_back(static_cast<std::int32_t>(span.end));
            }
            EXPECT_EQ(Ints(c.get(), KELVORAN_LIST_ROWS, row, KELVORAN_ROW_SPANS), pairs) << query;
            EXPECT_EQ(Number(c.get(), KELVORAN_LIST_ROWS, row, KELVORAN_ROW_CONTAINS_ONLY),
                      cpp.matches[r].contains_only ? 1 : 0);
        }
        ASSERT_EQ(KelvoranAnswerCount(c.get(), KELVORAN_LIST_WORDS), static_cast<std::int32_t>(cpp.words.size()));
        for (std::size_t w = 0; w < cpp.words.size(); ++w) {
            const auto word = static_cast<std::int32_t>(w);
            EXPECT_EQ(Text(c.get(), KELVORAN_LIST_WORDS, word, KELVORAN_WORD_TYPED), U8(cpp.words[w].typed)) << query;
            EXPECT_EQ(Text(c.get(), KELVORAN_LIST_WORDS, word, KELVORAN_WORD_READ_AS), U8(cpp.words[w].read_as));
            EXPECT_EQ(Number(c.get(), KELVORAN_LIST_WORDS, word, KELVORAN_WORD_MATCH),
                      static_cast<std::int64_t>(cpp.words[w].match))
                << query;
        }
        EXPECT_EQ(KelvoranAnswerCount(c.get(), KELVORAN_LIST_UNKNOWN_WORDS),
                  static_cast<std::int32_t>(cpp.unknown_words.size()))
            << query;
    }
}

// Every meal of the shared table: each item's record or problem, and the total.
TEST(KelvoranSearchC, SharedMealsTotalAsTheTableSays) {
    const auto rows = Rows(KELVORAN_MEALS);
    ASSERT_GT(rows.size(), 5u);
    for (const auto& row : rows) {
        KelvoranAnswer* raw = nullptr;
        ASSERT_EQ(KelvoranMealNew(&raw), 0);
        const Answer meal(raw);
        std::stringstream items(row.at(0));
        std::stringstream expected(row.at(1));
        std::int32_t position = 0;
        for (std::string item, record; std::getline(items, item, ';') && std::getline(expected, record, ';');) {
            const auto wide = Wide(item);
            const std::int32_t problem = KelvoranMealAdd(raw, wide.data(), static_cast<std::int32_t>(wide.size()), -1);
            ASSERT_GE(problem, 0) << item;
            if (problem == KELVORAN_PROBLEM_NONE) {
                EXPECT_EQ(std::to_string(Number(raw, KELVORAN_LIST_ITEMS, position, KELVORAN_ITEM_INDEX)), record)
                    << item;
            } else {
                EXPECT_EQ(Text(raw, KELVORAN_LIST_ITEMS, position, KELVORAN_ITEM_PROBLEM_NAME), record) << item;
                EXPECT_EQ(Number(raw, KELVORAN_LIST_ITEMS, position, KELVORAN_ITEM_PROBLEM), problem) << item;
                EXPECT_FALSE(Text(raw, KELVORAN_LIST_ITEMS, position, KELVORAN_ITEM_MESSAGE).empty()) << item;
            }
            EXPECT_EQ(Number(raw, KELVORAN_LIST_ITEMS, position, KELVORAN_ITEM_POSITION), position + 1);
            ++position;
        }
        EXPECT_EQ(std::to_string(Number(raw, KELVORAN_LIST_SUMMARY, 0, KELVORAN_SUMMARY_KCAL)), row.at(2)) << row[0];
        EXPECT_EQ(std::to_string(Number(raw, KELVORAN_LIST_SUMMARY, 0, KELVORAN_SUMMARY_KJ)), row.at(3)) << row[0];
        EXPECT_EQ(Number(raw, KELVORAN_LIST_SUMMARY, 0, KELVORAN_SUMMARY_ITEM_COUNT), position);
    }
}

// A record's servings as the table gives them, each with its energy; the index's bounds.
TEST(KelvoranSearchC, ServingsOfARecordAsTheTableGivesThem) {
    KelvoranAnswer* raw = nullptr;
    const auto table = kelvoran::ServingsOf(86);  // Bananas
    ASSERT_GT(table.size(), 2u);
    ASSERT_EQ(KelvoranServings(86, &raw), static_cast<std::int32_t>(table.size()));
    const Answer answer(raw);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto at = static_cast<std::int32_t>(i);
        EXPECT_EQ(Text(raw, KELVORAN_LIST_SERVINGS, at, KELVORAN_SERVING_NAME), table[i].serving);
        EXPECT_EQ(Number(raw, KELVORAN_LIST_SERVINGS, at, KELVORAN_SERVING_AMOUNT),
                  static_cast<std::int64_t>(table[i].micro_amount));
        EXPECT_EQ(Number(raw, KELVORAN_LIST_SERVINGS, at, KELVORAN_SERVING_VOLUME), 0);
        EXPECT_EQ(Text(raw, KELVORAN_LIST_SERVINGS, at, KELVORAN_SERVING_SOURCE), table[i].source);
        if (table[i].serving == "medium") {
            EXPECT_EQ(Text(raw, KELVORAN_LIST_SERVINGS, at, KELVORAN_SERVING_AMOUNT_TEXT), "118 g");
            EXPECT_EQ(Number(raw, KELVORAN_LIST_SERVINGS, at, KELVORAN_SERVING_KCAL), 105);  // 118 g at 89 kcal
        }
    }
    KelvoranAnswer* none = nullptr;
    EXPECT_EQ(KelvoranServings(kelvoran::kFoodCount, &none), KELVORAN_ERROR_RANGE);
    EXPECT_EQ(KelvoranServings(-1, &none), KELVORAN_ERROR_RANGE);
    EXPECT_EQ(none, nullptr);
    // Compiled in here: a table passed is not read, and the count is the table's.
    const std::int32_t with = kelvoran::host::RecordsWithServings(kelvoran::kFoodCount);
    EXPECT_GT(with, kelvoran::kFoodCount * 4 / 5);
    EXPECT_EQ(KelvoranServingsLoad(nullptr, 0), with);
    EXPECT_EQ(KelvoranServingsLoad(u"not a table", -1), with);
}

// A meal started with flags: several items a line, a food whose words did not all match refused
// with its candidates, or taken and marked under KELVORAN_MEAL_BEST_MATCH.
TEST(KelvoranSearchC, MealsReadLinesAndNeverGuessUnlessAsked) {
    KelvoranAnswer* raw = nullptr;
    EXPECT_EQ(KelvoranMealStart(4, &raw), KELVORAN_ERROR_FIELD);
    ASSERT_EQ(KelvoranMealStart(KELVORAN_MEAL_LINES, &raw), 0);
    const Answer meal(raw);
    EXPECT_EQ(KelvoranMealAdd(raw, u"2 slices of white bread and a glass of whole milk", -1, -1), 0);
    ASSERT_EQ(KelvoranAnswerCount(raw, KELVORAN_LIST_ITEMS), 2);
    EXPECT_EQ(Text(raw, KELVORAN_LIST_ITEMS, 0, KELVORAN_ITEM_SERVING), "slice");
    EXPECT_EQ(Text(raw, KELVORAN_LIST_ITEMS, 0, KELVORAN_ITEM_HOW), "2 x slice of 28 g (SR24 18069 slice)");
    EXPECT_EQ(Number(raw, KELVORAN_LIST_ITEMS, 1, KELVORAN_ITEM_INDEX), 441);
    EXPECT_EQ(KelvoranMealAdd(raw, u"150g chese burger", -1, -1), KELVORAN_PROBLEM_NOT_A_FOOD);
    EXPECT_EQ(Number(raw, KELVORAN_LIST_ITEMS, 2, KELVORAN_ITEM_GUESSED), 0);
    EXPECT_EQ(Number(raw, KELVORAN_LIST_ITEMS, 2, KELVORAN_ITEM_INDEX), -1);  // no record passed off as it
    EXPECT_FALSE(Ints(raw, KELVORAN_LIST_ITEMS, 2, KELVORAN_ITEM_CANDIDATES).empty());
    EXPECT_EQ(Number(raw, KELVORAN_LIST_SUMMARY, 0, KELVORAN_SUMMARY_MISSING), 1);

    KelvoranAnswer* guessing = nullptr;
    ASSERT_EQ(KelvoranMealStart(KELVORAN_MEAL_BEST_MATCH, &guessing), 0);
    const Answer best(guessing);
    EXPECT_EQ(KelvoranMealAdd(guessing, u"150g chese burger", -1, -1), KELVORAN_PROBLEM_NONE);
    EXPECT_EQ(Number(guessing, KELVORAN_LIST_ITEMS, 0, KELVORAN_ITEM_GUESSED), 1);
    // Without KELVORAN_MEAL_LINES a line is one item.
    EXPECT_EQ(KelvoranMealAdd(guessing, u"150g apple pie, 330 ml coca cola", -1, -1), KELVORAN_PROBLEM_TWO_AMOUNTS);
}

// The shared table of amounts: each everyday item and each line, as the C++ tests read them.
TEST(KelvoranSearchC, SharedAmountsAnswerAsTheTableSays) {
    std::size_t read = 0;
    for (auto row : Rows(KELVORAN_AMOUNTS)) {
        row.resize(8);
        const std::string& kind = row[0];
        if (kind != "item" && kind != "line") continue;
        ++read;
        KelvoranAnswer* raw = nullptr;
        ASSERT_EQ(KelvoranMealStart(KELVORAN_MEAL_LINES, &raw), 0);
        const Answer meal(raw);
        const auto wide = Wide(row[1]);
        ASSERT_GE(KelvoranMealAdd(raw, wide.data(), static_cast<std::int32_t>(wide.size()), -1), 0) << row[1];
        std::stringstream expected(row[2]);
        std::int32_t at = 0;
        for (std::string record; std::getline(expected, record, ';'); ++at) {
            ASSERT_LT(at, KelvoranAnswerCount(raw, KELVORAN_LIST_ITEMS)) << row[1];
            if (Number(raw, KELVORAN_LIST_ITEMS, at, KELVORAN_ITEM_PROBLEM) == KELVORAN_PROBLEM_NONE) {
                EXPECT_EQ(std::to_string(Number(raw, KELVORAN_LIST_ITEMS, at, KELVORAN_ITEM_INDEX)), record) << row[1];
            } else {
                EXPECT_EQ(Text(raw, KELVORAN_LIST_ITEMS, at, KELVORAN_ITEM_PROBLEM_NAME), record) << row[1];
            }
        }
        EXPECT_EQ(KelvoranAnswerCount(raw, KELVORAN_LIST_ITEMS), at) << row[1];
        EXPECT_EQ(std::to_string(Number(raw, KELVORAN_LIST_SUMMARY, 0, KELVORAN_SUMMARY_KCAL)), row[4]) << row[1];
        if (kind == "item") {
            EXPECT_EQ(Text(raw, KELVORAN_LIST_ITEMS, 0, KELVORAN_ITEM_AMOUNT_TEXT), kelvoran::host::AmountText(
                {static_cast<std::uint64_t>(Number(raw, KELVORAN_LIST_ITEMS, 0, KELVORAN_ITEM_AMOUNT)),
                 Number(raw, KELVORAN_LIST_ITEMS, 0, KELVORAN_ITEM_VOLUME) == 1}));
            EXPECT_FALSE(Text(raw, KELVORAN_LIST_ITEMS, 0, KELVORAN_ITEM_HOW).empty()) << row[1];
        }
    }
    EXPECT_GE(read, 20u);
}

}  // namespace
