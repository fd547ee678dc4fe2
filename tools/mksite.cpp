// mksite DIR [--group GROUP]: a new, empty site for a real cinema: DIR/data with what the
// programs need to start and no feature yet. With --group every folder it makes belongs to
// that group, which the users of the cash desks share.
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/demosite.h"

namespace {

constexpr const char* kUsage =
    "usage: mksite <dir> [--group GROUP]\n"
    "  makes a new, empty site in <dir>: <dir>/data with the settings of terminal 1, the\n"
    "  rating table, the options and password files, and no feature. With --group (a name\n"
    "  or a number) every folder it makes belongs to that group, with group write and the\n"
    "  set-group-id bit, so that every user of the group may run every program there.\n";

int usage(std::FILE* to, int status) {
  std::fputs(kUsage, to);
  return status;
}

// A group by name or number; nothing when there is no such group.
std::optional<gid_t> findGroup(const std::string& name) {
  if (const struct group* g = ::getgrnam(name.c_str())) return g->gr_gid;
  char* end = nullptr;
  const unsigned long n = std::strtoul(name.c_str(), &end, 10);
  if (!name.empty() && *end == '\0' && n < 0xFFFFFFFFul) return static_cast<gid_t>(n);
  return std::nullopt;
}

// Only a member of a group (or root) may give it a folder.
bool mayUse(gid_t gid) {
  if (::geteuid() == 0 || ::getegid() == gid) return true;
  const int n = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<std::size_t>(n > 0 ? n : 0));
  if (n > 0 && ::getgroups(n, groups.data()) < 0) return false;
  for (gid_t g : groups)
    if (g == gid) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  std::optional<std::string> groupName;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return usage(stdout, 0);
    if (arg == "--group" && i + 1 < argc) {
      groupName = argv[++i];
    } else if (arg.starts_with("--group=")) {
      groupName = std::string(arg.substr(8));
    } else if (arg.starts_with("-")) {
      std::fprintf(stderr, "mksite: unknown option %s\n", argv[i]);
      return usage(stderr, 2);
    } else if (dir.empty()) {
      dir = arg;
    } else {
      return usage(stderr, 2);
    }
  }
  if (dir.empty()) return usage(stderr, 2);

  std::optional<unsigned> group;
  if (groupName) {
    const std::optional<gid_t> gid = findGroup(*groupName);
    if (!gid) {
      std::fprintf(stderr, "mksite: there is no group %s\n", groupName->c_str());
      return 1;
    }
    if (!mayUse(*gid)) {
      std::fprintf(stderr, "mksite: this user is not in the group %s, so cannot give it the site\n",
                   groupName->c_str());
      return 1;
    }
    group = *gid;
  }

  const box::Status st = box::writeNewSite(dir, group);
  if (st.is(box::ErrorCode::FileAlreadyOpen)) {
    std::fprintf(stderr, "mksite: %s holds a site already (its data folder); nothing was changed\n",
                 dir.c_str());
    return 1;
  }
  if (!st) {
    std::fprintf(stderr, "mksite: could not make the site in %s: %s\n", dir.c_str(),
                 box::describe(st.code()).c_str());
    return 1;
  }
  std::printf(
      "new site in %s/data\n"
      "next: cd %s && korvelt, then 4 (Configuration Menu: theatre, prices, printer),\n"
      "1 (Features Menu: films and showtimes), F5 (the sales day) and F1 (the terminal)\n",
      dir.c_str(), dir.c_str());
  return 0;
}
