// The report as files an owner opens on any PC: a page with charts and a spreadsheet file.
// Both are UTF-8; names come from the code page 437 journal and site files.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "siteprog/salesfigures.h"

namespace box {

// Text for a page: code page 437 converted and the HTML specials escaped.
std::string htmlText(std::string_view cp437);

// The spreadsheet file's first line, CR LF included.
inline constexpr std::string_view kCsvHeader =
    "date,terminal,feature,title,showing,time,category,tickets,refunded,amount\r\n";
// One row, CR LF included: feature and showing numbers are empty where the site's files no
// longer name them; time is the showing's time now (as journalled where it has no showing);
// amount is the net money, two decimals and a point. A text a spreadsheet would take for a
// formula (=, +, -, @, a tab or CR first) gets a leading apostrophe.
std::string csvRow(const FigureRow& row);

// The hour a sales day's hour chart starts with: the hour after the longest run of hours
// without a sale (a day runs past midnight); 0 when no hour sold.
int salesDayFirstHour(const Tally (&hours)[24]);

// The whole page: self-contained (inline style and SVG, no script, nothing fetched). Money
// shows with its sign and thousands separators ("$1,234.50"); a table that a narrow screen
// scrolls keeps its first column and its money column in view.
std::string reportPage(const SalesFigures& figures, const DateTime& madeAt);

// The files of a report beside the text report: data\JOURNAL\20261222.RPT -> .HTM, .CSV.
std::string besideReport(std::string_view reportFile, std::string_view extension);

// Where the report files of a day or period go: data\JOURNAL\20261222 for a day,
// data\JOURNAL\12221228 (month and day of both ends) for a period, without extension.
std::string reportBaseName(std::string_view folder, DayNumber from, DayNumber to);

}  // namespace box
