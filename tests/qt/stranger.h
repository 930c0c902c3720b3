#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace dowsel::qttest {

// Another user of this machine (nobody), acting from a process of its own in a folder: the process enters the
// folder first and only then becomes that user, so names relative to it reach the folder whatever the folders
// above it allow. Only root can become someone else.
class Stranger {
 public:
  static constexpr uid_t id = 65534;
  static bool possible();

  // act: what the stranger does; it reports on `report` and stops when `stop` reaches its end. Its answer is the
  // process's exit status.
  Stranger(const std::string& folder, std::function<int(int report, int stop)> act);
  ~Stranger();
  Stranger(const Stranger&) = delete;
  Stranger& operator=(const Stranger&) = delete;

  // The end of the pipe the stranger reports on, for an event loop to watch.
  int reportDescriptor() const { return report_; }
  // Its next line of report, without the line feed, waiting for it; empty once it has ended.
  std::string readLine();
  // Tells it to stop and waits for its end: its exit status, or -1 when it did not exit normally.
  int finish();

 private:
  pid_t pid_ = -1;
  int report_ = -1;
  int stop_ = -1;
};

// What a stranger writes on its report, whole.
void tell(int report, const std::string& line);

}  // namespace dowsel::qttest
