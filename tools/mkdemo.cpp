// mkdemo <dir>: writes a small demo cinema into <dir>/data, with a sales day opened for today
// and the settings of a second cash desk (terminal 2) beside terminal 1's.
#include <cstdio>

#include "datafiles/demosite.h"
#include "platform/clock.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdemo <dir>\n  writes a demo site into <dir>/data\n");
    return 2;
  }
  box::Status st = box::writeDemoSite(argv[1], box::systemClock().now());
  if (st) st = box::writeDemoTerminal(argv[1], 2);
  if (st.is(box::ErrorCode::FileAlreadyOpen)) {
    std::fprintf(stderr, "mkdemo: %s/data exists already; nothing was written\n", argv[1]);
    return 1;
  }
  if (!st) {
    std::fprintf(stderr, "mkdemo: could not write %s/data: %s\n", argv[1],
                 box::describe(st.code()).c_str());
    return 1;
  }
  std::printf("demo site written to %s/data\n", argv[1]);
  return 0;
}
