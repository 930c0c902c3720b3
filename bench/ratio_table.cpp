/*
 * Gathers one figure per benchmark while the console output goes on as usual, then joins the
 * figures with the registered rows into a padded table. Rows come in through addRatioRow() during
 * static initialisation. ReportRuns() then fills figures_ by benchmark name, and Finalize() calls
 * printTable(), which looks up both sides of a row there. The names in a row must therefore equal
 * the benchmark names exactly.
 */
#include "ratio_table.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <utility>

namespace dowsel::bench {
namespace {

// A local static is built on first use, so initialisers in other source files can add rows
// whatever order they run in.
std::vector<RatioRow>& rows() {
  static std::vector<RatioRow> registered;
  return registered;
}

// Picks the unit by size: 999 prints as "999.0 ns", 1500 as "1.50 us".
std::string formatTime(double ns) {
  char text[32];
  if (ns < 1e3) {
    std::snprintf(text, sizeof text, "%.1f ns", ns);
  } else if (ns < 1e6) {
    std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
  }
  return text;
}

std::string formatNumber(double value, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Plain columns, padded by display width: the table is read in a terminal.
std::size_t displayWidth(const std::string& text) {
  // Counts the bytes that do not continue a UTF-8 character (10xxxxxx): the dash used for empty
  // cells has three bytes but counts as 1.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void printRow(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) {
  std::string line = "|";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // The width must be at least that of the cell, since the unsigned subtraction would wrap;
    // printTable() takes the maximum over the header and the lines.
    line += ' ' + cells[i] + std::string(widths[i] - displayWidth(cells[i]), ' ') + " |";
  }
  std::cout << line << '\n';
}

}  // namespace

void addRatioRow(RatioRow row) { rows().push_back(std::move(row)); }

void RatioTableReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // A run that failed leaves no figure, so a row whose benchmark only failed drops out of the
    // table.
    if (run.error_occurred) continue;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    // The median stands for its benchmark once there is one; until then the latest repetition does.
    if (run.run_type == Run::RT_Aggregate && !median) continue;
    // run_name carries no aggregate suffix, so the repetitions and their median share one entry.
    Figure& figure = figures_[run.run_name.str()];
    if (figure.median && !median) continue;
    figure.median = median;
    // The adjusted time is per iteration in the run's own unit. For 2.5 ms: 2.5 / 1000 gives
    // seconds, times 1e9 gives 2,500,000 ns.
    figure.nanoseconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
    figure.counters.clear();
    for (const auto& [name, counter] : run.counters) figure.counters[name] = counter.value;
  }
}

void RatioTableReporter::Finalize() {
  ConsoleReporter::Finalize();
  printTable();
}

void RatioTableReporter::printTable() const {
  const std::vector<std::string> header = {"what", "case", "ours", "baseline", "ratio", "target", "result", "counters"};
  std::vector<std::vector<std::string>> lines;
  for (const RatioRow& row : rows()) {
    const auto ours = figures_.find(row.ours);
    if (ours == figures_.end()) continue;  // filtered out of this run
    const auto counter = [&](const char* name) {
      const auto found = ours->second.counters.find(name);
      return found == ours->second.counters.end() ? 0.0 : found->second;
    };
    // A paired benchmark's own time covers both sides, so its two times come from the counters.
    const bool paired = row.baseline == pairedBaseline;
    const double oursNanoseconds = paired ? counter("ours_ns") : ours->second.nanoseconds;
    double baselineNanoseconds = 0;
    if (paired) {
      baselineNanoseconds = counter("baseline_ns");
    } else if (const auto baseline = figures_.find(row.baseline); baseline != figures_.end()) {
      // A baseline that was filtered out leaves 0, which keeps the dashes and avoids a division by
      // zero.
      baselineNanoseconds = baseline->second.nanoseconds;
    }
    std::vector<std::string> cells = {row.what, row.sizes, formatTime(oursNanoseconds), "—", "—", "—", "—", ""};
    if (baselineNanoseconds > 0) {
      const double ratio = oursNanoseconds / baselineNanoseconds;
      cells[3] = formatTime(baselineNanoseconds);
      cells[4] = formatNumber(ratio, "%.2fx");
      if (row.target) {
        // A missing counter reads as 0, so its presence is checked too; otherwise a misspelt name
        // would pass.
        const bool zeroHolds = row.zeroCounter.empty() || (ours->second.counters.contains(row.zeroCounter) &&
                                                           counter(row.zeroCounter.c_str()) == 0);
        cells[5] = formatNumber(*row.target, "<= %.1fx");
        if (!row.zeroCounter.empty()) cells[5] += ", " + row.zeroCounter + " 0";
        // The limit itself passes: with a target of 1.0, a ratio of exactly 1.0 does. The
        // unrounded ratio is compared, so 1.004 prints as "1.00x" and still misses.
        cells[6] = ratio <= *row.target && zeroHolds ? "pass" : "MISS";
      }
    }
    for (const std::string& name : row.counters) {
      if (!ours->second.counters.contains(name)) continue;
      if (!cells[7].empty()) cells[7] += ", ";
      cells[7] += name + " " + formatNumber(counter(name.c_str()), "%.6g");
    }
    lines.push_back(std::move(cells));
  }
  if (lines.empty()) return;

  std::vector<std::size_t> widths(header.size());
  for (std::size_t i = 0; i < header.size(); ++i) widths[i] = displayWidth(header[i]);
  for (const auto& cells : lines) {
    for (std::size_t i = 0; i < cells.size(); ++i) widths[i] = std::max(widths[i], displayWidth(cells[i]));
  }
  std::cout << '\n';
  printRow(header, widths);
  std::vector<std::string> rule;
  for (const std::size_t width : widths) rule.push_back(std::string(width, '-'));
  printRow(rule, widths);
  for (const auto& cells : lines) printRow(cells, widths);
  std::cout.flush();
}

}  // namespace dowsel::bench
