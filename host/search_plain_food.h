// Which word of a record's name is the food and which only qualify it, so that a search naming a
// food finds the record that is that food before those where the word qualifies another: "banana"
// finds Bananas before the banana yogurt and Banana Bread, "milk" Whole Milk before Milk Powder,
// "coke" Coca-Cola before Coke Zero.
//
// The food (the head) is the last word of the name before any "with", "of", "in" ("Chicken Breast
// with Skin" is a breast), passing over words of a variant (light, diet, zero, decaf, low, ...: "Coke
// Zero" is a coke). In a category whose records are flavours of one food (Yogurt, CreamCheese,
// IceCream, Juices, Soups, Pizza, VegetableOils) the head is that food and the whole name qualifies
// it: the yogurt "Banana" is a yogurt. In a category whose records are kinds of one food (Beer, Wine,
// Cheese, Sausage, ...) the category's word names the food too: a Lager is a beer; in any other, a
// word naming what the category holds (its last word: "Cereals") ranks the record next. The words besides
// the head qualify it, worst first: a variant, then a word that is itself a food elsewhere ("Banana
// Bread", "Chocolate Milk"), then any other ("Steam Beer"); words of the regular form (whole, plain,
// original, ...) and colours beside the head (Red Wine, White Bread) qualify nothing, a flavour's
// words qualify as other words do, and a word the search asks for counts for nothing.
//
// Grains, pasta and dry legumes are eaten cooked: where their category holds a food both as it is
// sold and cooked ("Brown Rice" and "Cooked Brown Rice", "Black Beans" and "Boiled Black Beans"),
// the dry form ranks after the cooked one where the search names the food, as its energy is that of
// the dry weight, unless the search asks for it (dry, raw, uncooked).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "host/search_index.h"
#include "host/search_index_build.h"
#include "host/search_score.h"

namespace kelvoran::host {

class PlainFoods {
  public:
    explicit PlainFoods(const SearchIndexData& data);
    // Over the process's index (SearchIndex::Shared()), made on the first call.
    static const PlainFoods& Shared();

    // Sets score's head_named, its qualifiers and dry_form from the record words the chosen hits
    // cover; asks_dry: a search word asks for a food as sold (dry, raw, uncooked).
    void ScoreFood(const SearchIndexData& data, std::int32_t record, std::span<const WordHit> chosen, bool asks_dry,
                   Score& score) const;
    // Whether a folded search word asks for a food as sold rather than cooked.
    static bool AsksForDryForm(std::u32string_view folded);

    // What a record word is to the record's food.
    // kCategoryHead: the last word of any other category, what its records are ("Cereals").
    enum class Role : std::uint8_t { kNone, kHead, kVariant, kFoodQualifier, kQualifier, kCategoryHead };
    Role RoleOf(std::uint32_t word) const { return static_cast<Role>(roles_[word]); }

  private:
    std::vector<std::uint8_t> roles_;      // by the index's words
    std::vector<std::uint8_t> dry_forms_;  // by record
};

}  // namespace kelvoran::host
