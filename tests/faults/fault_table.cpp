/*
 * Lists the reads that can be disturbed and the ways to disturb them, and combines the two into
 * named faults. Both tables are built on first use and live until the program ends, so references
 * into them stay valid.
 */
#include "fault_table.h"

#include <ostream>

namespace dowsel::simtest {
namespace {

namespace sim = platform::sim;
namespace axerror = platform::axerror;
using Kind = sim::Target::Kind;

sim::AttributeOverride errorAnswer(platform::AXError code) {
  return {sim::AttributeOverride::Kind::error, code, std::string()};
}

}  // namespace

const std::vector<ReadPoint>& readPoints() {
  static const std::vector<ReadPoint> points = {
      {Kind::application, "AXWindows"},   // window lists: scans, resync, remaining windows, dialogs
      {Kind::window, "AXRole"},           // classification, liveness
      {Kind::window, "AXSubrole"},        // classification, dialogs, the remaining-window lines
      {Kind::window, "AXTitle"},          // log lines
      {Kind::window, "AXCloseButton"},    // close-button reads, remaining windows
      {Kind::window, "AXChildren"},       // sheets
      {Kind::closeButton, "AXRole"},      // a window's children are searched for a sheet
      {Kind::closeButton, "AXEnabled"},   // disabled close buttons
      {Kind::closeButton, "AXPosition"},  // the cached frame
      {Kind::closeButton, "AXSize"},      // the cached frame
  };
  return points;
}

const std::vector<BadAnswer>& badAnswers() {
  static const std::vector<BadAnswer> answers = {
      {"invalidUIElement", errorAnswer(axerror::invalidUIElement)},
      {"cannotComplete", errorAnswer(axerror::cannotComplete)},
      {"attributeUnsupported", errorAnswer(axerror::attributeUnsupported)},
      {"notImplemented", errorAnswer(axerror::notImplemented)},
      {"apiDisabled", errorAnswer(axerror::apiDisabled)},
      {"noValue", errorAnswer(axerror::noValue)},
      {"unnamedError", errorAnswer(axerror::failure)},
      {"successWithoutValue", {sim::AttributeOverride::Kind::noValue, axerror::success, std::string()}},
      {"wrongType", {sim::AttributeOverride::Kind::value, axerror::success, platform::OtherValue{"CFNumber"}}},
  };
  return answers;
}

// The answers vary fastest. With 10 reads and 9 answers this gives 90 faults; index 9 is the first
// of the second read, window_AXRole_invalidUIElement.
std::vector<Fault> allFaults() {
  std::vector<Fault> faults;
  for (const ReadPoint& read : readPoints()) {
    for (const BadAnswer& answer : badAnswers()) faults.push_back({read, answer});
  }
  return faults;
}

std::string kindName(Kind kind) {
  // There is no default, so a compiler can warn when a new kind is not handled here. The question
  // mark after the switch would not be valid in a GoogleTest name.
  switch (kind) {
    case Kind::window:
      return "window";
    case Kind::closeButton:
      return "closeButton";
    case Kind::application:
      return "application";
  }
  return "?";
}

std::string faultName(const Fault& fault) {
  // GoogleTest needs unique names made of letters, digits and underscores. The kind has to be part
  // of the name because AXRole is read of both windows and close buttons.
  return kindName(fault.read.kind) + "_" + fault.read.attribute + "_" + fault.answer.name;
}

void PrintTo(const Fault& fault, std::ostream* out) { *out << faultName(fault); }

}  // namespace dowsel::simtest
