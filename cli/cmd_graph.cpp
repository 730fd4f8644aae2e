// tavrel graph: a per-position property curve along a template, as TSV and optionally SVG.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>

#include "cli/command.h"
#include "cli/common.h"
#include "chem/nearest_neighbour.h"
#include "chem/nucleotides.h"

namespace tavrel::cli {
namespace {

// The longest template graph reads: the values are computed and written as a stream, so
// this bounds only the sequence held in memory (one byte per letter).
constexpr long kMaxGraphLength = 2000000000L;

const char* kUsage =
    "usage: tavrel graph FILE --curve CURVE --window N [options]\n"
    "\n"
    "For every position of the template (the first record of a FASTA, GenBank or EMBL file,\n"
    "gzip-compressed or not, or a raw sequence; '-' reads standard input), a property of\n"
    "the window of N letters that starts there:\n"
    "  stability    dG (kcal/mol) of the window's nearest-neighbour steps (1 M value)\n"
    "  dg           dG (kcal/mol) with the end terms (and dangling ends with --dangling;\n"
    "               1 M value)\n"
    "  tm           melting temperature (deg C; depends on the salt and --conc)\n"
    "  gc           GC content (percent)\n"
    "  degeneracy   log10 of the number of sequences the window stands for\n"
    "Prints a header with the minimum, maximum and average of the printed values, then\n"
    "position (1-based) and value, one row per position, as they are computed: the\n"
    "memory does not grow with the output.\n"
    "\n"
    "  --window N       window length (the oligo length)\n"
    "  --dangling       include dangling ends (dg, tm)\n"
    "  --svg OUT.svg    also draw the curve\n"
    "Conditions:\n";

// Ties a curve's name to its unit. The walker works in tenths or thousandths, and scale turns them
// into the printed unit: for dG, 123 x -0.1 = -12.3. The number of decimals matches the scale, so
// printing drops no digit.
struct CurveInfo {
  const char* name;
  const char* label;  // axis label
  double scale;       // printed value = rounded curve value x scale
  int decimals;
};

// The returned pointers refer to string literals, not to the argument, so the result may be kept
// after name is gone. An unknown name ends the command with an error.
CurveInfo curveInfo(const std::string& name) {
  if (name == "stability") return {"stability", "dG (kcal/mol)", -0.1, 1};
  if (name == "dg") return {"dg", "dG (kcal/mol)", -0.1, 1};
  if (name == "tm") return {"tm", "Tm (deg C)", 0.1, 1};
  if (name == "gc") return {"gc", "GC (%)", 0.1, 1};
  if (name == "degeneracy") return {"degeneracy", "log10 degeneracy", 0.001, 3};
  throw CliError("--curve must be stability, dg, tm, gc or degeneracy, not " + excerpt(name));
}

// The curve's value at each window start, computed one position after the other with the
// same sliding float sums as the library's curves (so the values agree with them), but
// kept whole: no 16-bit entries, so long windows and extreme values print as they are.
// Each value is the one the library would store before narrowing it, rounded half away
// from zero, times the curve's scale.
class CurveWalker {
 public:
  // Keeps a pointer to the letters without copying them, so seq must outlive the walker. Length
  // and window are narrowed to int; run() has already limited both to 2,000,000,000, which fits.
  CurveWalker(const CurveInfo& curve, const std::string& seq, long window, const Conditions& conditions, bool dangling)
      : mCurve(curve), mSeq(seq.data()), mN(static_cast<int>(seq.size())), mW(static_cast<int>(window)),
        mT(static_cast<float>(conditions.temperature)), mRna(conditions.rna), mDangling(dangling),
        mLnConc(conditions.lnConc()), mSaltTerm(conditions.saltTerm()), mKind(curve.name) {}

  // A sequence of 1000 letters and a window of 20 give 981 starts. The window must not be longer
  // than the sequence, which run() checks.
  long count() const { return static_cast<long>(mN) - mW + 1; }

  // Calls f(position, value) for every window start from 0, in order.
  template <typename F>
  void walk(F&& f) const {
    const char* seq = mSeq;
    const int w = mW;
    const long n = count();
    // Only the emitted copy is rounded; the running sum keeps its fraction, so rounding errors are
    // not carried on to later windows.
    auto emit = [&](long p, float v) { f(p, static_cast<double>(roundHalfAway(v)) * mCurve.scale); };
    if (mKind == "stability") {
      float v = 0.0f;
      // A window of w letters has w - 1 neighbour steps; for w = 1 the sum stays 0.
      for (int i = 0; i < w - 1; ++i) v += pairDG(seq[i], seq[i + 1], mT, mRna);
      for (long p = 0; p < n; ++p) {
        emit(p, v);
        // Drops the step that leaves and adds the one that enters: with w = 4, going from start 0
        // to 1 removes step 0-1 and adds step 3-4. The test p + 1 < n also ensures that letter p +
        // w exists.
        if (p + 1 < n && w > 1) v = v - pairDG(seq[p], seq[p + 1], mT, mRna) + pairDG(seq[p + w - 1], seq[p + w], mT, mRna);
      }
    } else if (mKind == "dg") {
      // Gets the whole sequence and its length, not just the window, because the letters that
      // dangle lie outside it.
      auto danglingAt = [&](long p) { return danglingDG(seq, mN, static_cast<int>(p), w, mT, true, mRna); };
      float v = 0.0f;
      for (int i = 0; i < w - 1; ++i) v += pairDG(seq[i], seq[i + 1], mT, mRna);
      // The end terms belong to one window only, so e and d are remembered in order to be taken
      // off again before the next slide.
      float e = endDG(seq, 0, w, mT, mRna);
      float d = mDangling ? danglingAt(0) : 0.0f;
      v += e;
      if (mDangling) v += d;
      for (long p = 0; p < n; ++p) {
        emit(p, v);
        if (p + 1 < n) {
          // Old end terms off, steps slid, new end terms on. Float addition depends on order, so
          // rearranging these lines could change the last printed digit and break the agreement
          // with the library's curves.
          v -= e;
          if (mDangling) v -= d;
          if (w > 1) v = v - pairDG(seq[p], seq[p + 1], mT, mRna) + pairDG(seq[p + w - 1], seq[p + w], mT, mRna);
          e = endDG(seq, static_cast<int>(p + 1), w, mT, mRna);
          v += e;
          if (mDangling) {
            d = danglingAt(p + 1);
            v += d;
          }
        }
      }
    } else if (mKind == "tm") {
      // Gives tenths of a degree Celsius from h and s in tenths: 10000 x h / s is in tenths of a
      // kelvin, and 2731.5 is 273.15 K in the same unit. With h 1500, a denominator of 4300 and a
      // salt term of 0, 3488.4 - 2731.5 = 756.9, which prints as 75.7.
      auto value = [&](float h, float s) {
        const float denominator = s - mLnConc;
        return static_cast<float>(static_cast<double>(h) * 10000 / denominator + mSaltTerm - 2731.5);
      };
      // The RNA starting value of 108 is never subtracted in the slide below, so it remains part
      // of s for every window.
      float h = 0.0f, s = mRna ? 108.0f : 0.0f;
      for (int i = 0; i < w - 1; ++i) {
        const Thermo st = nnPairParams(seq[i], seq[i + 1], mRna);
        h += st.h;
        s += st.s;
      }
      Thermo e = endCorrections(seq, 0, w, mRna);
      // Without --dangling this is an empty Thermo, and the later updates of d are skipped too.
      Thermo d = mDangling ? danglingSums(seq, mN, 0, w, true, mRna) : Thermo{};
      h += e.h;
      s += e.s;
      if (mDangling) {
        h += d.h;
        s += d.s;
      }
      for (long p = 0; p < n; ++p) {
        emit(p, value(h, s));
        if (p + 1 < n) {
          // Follows the same pattern as the dg branch, with h and s carried side by side because
          // Tm needs their ratio and cannot be slid itself.
          h -= e.h;
          s -= e.s;
          if (mDangling) {
            h -= d.h;
            s -= d.s;
          }
          if (w > 1) {
            const Thermo out = nnPairParams(seq[p], seq[p + 1], mRna);
            const Thermo in = nnPairParams(seq[p + w - 1], seq[p + w], mRna);
            h = h - out.h + in.h;
            s = s - out.s + in.s;
          }
          e = endCorrections(seq, static_cast<int>(p + 1), w, mRna);
          h += e.h;
          s += e.s;
          if (mDangling) {
            d = danglingSums(seq, mN, static_cast<int>(p + 1), w, true, mRna);
            h += d.h;
            s += d.s;
          }
        }
      }
    } else if (mKind == "gc") {
      // Counts capital G and C only; a degenerate code such as S adds nothing, even though it
      // stands for G or C.
      auto isGC = [](char c) { return c == 'G' || c == 'C'; };
      long c = 0;
      for (int i = 0; i < w; ++i) c += isGC(seq[i]);
      for (long p = 0; p < n; ++p) {
        // Works in thousandths: 9 of 20 letters give 450, printed as 45.0. The count is an
        // integer, so it does not drift over a long template.
        emit(p, static_cast<float>(c * 1000) / static_cast<float>(w));
        if (p + 1 < n) c += isGC(seq[p + w]) - isGC(seq[p]);
      }
    } else {
      // log10 of the product of the letters' multiplicities: the sliding product as the
      // library forms it while it is finite, else from the counts of factors 2 and 3.
      double q = 1.0;
      long twos = 0, threes = 0;
      // Keeps the product as exponents of 2 and 3, with a multiplicity of 4 counted as two twos.
      // The sign adds a letter that enters the window or removes one that leaves.
      auto count = [&](char ch, int sign) {
        switch (multiplicityOf(ch)) {
          case 2: twos += sign; break;
          case 3: threes += sign; break;
          case 4: twos += 2 * sign; break;
          default: break;
        }
      };
      for (int i = 0; i < w; ++i) {
        q *= multiplicityOf(seq[i]);
        count(seq[i], 1);
      }
      // A double overflows at 2^1024, so a window of 512 N's (4^512) is already too much for the
      // product.
      bool finite = std::isfinite(q);
      for (long p = 0; p < n; ++p) {
        // Both forms give the same quantity. A window NNR has the product 4 x 4 x 2 = 32, or five
        // twos, and either way 1505 and a printed 1.505.
        const float v = finite ? static_cast<float>(1000 * std::log10(q))
                               : static_cast<float>(1000 * (twos * std::log10(2.0) + threes * std::log10(3.0)));
        emit(p, v);
        if (p + 1 < n) {
          // Dividing before multiplying avoids passing through a needlessly large intermediate
          // product.
          q = q / multiplicityOf(seq[p]) * multiplicityOf(seq[p + w]);
          count(seq[p], -1);
          count(seq[p + w], 1);
          // Once the product is infinite or zero, no division can restore it, so the walk stays
          // with the counts for all later windows, even those of low degeneracy.
          if (!std::isfinite(q) || q == 0) finite = false;
        }
      }
    }
  }

 private:
  CurveInfo mCurve;
  // Not owned; points into the record's letters.
  const char* mSeq;
  int mN, mW;
  float mT;
  bool mRna, mDangling;
  float mLnConc, mSaltTerm;
  std::string mKind;
};

// Round tick steps: 1, 2 or 5 times a power of ten, about `count` ticks over the span.
double tickStep(double span, int count) {
  // Written as a negated test so that NaN is caught along with zero and negative spans.
  if (!(span > 0)) return 1;
  // A span of 90 with count 6 gives raw 15 and power 10; 10 is too small, so the step is 20. The
  // step is not below raw, so the span holds no more than count steps.
  const double raw = span / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (raw <= m * power) return m * power;
  // Reached only if rounding in log10 or pow leaves raw slightly above ten times the power.
  return 10 * power;
}

// The drawn curve: at most 2000 buckets of positions, each drawn by its lowest and highest
// value in position order, so that long templates stay drawable.
struct Bucket {
  // An index of -1 marks a bucket that has received no value yet.
  long iMin = -1, iMax = -1;
  double vMin = 0, vMax = 0;
};

// What the first pass over the curve gathers: extremes, mean and the drawing's buckets.
struct Summary {
  double minimum = 0, maximum = 0, sum = 0;
  long count = 0;
  std::vector<Bucket> buckets;
};

// First of the two passes over the curve. Buckets are gathered only for a drawing; without one the
// memory needed here is constant.
Summary summarize(const CurveWalker& walker, bool withBuckets) {
  Summary s;
  const long n = walker.count();
  const long bucketCount = withBuckets ? std::min<long>(n, 2000) : 0;
  s.buckets.resize(static_cast<std::size_t>(bucketCount));
  // Bucket b ends before position (b + 1) * n / bucketCount. With 5000 positions and 2000 buckets
  // the first ends at 2 and the second at 5, so they take positions 0-1 and 2-4. Up to 2000
  // positions, each bucket holds exactly one.
  long b = 0, bucketEnd = bucketCount > 0 ? n / bucketCount : 0;
  walker.walk([&](long p, double v) {
    // The first value sets both extremes, so the zeros they start with cannot pass for a minimum
    // or maximum.
    if (s.count == 0 || v < s.minimum) s.minimum = v;
    if (s.count == 0 || v > s.maximum) s.maximum = v;
    s.sum += v;
    ++s.count;
    if (bucketCount == 0) return;
    while (p >= bucketEnd && b + 1 < bucketCount) {
      ++b;
      bucketEnd = (b + 1) * n / bucketCount;
    }
    Bucket& k = s.buckets[static_cast<std::size_t>(b)];
    // Strict comparisons keep the earliest position when values are equal.
    if (k.iMin < 0 || v < k.vMin) k.iMin = p, k.vMin = v;
    if (k.iMax < 0 || v > k.vMax) k.iMax = p, k.vMax = v;
  });
  return s;
}

// Lays the summary out on a fixed 960 x 420 canvas; it sees only the buckets, so the size of the
// drawing is bounded however long the template is.
std::string drawSvg(const CurveInfo& curve, const Summary& summary, long n, const std::string& title) {
  const double width = 960, height = 420, left = 80, right = 20, top = 40, bottom = 60;
  const double plotW = width - left - right, plotH = height - top - bottom;
  double lo = summary.minimum, hi = summary.maximum;
  // A flat curve would make the y scale divide by zero. It is widened by 1 on each side, so a
  // constant 50 is drawn in a range of 49 to 51.
  if (hi - lo < 1e-9 * std::max(1.0, std::fabs(hi))) {
    lo -= 1;
    hi += 1;
  }
  const double yStep = tickStep(hi - lo, 6);
  // Moves both limits outwards to multiples of the step: 41.3 to 68.9 with step 5 becomes 40 to
  // 70, and the frame begins and ends on a grid line.
  lo = std::floor(lo / yStep) * yStep;
  hi = std::ceil(hi / yStep) * yStep;
  // Takes 1-based positions: 1 maps to 80 and n to 940. A single position is put in the middle, at
  // 510, as n - 1 would be a zero divisor.
  auto x = [&](double position) { return left + (n > 1 ? (position - 1) / static_cast<double>(n - 1) : 0.5) * plotW; };
  // SVG y grows downwards, so hi maps to the top edge at 40 and lo to 360.
  auto y = [&](double v) { return top + (hi - v) / (hi - lo) * plotH; };

  std::ostringstream s;
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
    << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
    << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
    << "<text x=\"" << width / 2 << "\" y=\"22\" text-anchor=\"middle\" font-size=\"14\">";
  // The title contains the record's name, which is free text: markup characters are escaped and
  // control characters dropped. The unsigned cast keeps UTF-8 bytes, which may be negative as
  // plain char.
  for (char c : title) {
    if (c == '<') s << "&lt;";
    else if (c == '>') s << "&gt;";
    else if (c == '&') s << "&amp;";
    else if (static_cast<unsigned char>(c) >= 0x20) s << c;
  }
  s << "</text>\n";
  // Axes, ticks and labels.
  s << "<g stroke=\"black\" fill=\"none\"><path d=\"M" << left << ' ' << top << " V" << top + plotH
    << " H" << left + plotW << "\"/></g>\n";
  // The half step of slack keeps the top grid line when repeated addition of yStep ends slightly
  // above hi.
  for (double v = lo; v <= hi + yStep / 2; v += yStep) {
    s << "<line x1=\"" << left - 5 << "\" x2=\"" << left + plotW << "\" y1=\"" << y(v) << "\" y2=\"" << y(v)
      << "\" stroke=\"#ddd\"/><text x=\"" << left - 8 << "\" y=\"" << y(v) + 4
      << "\" text-anchor=\"end\">" << fixed(v, yStep < 1 ? (yStep < 0.1 ? 2 : 1) : 0) << "</text>\n";
  }
  // Position ticks: the first position, then every multiple of a round step.
  const double xStep = std::max(1.0, tickStep(static_cast<double>(n > 1 ? n - 1 : 1), 8));
  std::vector<double> ticks{1};
  // With a step of 1 the first multiple is position 1 itself, which is already in the list, and
  // the test skips it. For 981 positions the step is 200 and the ticks are 1, 200, 400, 600 and
  // 800.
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
  s << "<polyline fill=\"none\" stroke=\"#1f5fa8\" stroke-width=\"1\" points=\"";
  for (const Bucket& k : summary.buckets) {
    if (k.iMin < 0) continue;
    // The lower and higher value are joined in the order in which they occur, so the line does not
    // run backwards. A bucket whose extremes share one position yields one point.
    const bool minFirst = k.iMin <= k.iMax;
    const long i1 = minFirst ? k.iMin : k.iMax, i2 = minFirst ? k.iMax : k.iMin;
    const double v1 = minFirst ? k.vMin : k.vMax, v2 = minFirst ? k.vMax : k.vMin;
    s << fixed(x(static_cast<double>(i1 + 1)), 2) << ',' << fixed(y(v1), 2) << ' ';
    if (i1 != i2) s << fixed(x(static_cast<double>(i2 + 1)), 2) << ',' << fixed(y(v2), 2) << ' ';
  }
  s << "\"/>\n</svg>\n";
  return s.str();
}

// The curve is walked twice: once for the header, whose extremes and average must come before the
// rows, and once to print. Recomputing is the price for not storing the values.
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
  const long window = options.integer("window", 0, 1, kMaxGraphLength);
  const std::string& path = options.positional()[0];
  const std::vector<Record> records = readSequences(path);
  const Record& record = firstRecord(records, path);
  const long length = static_cast<long>(record.letters.size());
  if (length > kMaxGraphLength)
    throw CliError("the sequence has " + std::to_string(length) + " letters; graph takes up to " +
                   std::to_string(kMaxGraphLength));
  // Guarantees at least one window, so the average below never divides by zero.
  if (window > length)
    throw CliError("--window " + std::to_string(window) + " is longer than the sequence (" +
                   std::to_string(length) + " letters)");

  // The output file is created before anything is printed, so that a path that cannot be
  // written fails the run before it starts.
  std::unique_ptr<AtomicFile> svg;
  if (options.has("svg")) svg = std::make_unique<AtomicFile>(options.get("svg", ""));
  const CurveWalker walker(curve, record.letters, window, conditions, options.has("dangling"));
  const Summary summary = summarize(walker, options.has("svg"));
  const long n = walker.count();
  const int decimals = curve.decimals;

  // The rows are written as they are computed, through a buffer of fixed size: the memory
  // does not grow with the output.
  std::string buffer;
  buffer.reserve(1 << 16);
  // Testing the stream after each write ends the run at the first failure, for example a full
  // disk, and not after the whole walk.
  auto flush = [&] {
    std::cout.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    buffer.clear();
    if (!std::cout) throw CliError("cannot write the output");
  };
  std::ostringstream head;
  head << "# " << record.name << "\n# curve " << curve.name << ", window " << window << ", " << n << " positions, "
       << curve.label << "\n";
  // The average gets one decimal more than the values, since a mean falls between their steps.
  head << "# minimum\t" << fixed(summary.minimum, decimals) << "\n# maximum\t" << fixed(summary.maximum, decimals)
       << "\n# average\t" << fixed(summary.sum / static_cast<double>(summary.count), decimals + 1) << "\n";
  head << "position\tvalue\n";
  buffer += head.str();
  char row[96];
  walker.walk([&](long p, double v) {
    const int k = std::snprintf(row, sizeof row, "%ld\t", p + 1);
    buffer.append(row, static_cast<std::size_t>(k));
    buffer += fixed(v, decimals);
    buffer += '\n';
    // The margin of 128 bytes leaves room for one more row, so the buffer stays within its
    // reserved size while rows are added.
    if (buffer.size() >= (1 << 16) - 128) flush();
  });
  // Writes the last, partly filled buffer, which on a short template is the whole output.
  flush();
  if (options.has("svg")) {
    std::ostringstream title;
    title << record.name << ": " << curve.name << ", window " << window;
    // Committed only after all rows went out without error; a failure before this line skips the
    // commit.
    svg->commit(drawSvg(curve, summary, n, title.str()));
  }
  return 0;
}

// Constructed before main, with the shared condition help joined to the heading that closes the
// usage text.
const CommandRegistration registration{
    "graph", {"per-position curve of a template (stability, dg, tm, gc, degeneracy)", std::string(kUsage) + conditionsHelp(), run}};

}  // namespace
}  // namespace tavrel::cli
