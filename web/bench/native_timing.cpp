// The native library's side of web/bench/bench.mjs: times FoodPickerText of an absent text from 0.
//     kelvoran_web_native_timing TEXT CALLS   prints the microseconds per call
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "host/utf.h"
#include "lookup/food_picker.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: kelvoran_web_native_timing TEXT CALLS\n";
        return 2;
    }
    const auto text = kelvoran::host::Utf8ToUtf16(argv[1]);
    const long calls = std::atol(argv[2]);
    if (!text || calls <= 0) {
        std::cerr << "kelvoran_web_native_timing: TEXT must be UTF-8 and CALLS above 0\n";
        return 2;
    }
    volatile KelvoranWideChar sink = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) sink = FoodPickerText(text->c_str(), 0)[0];
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - begin;
    std::cout << spent.count() / static_cast<double>(calls) << '\n';
    return sink == 0 ? 1 : 0;
}
