// dowsel_instance_copy FOLDER: one copy of the program as far as its single instance goes, in a process of its
// own. It waits for a line on its standard input, then looks for the first copy in FOLDER or becomes it, and says
// "first", "later" or "problem TEXT"; it stays, listening if it is the first, until its standard input closes.
#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/qt/single_instance.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 2) {
    std::fputs("usage: dowsel_instance_copy FOLDER\n", stderr);
    return 2;
  }
  std::string line;
  if (!std::getline(std::cin, line)) return 1;
  const dowsel::platform::qt::SingleInstance instance([] {}, argv[1]);
  const std::string said = instance.problem()                ? "problem " + *instance.problem()
                           : instance.isAnotherCopyRunning() ? std::string("later")
                                                             : std::string("first");
  std::cout << said << std::endl;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
