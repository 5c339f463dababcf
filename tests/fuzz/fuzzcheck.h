#pragma once
// What the fuzz targets share: a rule that does not hold ends the run with its text (libFuzzer
// then keeps the input that broke it).
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void check(bool holds, const char *rule, int line)
{
    if (holds)
        return;
    std::fprintf(stderr, "rule broken (line %d): %s\n", line, rule);
    std::abort();
}

} // namespace fuzz

#define FUZZ_CHECK(rule) fuzz::check(bool(rule), #rule, __LINE__)
