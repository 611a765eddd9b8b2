// The main examples of the three lookups: every build, on every platform, gives
// exactly these answers. Texts are UTF-8; for FoodPicker the start is the index.
#pragma once

#include <cstdint>

namespace kelvoran::testing {

// Each row of the table pairs a lookup and its arguments with the exact text it must answer, so
// one loop can run them all by choosing the call from the enum. The rows cover the first and last
// record, one step beyond each, mixed case and non-ASCII names. The enumerators count up from 0,
// and the small-stack test indexes a three-element array with them, so a fourth one needs a larger
// array there.
enum class Lookup { kFoodPicker, kFoodPickerText, kFoodPickerFilter };

struct MainExample {
    Lookup lookup;
    const char* text;  // unused by FoodPicker
    // The first index a text lookup may answer: "apple" from 0 gives record 0, from 1 it gives
    // record 6.
    std::int32_t start;
    const char* answer;
};

// A filter term counts only once a ';' closes it: "apple;juice" from 0 gives Applesauce, which
// holds no juice. An empty filter has no terms, so the record at the start itself answers.
inline constexpr MainExample kMainExamples[] = {
    {Lookup::kFoodPicker, "", 0, "CannedFruit,Applesauce,100g,62 cal,260 kJ"},
    {Lookup::kFoodPicker, "", 1, "CannedFruit,Canned Apricots,100g,48 cal,202 kJ"},
    {Lookup::kFoodPicker, "", 2224, "Spreads,Wild Honey,100g,286 cal,1201 kJ"},
    {Lookup::kFoodPicker, "", 154, "PotatoProducts,R\u00F6sti,100g,138 cal,580 kJ"},
    {Lookup::kFoodPicker, "", 680, "Pork,Pig\u2019s Tail,100g,396 cal,1663 kJ"},
    {Lookup::kFoodPicker, "", -1, "Out of range"},
    {Lookup::kFoodPicker, "", 2225, "Out of range"},

    {Lookup::kFoodPickerText, "apple", 0, "0-CannedFruit,Applesauce,100g,62 cal,260 kJ"},
    {Lookup::kFoodPickerText, "apple", 1, "6-CannedFruit,Canned Crushed Pineapple,100g,53 cal,223 kJ"},
    {Lookup::kFoodPickerText, "aPpLe", 1, "6-CannedFruit,Canned Crushed Pineapple,100g,53 cal,223 kJ"},
    {Lookup::kFoodPickerText, "Fruit,Canned", 0, "1-CannedFruit,Canned Apricots,100g,48 cal,202 kJ"},
    {Lookup::kFoodPickerText, "100ml", 1043, "1043-(Fruit)Juices,Apple Juice,100ml,46 cal,193 kJ"},
    {Lookup::kFoodPickerText, "cal", 2224, "2224-Spreads,Wild Honey,100g,286 cal,1201 kJ"},
    {Lookup::kFoodPickerText, "apple", 2224, "NOT FOUND!"},
    {Lookup::kFoodPickerText, "apple", 2225, "NOT FOUND!"},
    {Lookup::kFoodPickerText, "Pig\u2019s", 680, "680-Pork,Pig\u2019s Tail,100g,396 cal,1663 kJ"},
    {Lookup::kFoodPickerText, "R\u00D6STI", 154, "154-PotatoProducts,R\u00F6sti,100g,138 cal,580 kJ"},

    {Lookup::kFoodPickerFilter, "apple;juice;", 1043, "1043-(Fruit)Juices,Apple Juice,100ml,46 cal,193 kJ"},
    {Lookup::kFoodPickerFilter, "JUICE;Apple;", 1043, "1043-(Fruit)Juices,Apple Juice,100ml,46 cal,193 kJ"},
    {Lookup::kFoodPickerFilter, "canned;pine;", 0, "6-CannedFruit,Canned Crushed Pineapple,100g,53 cal,223 kJ"},
    {Lookup::kFoodPickerFilter, "apple;juice", 0, "0-CannedFruit,Applesauce,100g,62 cal,260 kJ"},
    {Lookup::kFoodPickerFilter, "", 7, "7-CannedFruit,Canned Figs,100g,107 cal,449 kJ"},
    {Lookup::kFoodPickerFilter, "apple;juice;", 2224, "NOT FOUND!"},
    {Lookup::kFoodPickerFilter, "apple;", 2225, "NOT FOUND!"},
};

}  // namespace kelvoran::testing
