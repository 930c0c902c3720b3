#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/sim/desktop.h"

namespace dowsel::simtest {

// An attribute the program reads, and the kind of object it reads it of.
struct ReadPoint {
  platform::sim::Target::Kind kind;
  std::string attribute;
};

// One way a read can go wrong.
struct BadAnswer {
  std::string name;  // letters and digits only: it ends up in test names
  platform::sim::AttributeOverride answer;
};

// A bad answer to a read.
struct Fault {
  ReadPoint read;
  BadAnswer answer;
};

// Every attribute the window observation and the engine read.
const std::vector<ReadPoint>& readPoints();
// Each named error code, a code the program has no name for, a success without a value, a value of a
// type no reader expects.
const std::vector<BadAnswer>& badAnswers();
// readPoints() × badAnswers().
std::vector<Fault> allFaults();

std::string kindName(platform::sim::Target::Kind kind);
// "window_AXRole_cannotComplete".
std::string faultName(const Fault& fault);
// For test failure messages.
void PrintTo(const Fault& fault, std::ostream* out);

}  // namespace dowsel::simtest
