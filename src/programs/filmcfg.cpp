// filmcfg: the features editor. It took the menu's place, so the menu comes back after it.
//
//   filmcfg                        the editor, full screen
//   filmcfg --export FILE          the week's program as CSV (FILE "-" is standard output)
//   filmcfg --import FILE [--replace-sold]
//                                  the program read back from CSV (FILE "-" is standard input)
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "console/console.h"
#include "manage/features.h"
#include "manage/programcsv.h"
#include "platform/dosname.h"
#include "siteprog/siteprogs.h"

namespace {

// Returns 2, so a wrong command line can be told from the status 1 of a failed read or write, and
// callers can return the call directly.
int usage() {
  std::fputs("usage: filmcfg [--export FILE | --import FILE [--replace-sold]]\n", stderr);
  return 2;
}

bool readAll(std::FILE* f, std::string& out) {
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  // fread gives 0 both at the end and on an error, so only ferror tells them apart. On false, out
  // may hold part of the input.
  return std::ferror(f) == 0;
}

int exportTo(const std::string& path) {
  // The whole CSV is built before the target is opened: "wb" empties an existing file, and a
  // program that cannot be read must not cost the user that file.
  box::Result<std::string> csv = box::exportProgram();
  if (!csv) {
    std::fprintf(stderr, "filmcfg: the program cannot be read: %s\n",
                 box::describe(csv.code()).c_str());
    return 1;
  }
  std::FILE* f = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "filmcfg: %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  const bool wrote = std::fwrite(csv->data(), 1, csv->size(), f) == csv->size();
  // Done even after a short write, so the file is closed either way. Buffered bytes may fail only
  // here, which is why this result counts too; standard output is flushed but left open.
  const bool closed = path == "-" ? std::fflush(f) == 0 : std::fclose(f) == 0;
  if (!wrote || !closed) {
    std::fprintf(stderr, "filmcfg: %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  return 0;
}

int importFrom(const std::string& path, bool replaceSold) {
  std::string csv;
  std::FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  // The input is read to its end before importProgram is called, so a read error stops the run
  // with nothing imported.
  if (f == nullptr || !readAll(f, csv)) {
    std::fprintf(stderr, "filmcfg: %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  if (f != stdin) std::fclose(f);
  const box::ImportOutcome out = box::importProgram(csv, replaceSold);
  // Messages are printed whatever the exit code, the summary only for 0.
  for (const std::string& e : out.errors) std::fprintf(stderr, "%s\n", e.c_str());
  if (out.exitCode == 0) std::printf("%s\n", out.summary.c_str());
  return out.exitCode;
}

bool siteHere() {
  std::error_code ec;
  // With the error code argument a failed lookup gives false instead of throwing.
  return std::filesystem::is_directory(box::resolveDosPath("data"), ec);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::string exportFile, importFile;
    bool replaceSold = false;
    for (int i = 1; i < argc; ++i) {
      const std::string_view a = argv[i];
      // An option without a following FILE, or given twice, fails this test and ends in usage().
      if (a == "--export" && i + 1 < argc && exportFile.empty()) {
        exportFile = argv[++i];
      } else if (a == "--import" && i + 1 < argc && importFile.empty()) {
        importFile = argv[++i];
      } else if (a == "--replace-sold") {
        replaceSold = true;
      } else {
        return usage();
      }
    }
    // Equal emptiness means neither or both of the files were named. "--export a --import b" is
    // refused here, as is "--replace-sold" without an import.
    if (exportFile.empty() == importFile.empty() || (replaceSold && importFile.empty()))
      return usage();
    if (!siteHere()) {
      std::fputs("filmcfg: no data directory here; start filmcfg in the site directory\n", stderr);
      return 1;
    }
    return exportFile.empty() ? importFrom(importFile, replaceSold) : exportTo(exportFile);
  }
  try {
    auto console = box::openTerminalConsole();
    box::runFeaturesEditor(*console);
  } catch (const std::exception& e) {
    // No return here: the menu has to come back even when the editor could not start or broke off.
    std::fprintf(stderr, "filmcfg: %s\n", e.what());
  }
  return box::backToMenu("filmcfg");
}
