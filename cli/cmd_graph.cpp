// tavrel graph: a per-position property curve along a template, as TSV and optionally SVG.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <sstream>

#include "cli/command.h"
#include "cli/common.h"
#include "graphs/graph_descr_initializer.h"

namespace tavrel::cli {
namespace {

const char* kUsage =
    "usage: tavrel graph FILE --curve CURVE --window N [options]\n"
    "\n"
    "For every position of the template (the first record of a FASTA file, or a raw\n"
    "sequence), a property of the window of N letters that starts there:\n"
    "  stability    dG (kcal/mol) of the window's nearest-neighbour steps\n"
    "  dg           dG (kcal/mol) with the end terms (and dangling ends with --dangling)\n"
    "  tm           melting temperature (deg C)\n"
    "  gc           GC content (percent)\n"
    "  degeneracy   log10 of the number of sequences the window stands for\n"
    "Prints position (1-based) and value, then the minimum, maximum and average.\n"
    "\n"
    "  --window N       window length (the oligo length)\n"
    "  --dangling       include dangling ends (dg, tm)\n"
    "  --svg OUT.svg    also draw the curve\n"
    "  --na --mg --conc --temp --rna   conditions as for `tavrel thermo`\n";

struct CurveInfo {
  const char* name;
  const char* label;  // axis label
  double scale;       // value = entry x scale
};

CurveInfo curveInfo(const std::string& name) {
  if (name == "stability") return {"stability", "dG (kcal/mol)", -0.1};
  if (name == "dg") return {"dg", "dG (kcal/mol)", -0.1};
  if (name == "tm") return {"tm", "Tm (deg C)", 0.1};
  if (name == "gc") return {"gc", "GC (%)", 0.1};
  if (name == "degeneracy") return {"degeneracy", "log10 degeneracy", 0.001};
  throw CliError("--curve must be stability, dg, tm, gc or degeneracy, not '" + name + "'");
}

double entryValue(const CurveInfo& curve, std::int16_t entry) {
  const double raw = curve.scale == 0.001 ? static_cast<std::uint16_t>(entry) : entry;
  return raw * curve.scale;
}

// Round tick steps: 1, 2 or 5 times a power of ten, about `count` ticks over the span.
double tickStep(double span, int count) {
  if (!(span > 0)) return 1;
  const double raw = span / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (raw <= m * power) return m * power;
  return 10 * power;
}

std::string drawSvg(const CurveInfo& curve, const std::vector<std::int16_t>& entries,
                    const std::string& title) {
  const double width = 960, height = 420, left = 80, right = 20, top = 40, bottom = 60;
  const double plotW = width - left - right, plotH = height - top - bottom;
  const std::size_t n = entries.size();
  double lo = entryValue(curve, entries[0]), hi = lo;
  for (std::int16_t e : entries) {
    lo = std::min(lo, entryValue(curve, e));
    hi = std::max(hi, entryValue(curve, e));
  }
  if (hi - lo < 1e-9) {
    lo -= 1;
    hi += 1;
  }
  const double yStep = tickStep(hi - lo, 6);
  lo = std::floor(lo / yStep) * yStep;
  hi = std::ceil(hi / yStep) * yStep;
  auto x = [&](double position) { return left + (n > 1 ? (position - 1) / (n - 1) : 0.5) * plotW; };
  auto y = [&](double v) { return top + (hi - v) / (hi - lo) * plotH; };

  std::ostringstream s;
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
    << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
    << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
    << "<text x=\"" << width / 2 << "\" y=\"22\" text-anchor=\"middle\" font-size=\"14\">";
  for (char c : title) {
    if (c == '<') s << "&lt;";
    else if (c == '>') s << "&gt;";
    else if (c == '&') s << "&amp;";
    else s << c;
  }
  s << "</text>\n";
  // Axes, ticks and labels.
  s << "<g stroke=\"black\" fill=\"none\"><path d=\"M" << left << ' ' << top << " V" << top + plotH
    << " H" << left + plotW << "\"/></g>\n";
  for (double v = lo; v <= hi + yStep / 2; v += yStep) {
    s << "<line x1=\"" << left - 5 << "\" x2=\"" << left + plotW << "\" y1=\"" << y(v) << "\" y2=\"" << y(v)
      << "\" stroke=\"#ddd\"/><text x=\"" << left - 8 << "\" y=\"" << y(v) + 4
      << "\" text-anchor=\"end\">" << fixed(v, yStep < 1 ? (yStep < 0.1 ? 2 : 1) : 0) << "</text>\n";
  }
  // Position ticks: the first position, then every multiple of a round step.
  const double xStep = std::max(1.0, tickStep(static_cast<double>(n > 1 ? n - 1 : 1), 8));
  std::vector<double> ticks{1};
  for (double p = xStep; p <= static_cast<double>(n); p += xStep)
    if (p - 1 >= xStep / 2) ticks.push_back(p);
  for (double p : ticks) {
    s << "<line x1=\"" << x(p) << "\" x2=\"" << x(p) << "\" y1=\"" << top + plotH << "\" y2=\"" << top + plotH + 5
      << "\" stroke=\"black\"/><text x=\"" << x(p) << "\" y=\"" << top + plotH + 20
      << "\" text-anchor=\"middle\">" << static_cast<long>(p) << "</text>\n";
  }
  s << "<text x=\"" << left + plotW / 2 << "\" y=\"" << height - 15
    << "\" text-anchor=\"middle\">position (window start)</text>\n"
    << "<text transform=\"translate(18 " << top + plotH / 2 << ") rotate(-90)\" text-anchor=\"middle\">"
    << curve.label << "</text>\n";
  // The curve: at most about two points per pixel column (minimum and maximum of each
  // bucket), so long templates stay drawable.
  const std::size_t buckets = std::min<std::size_t>(n, 2000);
  s << "<polyline fill=\"none\" stroke=\"#1f5fa8\" stroke-width=\"1\" points=\"";
  for (std::size_t b = 0; b < buckets; ++b) {
    const std::size_t from = b * n / buckets, to = std::max(from + 1, (b + 1) * n / buckets);
    std::size_t iMin = from, iMax = from;
    for (std::size_t i = from; i < to; ++i) {
      if (entryValue(curve, entries[i]) < entryValue(curve, entries[iMin])) iMin = i;
      if (entryValue(curve, entries[i]) > entryValue(curve, entries[iMax])) iMax = i;
    }
    for (std::size_t i : {std::min(iMin, iMax), std::max(iMin, iMax)}) {
      s << fixed(x(static_cast<double>(i + 1)), 2) << ',' << fixed(y(entryValue(curve, entries[i])), 2) << ' ';
      if (iMin == iMax) break;
    }
  }
  s << "\"/>\n</svg>\n";
  return s.str();
}

int run(const std::vector<std::string>& args) {
  std::set<std::string> valued = Conditions::valuedOptions();
  valued.insert({"curve", "window", "svg"});
  std::set<std::string> flags = Conditions::flagOptions();
  flags.insert("dangling");
  const Options options(args, valued, flags);
  const Conditions conditions = Conditions::from(options);
  if (options.positional().size() != 1) throw CliError("give exactly one sequence file");
  if (!options.has("curve")) throw CliError("--curve is required");
  if (!options.has("window")) throw CliError("--window is required");
  const CurveInfo curve = curveInfo(options.get("curve", ""));
  const long window = options.integer("window", 0);
  const std::vector<Record> records = readSequences(options.positional()[0]);
  const Record& record = records.front();
  const long length = static_cast<long>(record.letters.size());
  if (window < 1) throw CliError("--window must be at least 1");
  if (window > length)
    throw CliError("--window " + std::to_string(window) + " is longer than the sequence (" +
                   std::to_string(length) + " letters)");
  if (length > 2000000000L) throw CliError("the sequence is too long");

  GraphDescrInitializer g(record.letters.data(), conditions.rna);
  std::vector<std::int16_t> entries(static_cast<std::size_t>(length - window + 1));
  g.mValues = entries.data();
  g.mSequenceLength = static_cast<std::int32_t>(length);
  g.mWindow = static_cast<std::int32_t>(window);
  g.mPositionCount = static_cast<std::int32_t>(entries.size());
  g.mTemperature = static_cast<float>(conditions.temperature);
  g.mLnConc = conditions.lnConc();
  g.mSaltTerm = conditions.saltTerm();
  g.mDangling = options.has("dangling");
  const std::string name = curve.name;
  if (name == "stability") g.stabilityGraph();
  else if (name == "dg") g.dgGraph();
  else if (name == "tm") g.tmGraph();
  else if (name == "gc") g.gcGraph();
  else g.degeneracyGraph();

  // Degeneracy results are in units of 1000 x log10; the others already in display units.
  const double summaryScale = name == "degeneracy" ? 0.001 : 1.0;
  const int decimals = name == "degeneracy" ? 3 : (name == "tm" || name == "gc" ? 1 : 1);
  if (options.has("svg")) {
    std::ostringstream title;
    title << record.name << ": " << name << ", window " << window;
    writeFileAtomically(options.get("svg", ""), drawSvg(curve, entries, title.str()));
  }
  std::ostringstream out;
  out << "# " << record.name << "\n# curve " << name << ", window " << window << ", "
      << entries.size() << " positions, " << curve.label << "\n";
  out << "# minimum\t" << fixed(g.mMinimum * summaryScale, decimals + 1) << "\n# maximum\t"
      << fixed(g.mMaximum * summaryScale, decimals + 1) << "\n# average\t"
      << fixed(g.mAverage * summaryScale, decimals + 1) << "\n";
  out << "position\tvalue\n";
  for (std::size_t p = 0; p < entries.size(); ++p)
    out << p + 1 << '\t' << fixed(entryValue(curve, entries[p]), decimals) << '\n';
  std::cout << out.str();
  return 0;
}

const CommandRegistration registration{
    "graph", {"per-position curve of a template (stability, dg, tm, gc, degeneracy)", kUsage, run}};

}  // namespace
}  // namespace tavrel::cli
