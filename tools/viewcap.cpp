// viewcap: shows a printer capture file (LPT1 set to a file) as a person reads it: each
// ticket, stub and refund form under a heading, the control sequences as short markers.
//
//   viewcap printer.cap | less
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "siteprog/capview.h"

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::printf("usage: viewcap <capture file>\n");
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: viewcap <capture file>\n");
    return 2;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(argv[1], ec)) {
    std::fprintf(stderr,
                 "viewcap: %s is a directory, not a capture file\nusage: viewcap <capture file>\n",
                 argv[1]);
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "viewcap: %s cannot be opened\n", argv[1]);
      return 1;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
      std::fprintf(stderr, "viewcap: %s cannot be read\n", argv[1]);
      return 1;
    }
    const std::string shown = box::viewCapture(bytes);
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "viewcap: %s cannot be read: %s\n", argv[1], e.what());
    return 1;
  }
}
