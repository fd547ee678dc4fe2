// mkdemo [--terminal BUILD] <dir>: writes a small demo cinema into <dir>/data, with a sales
// day opened for today and the settings of a second cash desk (terminal 2) beside terminal
// 1's, their printers of the family the terminal build drives.
#include <cstdio>
#include <string>
#include <string_view>

#include "datafiles/demosite.h"
#include "platform/clock.h"

namespace {

int usage(std::FILE* to = stderr, int status = 2) {
  std::fprintf(to,
               "usage: mkdemo [--terminal vendr1|vendrb1|vendrp1] <dir>\n"
               "  writes a demo site into <dir>/data, its printer matching the terminal build\n");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string terminal = "vendr1";
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--terminal" && i + 1 < argc) {
      terminal = argv[++i];
    } else if (arg.starts_with("--terminal=")) {
      terminal = arg.substr(11);
    } else if (arg == "--help" || arg == "-h") {
      return usage(stdout, 0);
    } else if (arg.starts_with("-")) {
      std::fprintf(stderr, "mkdemo: unknown option %s\n", argv[i]);
      return usage();
    } else if (dir.empty()) {
      dir = arg;
    } else {
      return usage();
    }
  }
  if (dir.empty()) return usage();
  // Spelled as BOX_TERMINAL may spell it, in any case.
  for (char& c : terminal) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (box::demoPrinterFor(terminal).empty()) {
    std::fprintf(stderr, "mkdemo: %s is no terminal build; use vendr1, vendrb1 or vendrp1\n",
                 terminal.c_str());
    return 2;
  }
  box::Status st = box::writeDemoSite(dir, box::systemClock().now(), terminal);
  if (st) st = box::writeDemoTerminal(dir, 2, terminal);
  if (st.is(box::ErrorCode::FileAlreadyOpen)) {
    std::fprintf(stderr, "mkdemo: %s/data exists already; nothing was written\n", dir.c_str());
    return 1;
  }
  if (!st) {
    std::fprintf(stderr, "mkdemo: could not write %s/data: %s\n", dir.c_str(),
                 box::describe(st.code()).c_str());
    return 1;
  }
  std::printf("demo site for %s written to %s/data\n", terminal.c_str(), dir.c_str());
  return 0;
}
