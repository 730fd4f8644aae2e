# Sourced by the fuzz scripts: the library sources both targets link and the flags both are
# built with (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer and the standard
# library's checks, which catch an index past a string's or vector's size within its room).
shopt -s nullglob
fuzz_sources=(src/util/*.cpp src/chem/*.cpp src/graphs/*.cpp src/priming/*.cpp src/search/*.cpp src/pairs/*.cpp
  src/template/*.cpp src/restriction/*.cpp)
fuzz_flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -D_GLIBCXX_ASSERTIONS -Isrc)
