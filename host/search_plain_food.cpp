#include "host/search_plain_food.h"

#include <algorithm>
#include <bitset>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_set>

namespace kelvoran::host {

namespace {

// A variant of a food, which the regular form ranks before unless the search asks for it.
constexpr std::u32string_view kVariantWords[] = {
    U"light",      U"lite",    U"diet",  U"zero",      U"decaf",    U"decaffeinated", U"low",
    U"reduced",    U"nonfat",  U"skim",  U"skimmed",   U"free",     U"sugarfree",     U"unsweetened",
    U"non",        U"canned",  U"dried", U"dry",       U"powder",   U"powdered",      U"condensed",
    U"evaporated", U"instant", U"max",   U"sugarless", U"imitation"};
// Category words of a variant ("CannedFruit"); a category's other words qualify nothing.
constexpr std::u32string_view kVariantCategoryWords[] = {U"canned", U"dried"};
// Words of the regular form, which qualify nothing.
constexpr std::u32string_view kRegularWords[] = {U"whole",   U"plain", U"regular", U"original",
                                                 U"classic", U"fresh", U"raw",     U"cooked"};
// Colours, which name the common kinds of a food (Red Wine, White Bread, Black Tea) rather than
// another food: beside the head they qualify nothing either.
constexpr std::u32string_view kColourWords[] = {U"red",    U"white", U"black", U"green", U"dark",
                                                U"yellow", U"brown", U"pink",  U"rose"};

// Categories (their words, as indexed) whose records are flavours of one food, and those whose records
// are kinds of one food.
constexpr std::u32string_view kFlavourCategories[] = {U"yogurt",         U"cream cheese", U"ice cream", U"fruit juices",
                                                      U"vegetable oils", U"soups",        U"pizza"};
constexpr std::u32string_view kKindCategories[] = {
    U"beer", U"wine", U"cheese", U"sliced cheese", U"sausage", U"soda & soft drinks", U"fruits", U"vegetables"};
// Categories of foods sold dry and eaten cooked, the words that name the cooked form, and the search
// words that ask for the dry one.
constexpr std::u32string_view kCookedCategories[] = {U"cereal products", U"pasta & noodles", U"legumes"};
constexpr std::u32string_view kCookedWords[] = {U"cooked", U"boiled"};
constexpr std::u32string_view kDryWords[] = {U"dry", U"dried", U"raw", U"uncooked"};

template <std::size_t N>
bool Among(const std::u32string_view (&list)[N], std::u32string_view word) {
    return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

}  // namespace

bool PlainFoods::AsksForDryForm(std::u32string_view folded) { return Among(kDryWords, folded); }

PlainFoods::PlainFoods(const SearchIndexData& data) : roles_(data.words.size(), 0), dry_forms_(data.records.size(), 0) {
    // The term of each record word standing alone.
    std::vector<std::uint32_t> term_of(data.words.size(), 0);
    for (std::uint32_t t = 0; t < data.terms.size(); ++t) {
        const IndexTerm& term = data.terms[t];
        for (std::uint32_t o = 0; o < term.occurrence_count; ++o) {
            const IndexOccurrence& occurrence = data.occurrences[term.first_occurrence + o];
            if (occurrence.width == 1) term_of[data.records[occurrence.record].first_word + occurrence.word] = t;
        }
    }
    const auto text = [&](std::uint32_t w) {
        const IndexTerm& term = data.terms[term_of[w]];
        return data.pool.substr(term.text, term.text_size);
    };
    const auto singular = [&](std::uint32_t w) {
        const IndexTerm& term = data.terms[term_of[w]];
        return data.pool.substr(term.singular, term.singular_size);
    };
    const auto category_of = [&](const IndexRecord& record) {
        std::u32string words;
        for (std::uint32_t w = record.first_word; w < record.first_word + record.first_name_word; ++w) {
            if (!words.empty()) words += U' ';
            words += text(w);
        }
        return words;
    };
    // The name words that may be its food end at a stop word ("Cocoa with Milk"); those after it
    // qualify the food as words that are not foods do.
    const auto head_end = [&](const IndexRecord& record) {
        std::uint32_t end = record.first_word + record.first_name_word;
        while (end < record.first_word + record.word_count && !(data.words[end].optional && text(end) != U"&")) ++end;
        return end;
    };
    // The food of a name: the last of those words that is not a variant.
    const auto head_of = [&](const IndexRecord& record) {
        const std::uint32_t begin = record.first_word + record.first_name_word;
        const std::uint32_t end = head_end(record);
        std::uint32_t head = end;
        for (std::uint32_t w = end; w-- > begin;) {
            if (data.words[w].optional) continue;
            if (head == end) head = w;  // the last word, if every one is a variant
            if (!Among(kVariantWords, text(w))) return w;
        }
        return head;
    };
    // Whether a name word is the food its category names ("Greek Yogurt" in Yogurt).
    const auto in_category = [&](const IndexRecord& record, std::uint32_t w) {
        return record.first_name_word > 0 && singular(record.first_word + record.first_name_word - 1) == singular(w);
    };
    // Every food a name is: the heads of names outside the flavour categories.
    std::unordered_set<std::u32string> foods;
    for (const IndexRecord& record : data.records) {
        if (Among(kFlavourCategories, category_of(record))) continue;
        const std::uint32_t head = head_of(record);
        if (head < record.first_word + record.word_count) foods.emplace(singular(head));
    }
    for (const IndexRecord& record : data.records) {
        const std::u32string category = category_of(record);
        const bool flavour = Among(kFlavourCategories, category);
        const bool kind = Among(kKindCategories, category);
        const std::uint32_t head = flavour ? record.first_word + record.word_count : head_of(record);
        for (std::uint32_t w = record.first_word; w < record.first_word + record.word_count; ++w) {
            Role role = Role::kNone;
            const bool in_name = w >= record.first_word + record.first_name_word;
            if (data.words[w].optional || Among(kRegularWords, text(w)) ||
                (Among(kCookedCategories, category) && Among(kCookedWords, text(w)))) {
                role = Role::kNone;
            } else if (!in_name) {
                // The category's food is its last word ("Cream Cheese" is a cheese).
                const bool last = w + 1 == record.first_word + record.first_name_word;
                if (flavour || kind) {
                    role = last ? Role::kHead : Role::kNone;
                } else if (Among(kVariantCategoryWords, text(w))) {
                    role = Role::kVariant;
                } else if (last) {
                    role = Role::kCategoryHead;
                }
            } else if (w == head || ((flavour || kind) && in_category(record, w))) {
                role = Role::kHead;
            } else if (Among(kColourWords, text(w))) {
                role = Role::kNone;
            } else if (Among(kVariantWords, text(w))) {
                role = Role::kVariant;
            } else if (!flavour && w < head_end(record) && foods.count(std::u32string(singular(w))) != 0) {
                role = Role::kFoodQualifier;
            } else {
                role = Role::kQualifier;
            }
            roles_[w] = static_cast<std::uint8_t>(role);
        }
    }
    // The dry form of each cooked record: the record of its category named by its other words.
    const auto name_of = [&](const IndexRecord& record, std::uint32_t skip) {
        std::u32string words;
        for (std::uint32_t w = record.first_word + record.first_name_word + skip;
             w < record.first_word + record.word_count; ++w) {
            if (!words.empty()) words += U' ';
            words += text(w);
        }
        return words;
    };
    std::unordered_set<std::u32string> cooked;  // category, then the name without its cooked word
    for (const IndexRecord& record : data.records) {
        const std::u32string category = category_of(record);
        if (!Among(kCookedCategories, category) || record.word_count <= record.first_name_word + 1) continue;
        if (Among(kCookedWords, text(record.first_word + record.first_name_word))) {
            cooked.insert(category + U'|' + name_of(record, 1));
        }
    }
    for (std::size_t r = 0; r < data.records.size(); ++r) {
        const IndexRecord& record = data.records[r];
        const std::u32string category = category_of(record);
        if (Among(kCookedCategories, category) && cooked.count(category + U'|' + name_of(record, 0)) != 0)
            dry_forms_[r] = 1;
    }
}

const PlainFoods& PlainFoods::Shared() {
    static const PlainFoods foods(SearchIndex::Shared().data());
    return foods;
}

void PlainFoods::ScoreFood(const SearchIndexData& data, std::int32_t record, std::span<const WordHit> chosen,
                           bool asks_dry, Score& score) const {
    const IndexRecord& words_of = data.records[static_cast<std::size_t>(record)];
    // A word begun by a search word is asked for, but not named: "apple" does not name Applesauce.
    std::bitset<256> covered, named;
    for (const WordHit& hit : chosen) {
        if (!hit.found) continue;
        for (std::uint32_t w = hit.word; w < hit.word + hit.width; ++w) {
            covered.set(w - words_of.first_word);
            if (hit.match.kind != MatchKind::kPrefix) named.set(w - words_of.first_word);
        }
    }
    for (std::uint32_t w = words_of.first_word; w < words_of.first_word + words_of.word_count; ++w) {
        const bool asked = covered.test(w - words_of.first_word);
        switch (RoleOf(w)) {
            case Role::kHead:
                if (named.test(w - words_of.first_word)) score.head_named = 1;
                break;
            case Role::kCategoryHead:
                if (named.test(w - words_of.first_word)) score.category_named = 1;
                break;
            case Role::kVariant:
                score.variants += asked ? 0 : 1;
                break;
            case Role::kFoodQualifier:
                score.food_qualifiers += asked ? 0 : 1;
                break;
            case Role::kQualifier:
                score.qualifiers += asked ? 0 : 1;
                break;
            case Role::kNone:
                break;
        }
    }
    // Only where the search names the food: "spag" may still be typing the dry pasta's name.
    score.dry_form = score.head_named != 0 && !asks_dry ? dry_forms_[static_cast<std::size_t>(record)] : 0;
}

}  // namespace kelvoran::host
