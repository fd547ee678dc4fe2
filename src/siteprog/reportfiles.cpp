/*
 * Turns gathered sales figures into text: an HTML page with SVG bar charts, the rows of a CSV
 * file, and the names of files that go beside a report. These functions return strings and write
 * no file. The page grows from top to bottom in one string; a chart section collects bar rows and
 * table rows in the same loop, then barChart draws the former and section joins both. Titles and
 * names come in CP437 and must pass once through htmlText or csvField, because the cell and
 * section helpers put their arguments into the markup as they stand.
 */
#include "siteprog/reportfiles.h"

#include <algorithm>
#include <cstdio>

#include "console/cp437.h"
#include "platform/text.h"

namespace box {

namespace {

// Writes the sign apart from the digits, since -50 / 100 is 0 and would lose it: -50 gives
// "-0.50". There is no dollar sign or thousands comma, so the amount needs no quotes in a CSV row.
std::string cents(std::int64_t c) {
  const std::int64_t m = c < 0 ? -c : c;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", c < 0 ? "-" : "", static_cast<long long>(m / 100),
                static_cast<long long>(m % 100));
  return buf;
}

// Goes byte by byte, which is enough for UTF-8: the bytes of a multi-byte letter are all 0x80 or
// above and match none of the cases. Must run once only, or the "&" of an entity would be escaped
// again.
std::string escapeUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// A text cell; a text a spreadsheet would take for a formula gets a leading apostrophe.
std::string csvField(std::string_view cp437) {
  // The formula guard comes before the quoting, so that the apostrophe lands inside the quotes and
  // belongs to the cell's text.
  const std::string text = spreadsheetText(cp437ToUtf8(cp437));
  // Only a comma, a quote or a line break calls for quotes; inside them a quote is doubled, so 5"
  // reel becomes "5"" reel".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Money on the page: "$501,854.85", "-$4.00".
std::string pageMoney(std::int64_t c) {
  const std::int64_t m = c < 0 ? -c : c;
  std::string whole = std::to_string(m / 100);
  // Commas go in from the right, so an insertion never shifts a place still to be visited. For
  // "1234567" they go in at 4 and then at 1, giving "1,234,567"; at 0 the loop stops, so "501854"
  // gets no leading comma.
  for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3)
    whole.insert(static_cast<std::size_t>(at), ",");
  char cents2[8];
  std::snprintf(cents2, sizeof cents2, ".%02lld", static_cast<long long>(m % 100));
  return (c < 0 ? "-$" : "$") + whole + cents2;
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// The show time first: a long title is cut at the end of the label.
std::string showingLabel(const ShowingFigures& s) { return s.showTime + "  " + s.title; }

// A horizontal bar chart: one row per item, the bar's length its share of the largest value.
struct BarRow {
  std::string label;  // CP437
  double value = 0;   // bar length against `full`
  std::string text;   // figure written after the bar
};

// Units of the SVG's viewBox, not screen pixels. Labels end left of 380, bars take at most 300
// from there, and at least 220 are left for the gap and the figure behind a full bar.
constexpr int kChartWidth = 900;
constexpr int kLabelWidth = 380;
constexpr int kBarSpace = 300;
constexpr int kRowHeight = 34;

// The width of a text at the charts' 20-unit font, reckoned for the widest common sans-serif
// faces, so that a text that fits by this count fits as the browser draws it.
double textUnits(std::string_view utf8) {
  double units = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // Continuation bytes have 10 as their top bits; skipping them counts a letter of several bytes
    // once, by its first byte.
    if ((c & 0xC0) == 0x80) continue;  // the rest of a UTF-8 letter
    if (c == 'W' || c == 'M' || c == 'm' || c == '@' || c == '%')
      units += 20;
    else if (c >= 0x80 || (c >= 'A' && c <= 'Z') || c == 'w')
      units += 16;
    else if (c >= '0' && c <= '9')
      units += 13;
    else if (c >= 'a' && c <= 'z')
      units += 12.5;
    else if (c == ' ' || c == '.' || c == ',' || c == ':' || c == ';' || c == '\'' || c == '!')
      units += 6.5;
    else
      units += 12;
  }
  return units;
}

// A text of the chart that must stay inside `room` units: squeezed to it when it would not.
std::string fitted(const std::string& utf8Html, const std::string& utf8, double room) {
  // Measures the unescaped text, because "&amp;" is five characters but one drawn sign. The two
  // arguments must therefore be the same text, with and without escapes.
  if (textUnits(utf8) <= room) return utf8Html;
  return "<tspan textLength=\"" + number(room) + "\" lengthAdjust=\"spacingAndGlyphs\">" +
         utf8Html + "</tspan>";
}

// `full` is the value that fills the whole bar space; `track` draws a grey bar of that length
// behind, for charts whose full length has a meaning of its own. `id` and `colour` go into
// attributes unescaped, so they must be plain literals.
std::string barChart(std::string_view id, std::string_view colour, const std::vector<BarRow>& rows,
                     double full, bool track) {
  // The 8 extra units are a margin of 4 above the first row and 4 below the last, matching the
  // start of y: three rows give 3 * 34 + 8 = 110.
  const int height = static_cast<int>(rows.size()) * kRowHeight + 8;
  std::string svg = "<svg class=\"chart-svg\" data-chart=\"" + std::string(id) +
                    "\" viewBox=\"0 0 " + std::to_string(kChartWidth) + " " +
                    std::to_string(height) + "\" role=\"img\">\n";
  int y = 4;
  for (const BarRow& r : rows) {
    std::string label = r.label;
    // Cut while still CP437, where a character is one byte; after the conversion to UTF-8 a cut
    // could split a letter. 39 characters and the sign make 40.
    if (label.size() > 40) label = label.substr(0, 39) + "\xAF";  // cut, marked with a >> sign
    // The label ends 6 units before the bars and must stay 4 clear of the left edge, which leaves
    // 370.
    const double labelRoom = kLabelWidth - 6 - 4;
    svg += "<text x=\"" + std::to_string(kLabelWidth - 6) + "\" y=\"" + std::to_string(y + 24) +
           "\" text-anchor=\"end\">" + fitted(htmlText(label), cp437ToUtf8(label), labelRoom) +
           "</text>";
    if (track) {
      svg += "<rect class=\"track\" x=\"" + std::to_string(kLabelWidth) + "\" y=\"" +
             std::to_string(y + 4) + "\" width=\"" + std::to_string(kBarSpace) +
             "\" height=\"24\" fill=\"#e6e6e6\"/>";
    }
    // A net below zero gives no length and an occupancy above 100 % stops at the full bar; the
    // figure beside it still tells the true value. With `full` at 0 there is no division.
    const double share = full > 0 ? std::clamp(r.value / full, 0.0, 1.0) : 0.0;
    // A bar of any sale or refund stays visible, however small its share.
    double w = share * kBarSpace;
    if (r.value != 0 && w < 2) w = 2;
    svg += "<rect class=\"bar\" x=\"" + std::to_string(kLabelWidth) + "\" y=\"" +
           std::to_string(y + 4) + "\" width=\"" + number(w) + "\" height=\"24\" fill=\"" +
           std::string(colour) + "\"/>";
    // The figure follows the bar's own end, so its room shrinks as the bar grows: behind a full
    // bar it starts at 686 and has 900 - 686 - 4 = 210 units.
    const double textX = kLabelWidth + w + 6;
    svg += "<text x=\"" + number(textX) + "\" y=\"" + std::to_string(y + 24) + "\">" +
           fitted(htmlText(r.text), cp437ToUtf8(r.text), kChartWidth - textX - 4) + "</text>\n";
    y += kRowHeight;
  }
  return svg + "</svg>\n";
}

std::string section(std::string_view id, std::string_view heading, const std::string& svg,
                    const std::string& table) {
  return "<section id=\"" + std::string(id) + "\">\n<h2>" + std::string(heading) +
         "</h2>\n<div class=\"chart\">\n" + svg + "<div class=\"tbl\">\n" + table +
         "</div>\n</div>\n</section>\n";
}

std::string th(std::string_view t, bool n = false) {
  return std::string(n ? "<th class=\"n\">" : "<th>") + std::string(t) + "</th>";
}
// `t` is taken as finished markup: text from the data must have gone through htmlText before. `n`
// right-aligns the cell for figures.
std::string td(const std::string& t, bool n = false) {
  return (n ? "<td class=\"n\">" : "<td>") + t + "</td>";
}
// The column a narrow screen keeps in view beside the first (the money, where there is any).
std::string thKey(std::string_view t) { return "<th class=\"n key\">" + std::string(t) + "</th>"; }
std::string tdKey(const std::string& t) { return "<td class=\"n key\">" + t + "</td>"; }

// The order of the cells must stay that of kCountHeads, and in tallyCells that of kTallyHeads, or
// figures would stand under the wrong heading.
std::string countCells(const Tally& t) {
  return td(std::to_string(t.sold), true) + td(std::to_string(t.refunded), true) +
         td(std::to_string(t.net()), true);
}
std::string tallyCells(const Tally& t) { return countCells(t) + tdKey(pageMoney(t.netCents())); }

const char* kCountHeads =
    "<th class=\"n\">Sold</th><th class=\"n\">Refunded</th><th class=\"n\">Net</th>";
const std::string kTallyHeads = std::string(kCountHeads) + "<th class=\"n key\">Amount</th>";

std::string dayText(DayNumber d) { return isoDay(d); }

}  // namespace

// Gives the hour that ends the chosen gap, thus the first with a sale after it. With sales from
// 13:00 until past 01:00 the gap is 2 to 12 and the result 13. When no hour or every hour has a
// sale, no gap is found and the result is 0.
int salesDayFirstHour(const Tally (&hours)[24]) {
  // The longest run of hours without a sale, going round the clock; of two as long, the one
  // over the early morning.
  int bestStart = 0, bestLength = -1;
  bool bestMorning = false;
  for (int h = 0; h < 24; ++h) {
    if (hours[h].any() || !hours[(h + 23) % 24].any()) continue;  // a run starts after a sale
    int length = 0;
    bool morning = false;
    // Wraps past midnight. A gap starts right after an hour with a sale, so it meets that hour
    // again at the latest and is at most 23 long. Hour 5 marks it as the early morning one.
    while (length < 24 && !hours[(h + length) % 24].any()) {
      morning = morning || (h + length) % 24 == 5;
      ++length;
    }
    // With sales only at 10 and 22, the gaps 11 to 21 and 23 to 9 are both 11 long. The first is
    // found first, but the second holds hour 5 and replaces it, so the day starts at 10 and not at
    // 22.
    if (length > bestLength || (length == bestLength && morning && !bestMorning)) {
      bestStart = (h + length) % 24;
      bestLength = length;
      bestMorning = morning;
    }
  }
  return bestLength < 0 ? 0 : bestStart;
}

namespace {

// Held in the page itself, so that the report is one file that needs no other. The chart's 20px
// text is the size textUnits reckons with, so the two must change together. Cells have a
// background of their own because the first and the key column stay in place while the others
// scroll beneath them.
constexpr std::string_view kStyle = R"(<style>
:root{color-scheme:light}
body{font-family:system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;margin:0 auto;max-width:62rem;
padding:1rem;color:#1d1d1d;background:#fff;line-height:1.35}
h1{font-size:1.5rem;margin:0}
h2{font-size:1.1rem;margin:0 0 .4rem;border-bottom:2px solid #335c8a;padding-bottom:.15rem}
.sub{margin:.2rem 0;font-size:1.05rem}
.made{margin:.2rem 0;color:#555;font-size:.85rem}
.totals{display:flex;flex-wrap:wrap;gap:.6rem;margin:1rem 0}
.totals div{border:1px solid #c8c8c8;border-radius:6px;padding:.45rem .8rem;min-width:7.5rem}
.totals b{display:block;font-size:1.45rem}
.warn{background:#fff4ce;border:1px solid #d9b44a;padding:.5rem .7rem;border-radius:4px}
section{margin:1.4rem 0;break-inside:avoid;page-break-inside:avoid}
.chart-svg{display:block;width:100%;max-width:50rem;height:auto;font-size:20px;fill:#1d1d1d}
.tbl{margin-top:.5rem;max-width:100%;overflow-x:auto}
table{border-collapse:separate;border-spacing:0;font-size:.88rem;width:100%}
th,td{padding:.15rem .45rem;border-bottom:1px solid #ddd;text-align:left;vertical-align:top;
background:#fff}
.n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
th:first-child,td:first-child{position:sticky;left:0;z-index:1}
.key{position:sticky;right:0;z-index:1}
tfoot td{font-weight:bold;border-top:2px solid #999}
@media print{@page{size:A4;margin:12mm}body{max-width:none;padding:0;font-size:10pt}
.chart-svg{max-width:17cm}section{margin:.8rem 0}}
</style>
)";

}  // namespace

// Converts first and escapes second, as escapeUtf8 expects UTF-8.
std::string htmlText(std::string_view cp437) { return escapeUtf8(cp437ToUtf8(cp437)); }

// The row's showing, terminal and category pointers are followed unchecked and must be set. A
// feature number of 0 leaves its cell empty, and the showing number's too, since a showing is only
// numbered within a feature; title and show time are written all the same. The cells' order is the
// file's column order.
std::string csvRow(const FigureRow& row) {
  const ShowingFigures& s = *row.showing;
  std::string line = isoDay(row.day);
  line += ',' + csvField(*row.terminal);
  line += ',' + (s.feature ? std::to_string(s.feature) : std::string());
  line += ',' + csvField(s.title);
  line += ',' + (s.feature && s.showing ? std::to_string(s.showing) : std::string());
  line += ',' + csvField(s.showTime);
  line += ',' + csvField(*row.category);
  line += ',' + std::to_string(row.tally.sold);
  line += ',' + std::to_string(row.tally.refunded);
  line += ',' + cents(row.tally.netCents());
  return line + "\r\n";
}

std::string besideReport(std::string_view reportFile, std::string_view extension) {
  const auto slash = reportFile.find_last_of("\\/");
  const auto dot = reportFile.rfind('.');
  std::string base(reportFile);
  // Only a dot after the last slash starts an extension: "out.d\day.txt" loses ".txt", while
  // "out.d\day" is kept whole and the new extension is added.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
    base.resize(dot);
  return base + "." + std::string(extension);
}

// A single day gives its eight digits, a period the last four of each end: 20250103 to 20250109
// gives "01030109". Either way the name has eight characters, to which the caller adds an
// extension. The folder comes without a closing backslash.
std::string reportBaseName(std::string_view folder, DayNumber from, DayNumber to) {
  char buf[16];
  if (from == to)
    std::snprintf(buf, sizeof buf, "%08d", from % 100000000);
  else
    std::snprintf(buf, sizeof buf, "%04d%04d", from % 10000, to % 10000);
  return std::string(folder) + "\\" + buf;
}

std::string reportPage(const SalesFigures& f, const DateTime& madeAt) {
  const bool period = f.from != f.to;
  const std::string when = period ? dayText(f.from) + " to " + dayText(f.to) : dayText(f.from);
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Sales report " +
      when + " " + htmlText(f.theatre) + "</title>\n" + std::string(kStyle) +
      "</head>\n<body>\n<header>\n<h1>" + htmlText(f.theatre) +
      "</h1>\n<p class=\"sub\">Sales report " + (period ? "for the period " : "for ") + when +
      "</p>\n";
  char made[64];
  std::snprintf(made, sizeof made, "%04d-%02d-%02d %02d:%02d", madeAt.year, madeAt.month,
                madeAt.day, madeAt.hour, madeAt.minute);
  page += "<p class=\"made\">Made " + std::string(made) + " from " +
          std::to_string(f.journals.size()) + (f.journals.size() == 1 ? " journal" : " journals") +
          "</p>\n</header>\n";

  const Tally& t = f.total;
  page += "<section class=\"totals\" id=\"totals\">\n<div>Tickets sold<b>" +
          std::to_string(t.sold) + "</b></div>\n<div>Refunded<b>" + std::to_string(t.refunded) +
          "</b></div>\n<div>Net tickets<b>" + std::to_string(t.net()) +
          "</b></div>\n<div>Net money<b>" + pageMoney(t.netCents()) + "</b></div>\n</section>\n";
  // The warning appears only when there is something to tell; an empty text leaves out the whole
  // paragraph.
  if (const std::string damaged = damagedLinesText(f); !damaged.empty()) {
    page += "<p class=\"warn\">" + htmlText(damaged) + "</p>\n";
  }

  // Tickets by showing.
  {
    std::vector<BarRow> rows;
    // Starts at 0, so that when no showing has a net above zero barChart gets a scale of 0 and
    // draws no shares.
    double most = 0;
    std::string table = "<table>\n<thead><tr>" + th("Feature") + th("Showing") + kTallyHeads +
                        "</tr></thead>\n<tbody>\n";
    for (const ShowingFigures& s : f.showings) {
      rows.push_back(
          {showingLabel(s), static_cast<double>(s.total.net()), std::to_string(s.total.net())});
      most = std::max(most, static_cast<double>(s.total.net()));
      table += "<tr>" + td(htmlText(s.title)) + td(htmlText(showingTimeText(s))) +
               tallyCells(s.total) + "</tr>\n";
    }
    table += "</tbody>\n<tfoot><tr>" + td("Total") + td("") + tallyCells(t) +
             "</tr></tfoot>\n</table>\n";
    page += section("showings", "Tickets by showing (net of refunds)",
                    barChart("showings", "#335c8a", rows, most, false), table);
  }
  // Occupancy: net tickets of the seats of each day the showing sold.
  {
    std::vector<BarRow> rows;
    std::string table = "<table>\n<thead><tr>" + th("Feature") + th("Showing") + th("Net", true) +
                        th(period ? "Seats (days x capacity)" : "Seats", true) +
                        thKey("Occupancy") + "</tr></thead>\n<tbody>\n";
    for (const ShowingFigures& s : f.showings) {
      // Counting at least one day keeps the divisor above zero wherever the capacity is. For 200
      // seats over 3 days, 150 net tickets are 150 of 600, or 25.0 %.
      const int seats = s.capacity * std::max(1, s.days);
      std::string pct = "not known";
      if (s.capacity > 0) {
        const double p = 100.0 * s.total.net() / seats;
        pct = number(p) + " %";
        // A showing of unknown capacity gets no bar but keeps its table row, with "-" for the
        // seats and "not known" for the share.
        rows.push_back({showingLabel(s), p, pct});
      }
      table += "<tr>" + td(htmlText(s.title)) + td(htmlText(showingTimeText(s))) +
               td(std::to_string(s.total.net()), true) +
               td(s.capacity > 0 ? std::to_string(seats) : "-", true) + tdKey(pct) + "</tr>\n";
    }
    table += "</tbody>\n</table>\n";
    page += section("occupancy", "Occupancy (sold of capacity)",
                    barChart("occupancy", "#2f855a", rows, 100.0, true), table);
  }
  // Sales by hour in the order of a sales day, which runs past midnight: from the hour after
  // the longest spell without a sale to the hour before it.
  {
    // `count` runs up to the last hour that has anything, so quiet hours in between stay as rows
    // and the long gap falls away. With sales at 13, 14 and 16, `first` is 13 and `count` 4, which
    // shows 13:00 to 16:00. Without sales the table has only its head.
    const int first = salesDayFirstHour(f.hours);
    int count = 0;
    for (int k = 0; k < 24; ++k)
      if (f.hours[(first + k) % 24].any()) count = k + 1;
    std::vector<BarRow> rows;
    double most = 0;
    std::string table =
        "<table>\n<thead><tr>" + th("Hour") + kTallyHeads + "</tr></thead>\n<tbody>\n";
    for (int k = 0; k < count; ++k) {
      const int h = (first + k) % 24;
      char label[16];
      std::snprintf(label, sizeof label, "%02d:00", h);
      // The bars show tickets sold, not net: refunds of the hour appear only in the table.
      rows.push_back(
          {label, static_cast<double>(f.hours[h].sold), std::to_string(f.hours[h].sold)});
      most = std::max(most, static_cast<double>(f.hours[h].sold));
      table += "<tr>" + td(label) + tallyCells(f.hours[h]) + "</tr>\n";
    }
    table += "</tbody>\n</table>\n";
    page += section("hours", "Tickets sold by hour of the day",
                    barChart("hours", "#b7791f", rows, most, false), table);
  }
  // Category mix and terminal split.
  auto split = [&](std::string_view id, std::string_view heading, std::string_view head,
                   const std::vector<NamedTally>& items, std::string_view colour,
                   std::string_view prefix) {
    std::vector<BarRow> rows;
    double most = 0;
    std::string table = "<table>\n<thead><tr>" + th(head) + kCountHeads + th("Share", true) +
                        thKey("Amount") + "</tr></thead>\n<tbody>\n";
    for (const NamedTally& n : items) {
      // The share is of the net tickets of the whole report, and 0 when these come to 0, which
      // avoids the division. The bar is measured against the largest item instead: with 30 and 90
      // net of 120, the 90 fills the bar space and its text reads "90 (75.0 %)".
      const double share = t.net() != 0 ? 100.0 * n.tally.net() / t.net() : 0.0;
      rows.push_back({std::string(prefix) + n.name, static_cast<double>(n.tally.net()),
                      std::to_string(n.tally.net()) + " (" + number(share) + " %)"});
      most = std::max(most, static_cast<double>(n.tally.net()));
      table += "<tr>" + td(htmlText(std::string(prefix) + n.name)) + countCells(n.tally) +
               td(number(share) + " %", true) + tdKey(pageMoney(n.tally.netCents())) + "</tr>\n";
    }
    table += "</tbody>\n</table>\n";
    page += section(id, heading, barChart(id, colour, rows, most, false), table);
  };
  split("categories", "Category mix (net tickets)", "Category", f.categories, "#805ad5", "");
  split("terminals", "Sales by terminal (net tickets)", "Terminal", f.terminals, "#c05621",
        "Terminal ");
  return page + "</body>\n</html>\n";
}

}  // namespace box
