/*
 * Builds one standalone SVG text by writing markup straight into a string stream. drawDesignSvg
 * adds up recordHeight over the records to fix the picture's height, writes the legend, then calls
 * drawRecord for each record and moves down by that same recordHeight. Within a record, Canvas
 * turns template positions into x, so region, ticks, products, loops and oligos share one
 * horizontal scale, while y follows from the lane number. SVG paints later elements over earlier
 * ones, so the order of the writes is also the stacking order.
 */
#include "cli/design_drawing.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "cli/common.h"

namespace tavrel::cli {

namespace {

// All sizes are in SVG user units; the plot is 1000 - 110 - 20 = 870 wide, and the left margin
// holds the rank and score of each lane.
constexpr double kWidth = 1000, kLeft = 110, kRight = 20;
constexpr double kPlot = kWidth - kLeft - kRight;
constexpr double kLane = 34;       // height of one result's lane
constexpr double kAxis = 46;       // record title, template bar and its ticks
constexpr double kLegend = 34;

// A round step that cuts `span` into about `count` pieces.
double tickStep(double span, int count) {
  // The lower bound of 1 keeps ticks at least one letter apart and the logarithm at zero or above.
  // For a span of 1000 and a count of 8, raw is 125 and power is 100, so 1 * 100 is too small and
  // the step becomes 200.
  const double raw = std::max(span / count, 1.0);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (raw <= m * power) return m * power;
  // The floor above puts raw below 10 * power, so this is reached only if rounding in log10 or pow
  // upsets that.
  return 10 * power;
}

// The legend in drawDesignSvg repeats these colours as literals, so a change here has to be made
// there as well.
const char* colourOf(const std::string& role) {
  if (role == "forward") return "#2e8b57";
  if (role == "reverse") return "#c0392b";
  if (role == "probe") return "#1f5fa8";
  return "#8e44ad";  // inner primers
}

class Canvas {
 public:
  // A length of at least 1 keeps x() from dividing by zero for an empty template.
  explicit Canvas(std::int32_t length) : mLength(std::max(length, 1)) {}
  // x of the left edge of template position p (0-based); p = length is the right end.
  double x(double p) const { return kLeft + p / mLength * kPlot; }
  // Never narrower than one unit, so short features stay visible: on a template of 10000 letters a
  // single letter would be only 0.087 wide.
  double width(double from, double to) const { return std::max(x(to) - x(from), 1.0); }

 private:
  double mLength;
};

void drawRecord(std::ostringstream& s, const DrawnRecord& r, double top) {
  const Canvas c(r.length);
  const double lanesTop = top + kAxis;
  // A record without results still gets one lane, which holds the "no results" text; recordHeight
  // reserves the same space.
  const double lanesHeight = kLane * static_cast<double>(std::max<std::size_t>(r.results.size(), 1));
  s << "<g>\n<text x=\"" << kLeft << "\" y=\"" << top + 14 << "\" font-size=\"13\">" << xmlEscaped(r.name) << " ("
    << r.length << " letters)</text>\n";
  // The selected region behind the template and every lane.
  for (const auto& [first, last] : r.selected) {
    // Intervals are inclusive, so the right edge is that of last + 1: letters 0 to 9 of 100 run
    // from x = 110 to 197. The height reaches from just above the template bar to the bottom of
    // the last lane.
    s << "<rect x=\"" << fixed(c.x(first), 2) << "\" y=\"" << top + 20 << "\" width=\""
      << fixed(c.width(first, static_cast<double>(last) + 1), 2) << "\" height=\"" << kAxis - 20 + lanesHeight
      << "\" fill=\"#fff3c4\"><title>selected region " << first + 1 << "-" << last + 1 << "</title></rect>\n";
  }
  // The template with position ticks.
  const double barY = top + 24;
  s << "<rect x=\"" << kLeft << "\" y=\"" << barY << "\" width=\"" << kPlot
    << "\" height=\"5\" fill=\"#555\"><title>template</title></rect>\n";
  const double step = tickStep(r.length, 8);
  for (double p = 0; p <= r.length; p += step) {
    // With 1000 letters and a step of 200 the labels read 1, 200, 400 and so on, placed at 0-based
    // positions 0, 199, 399.
    const double at = p == 0 ? 0 : p - 1;  // 1-based labels at the letter they name
    s << "<line x1=\"" << fixed(c.x(at), 2) << "\" x2=\"" << fixed(c.x(at), 2) << "\" y1=\"" << barY + 5 << "\" y2=\""
      << barY + 9 << "\" stroke=\"#555\"/><text x=\"" << fixed(c.x(at), 2) << "\" y=\"" << barY + 19
      << "\" text-anchor=\"middle\" font-size=\"10\">" << static_cast<long>(p == 0 ? 1 : p) << "</text>\n";
  }
  if (r.results.empty()) {
    s << "<text x=\"" << kLeft << "\" y=\"" << lanesTop + 20 << "\" fill=\"#888\">no results</text>\n";
  }
  for (std::size_t i = 0; i < r.results.size(); ++i) {
    const DrawnResult& d = r.results[i];
    // The centre line sits below the middle of the lane because the loop arcs need the room above
    // it.
    const double mid = lanesTop + kLane * static_cast<double>(i) + kLane * 0.6;
    s << "<text x=\"" << kLeft - 8 << "\" y=\"" << mid + 4 << "\" text-anchor=\"end\">#" << d.rank << "  " << d.score
      << "</text>\n";
    // The product (through the template's end: two pieces).
    auto product = [&](double from, double to) {
      s << "<rect x=\"" << fixed(c.x(from), 2) << "\" y=\"" << mid - 1 << "\" width=\"" << fixed(c.width(from, to), 2)
        << "\" height=\"2\" fill=\"#999\"><title>product of result " << d.rank << "</title></rect>\n";
    };
    // For a template of 1000 letters, a product from 900 to 99 becomes the pieces 900 to 1000 and
    // 0 to 100.
    if (d.productFirst <= d.productLast) {
      product(d.productFirst, static_cast<double>(d.productLast) + 1);
    } else {
      product(d.productFirst, r.length);
      product(0, static_cast<double>(d.productLast) + 1);
    }
    // Loops as arcs over the lane, from the 5' arm to the 3' arm.
    // A loop whose 3' arm lies past the template's end (read as a circle) is drawn in two
    // halves, to the end and from the start.
    for (const DrawnLoop& l : d.loops) {
      // Takes x coordinates, not template positions as product() does. The control point at mid -
      // 18 is not touched by the curve, which peaks halfway to it, at mid - 11.
      auto arc = [&](double a, double b) {
        s << "<path d=\"M" << fixed(a, 2) << ' ' << mid - 4 << " Q" << fixed((a + b) / 2, 2) << ' ' << mid - 18 << ' '
          << fixed(b, 2) << ' ' << mid - 4 << "\" fill=\"none\" stroke=\"#e67e22\" stroke-width=\"1.5\"><title>template loop "
          << l.pos + 1 << "-" << l.cpos + 1 << ", dG " << fixed(l.dG, 1) << " kcal/mol</title></path>\n";
      };
      if (l.pos <= l.cpos) {
        arc(c.x(l.pos), c.x(static_cast<double>(l.cpos) + 1));
      } else {
        arc(c.x(l.pos), c.x(r.length));
        arc(c.x(0), c.x(static_cast<double>(l.cpos) + 1));
      }
    }
    // Oligos as arrows along their strand: upper-strand ones above the product, pointing right.
    for (const DrawnOligo& o : d.oligos) {
      const double a = c.x(o.pos), b = a + c.width(o.pos, static_cast<double>(o.pos) + o.length);
      const double y = o.upper ? mid - 7 : mid + 1;
      // The head takes at most half of the arrow, so on a very short oligo it cannot reach back
      // past the tail: an arrow 4 wide gets a tip of 2.
      const double tip = std::min(5.0, (b - a) / 2);
      s << "<path d=\"";
      if (o.upper)
        s << 'M' << fixed(a, 2) << ' ' << y << " H" << fixed(b - tip, 2) << " L" << fixed(b, 2) << ' ' << y + 3 << " L"
          << fixed(b - tip, 2) << ' ' << y + 6 << " H" << fixed(a, 2) << " Z";
      else
        s << 'M' << fixed(b, 2) << ' ' << y << " H" << fixed(a + tip, 2) << " L" << fixed(a, 2) << ' ' << y + 3 << " L"
          << fixed(a + tip, 2) << ' ' << y + 6 << " H" << fixed(b, 2) << " Z";
      s << "\" fill=\"" << colourOf(o.role) << "\"><title>" << o.role << " " << o.pos + 1 << "-" << o.pos + o.length
        << "</title></path>\n";
    }
  }
  s << "</g>\n";
}

// Must stay in step with the layout in drawRecord, or records overlap. Two results need 46 + 2 *
// 34 + 16 = 130, where the 16 is the gap before the next record.
double recordHeight(const DrawnRecord& r) {
  return kAxis + kLane * static_cast<double>(std::max<std::size_t>(r.results.size(), 1)) + 16;
}

}  // namespace

std::string drawDesignSvg(const std::vector<DrawnRecord>& records) {
  // The height goes into the opening svg tag, so it has to be summed before anything is drawn.
  double height = kLegend;
  for (const DrawnRecord& r : records) height += recordHeight(r);
  std::ostringstream s;
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << height
    << "\" font-family=\"sans-serif\" font-size=\"11\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  // Legend.
  double lx = kLeft;
  for (const auto& [label, colour] : std::vector<std::pair<const char*, const char*>>{
           {"forward primer", "#2e8b57"}, {"reverse primer", "#c0392b"}, {"probe", "#1f5fa8"},
           {"inner primer", "#8e44ad"}, {"template loop", "#e67e22"}, {"selected region", "#fff3c4"}}) {
    s << "<rect x=\"" << lx << "\" y=\"10\" width=\"12\" height=\"10\" fill=\"" << colour
      << "\" stroke=\"#bbb\"/><text x=\"" << lx + 16 << "\" y=\"19\">" << label << "</text>\n";
    lx += 130;
  }
  double top = kLegend;
  for (const DrawnRecord& r : records) {
    drawRecord(s, r, top);
    top += recordHeight(r);
  }
  s << "</svg>\n";
  return s.str();
}

}  // namespace tavrel::cli
