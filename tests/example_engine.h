// A search engine over the start of the example template (the Yersinia plasmid shipped in
// examples/), set up with the tool's default settings as changed by the test.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "search/search_expert.h"
#include "search/search_settings.h"
#include "template/fasta_reader.h"

namespace tavrel::test_support {

inline const std::string& exampleTemplate() {
  static const std::string t = [] {
    std::ifstream in(std::string(TAVREL_EXAMPLES_DIR) + "/NC_005816.fa");
    std::stringstream text;
    text << in.rdbuf();
    return FastaReader::parseSequences(text.str()).at(0);
  }();
  return t;
}

struct ExampleEngine {
  std::string letters;
  SearchSettings settings = defaultSearchSettings();
  SearchExpert engine;
  explicit ExampleEngine(std::int32_t length = 1500, Method method = Method::CompatiblePairs) {
    letters = exampleTemplate().substr(0, static_cast<std::size_t>(length));
    settings.method = method;
  }
  // Attaches the letters and sets the engine up with `settings` (change them first).
  void setUp() {
    const auto n = static_cast<std::int32_t>(letters.size());
    engine.attachTemplate(letters.data(), n, false);
    SearchSetup setup = makeSearchSetup(settings, n);
    addTemplateGraphs(setup, letters.data(), n, false);
    engine.setup(setup, true);
    engine.setAdjustableParams(true, settings.strand);
    engine.setAdjustableParams(false, settings.strand);
    engine.setMplxParams(settings.mplx, settings.maxProdLen);
  }
};

}  // namespace tavrel::test_support
