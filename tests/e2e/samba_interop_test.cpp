// The file server's example share (packaging/examples/smb.conf) on a real Samba server on
// loopback, with smbclient as a station of the share: the server takes the example as it is, a
// file a DOS station makes is the site group's to read and write under its DOS name, and a
// terminal's lock and a station's lock exclude each other both ways.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "support/pty_harness.h"
#include "support/temp_site.h"

namespace box {
namespace {

namespace fs = std::filesystem;
using test::PtyOptions;
using test::PtyProcess;
using test::TempSite;

constexpr int kWait = 10000;
constexpr const char* kPassword = "box-office-test";

std::optional<std::string> found(const char* program) {
  for (const char* dir : {"/usr/sbin", "/usr/bin"}) {
    const std::string path = std::string(dir) + "/" + program;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return std::nullopt;
}

// A loopback port nothing listens on now.
int freePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

bool listening(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// The example's share section with its path and group made this test's, and its [global]
// lines, which it gives as comments for DOS stations, switched on.
std::string exampleShare(const fs::path& site, const std::string& group, std::string& globals) {
  std::ifstream in(BOX_SOURCE_DIR "/packaging/examples/smb.conf");
  std::string share, line;
  bool inShare = false;
  const std::regex setting(R"(^#    ([a-z][a-z ]*= .*)$)");
  for (std::smatch m; std::getline(in, line);) {
    if (line == "[cinema]") inShare = true;
    if (!inShare) {
      if (std::regex_match(line, m, setting)) globals += "   " + m[1].str() + "\n";
      continue;
    }
    line = std::regex_replace(line, std::regex("/srv/cinema"), site.string());
    share += std::regex_replace(line, std::regex("boxoffice-site"), group) + "\n";
  }
  return share;
}

class SambaShare : public ::testing::Test {
 protected:
  void SetUp() override {
    smbd_ = found("smbd");
    smbclient_ = found("smbclient");
    const auto testparm = found("testparm");
    const auto smbpasswd = found("smbpasswd");
    if (!smbd_ || !smbclient_ || !testparm || !smbpasswd)
      GTEST_SKIP() << "Samba is not installed (tools/bootstrap.sh installs samba and smbclient)";
    if (::geteuid() != 0) GTEST_SKIP() << "a Samba server of its own needs root here";
    ASSERT_TRUE(tmp_.made());
    const fs::path t = tmp_.dir();
    site_ = t / "cinema";
    fs::create_directories(site_ / "data");
    for (const char* d : {"lock", "state", "cache", "private", "run", "ncalrpc"})
      fs::create_directories(t / d);
    port_ = freePort();
    ASSERT_GT(port_, 0);

    // The station's user is root, whose group stands for the site's group here: no user or
    // group is added to the machine.
    std::string globals;
    const std::string share = exampleShare(site_, "root", globals);
    ASSERT_NE(share.find("[cinema]"), std::string::npos);
    std::ostringstream conf;
    conf << "[global]\n"
         << "   netbios name = BOXSERVER\n   workgroup = BOXTEST\n"
         << "   server role = standalone server\n   interfaces = lo\n"
         << "   bind interfaces only = yes\n   smb ports = " << port_ << "\n"
         << "   disable netbios = yes\n   load printers = no\n   printcap name = /dev/null\n"
         << "   disable spoolss = yes\n";
    conf << "   lock directory = " << (t / "lock").string() << "\n"
         << "   state directory = " << (t / "state").string() << "\n"
         << "   cache directory = " << (t / "cache").string() << "\n"
         << "   pid directory = " << (t / "run").string() << "\n"
         << "   ncalrpc dir = " << (t / "ncalrpc").string() << "\n"
         << "   private dir = " << (t / "private").string() << "\n"
         << "   log file = " << (t / "smbd.log").string() << "\n"
         << "   passdb backend = tdbsam:" << (t / "private/passdb.tdb").string() << "\n"
         << globals << "\n"
         << share;
    conf_ = t / "smb.conf";
    TempSite::put(conf_, conf.str());

    // The server takes the example as it stands: no unknown or misplaced parameter.
    const std::string check = *testparm + " -s '" + conf_.string() + "' >" +
                              (t / "testparm.out").string() + " 2>" + (t / "testparm.err").string();
    ASSERT_EQ(std::system(check.c_str()), 0) << TempSite::get(t / "testparm.err");
    const std::string said = TempSite::get(t / "testparm.err");
    EXPECT_EQ(said.find("Unknown parameter"), std::string::npos) << said;
    EXPECT_EQ(said.find("found in service section"), std::string::npos) << said;
    const std::string user = "printf '%s\\n%s\\n' " + std::string(kPassword) + " " + kPassword +
                             " | " + *smbpasswd + " -c '" + conf_.string() +
                             "' -a -s root >/dev/null";
    ASSERT_EQ(std::system(user.c_str()), 0);

    smbdPid_ = ::fork();
    if (smbdPid_ == 0) {
      ::setpgid(0, 0);
      const std::string cf = "--configfile=" + conf_.string();
      ::execl(smbd_->c_str(), "smbd", "--foreground", "--no-process-group", cf.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait);
    while (!listening(port_) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(listening(port_)) << TempSite::get(t / "smbd.log");
  }

  void TearDown() override {
    if (smbdPid_ > 0) {
      ::kill(-smbdPid_, SIGTERM);  // smbd and the child serving each station
      ::waitpid(smbdPid_, nullptr, 0);
    }
  }

  // smbclient as a DOS station of the oldest dialect, on a pseudo-terminal of its own.
  std::unique_ptr<PtyProcess> station() const {
    PtyOptions o;
    o.cwd = tmp_.dir().string();
    o.args = {"//127.0.0.1/cinema",
              "-p",
              std::to_string(port_),
              "-m",
              "NT1",
              "--option=client min protocol=NT1",
              "-U",
              std::string("root%") + kPassword};
    return std::make_unique<PtyProcess>(*smbclient_, o);
  }

  static bool shows(const PtyProcess& p, const std::string& text) {
    for (int row = 1; row <= 25; ++row)
      if (p.rowText(row).find(text) != std::string::npos) return true;
    return false;
  }

  TempSite tmp_{"box-samba"};
  std::optional<std::string> smbd_, smbclient_;
  fs::path site_, conf_;
  int port_ = 0;
  pid_t smbdPid_ = -1;
};

TEST_F(SambaShare, AFileADosStationMakesIsTheSiteGroupsToReadAndWrite) {
  TempSite::put(tmp_.dir() / "ticket.txt", "ADULT\r\n");
  auto dos = station();
  ASSERT_TRUE(dos->waitUntil([&] { return shows(*dos, "smb: \\>"); }, kWait)) << dos->dump();
  dos->sendText("put ticket.txt data\\note1.dat\r");
  dos->sendText("quit\r");
  EXPECT_EQ(dos->waitExit(kWait), 0) << dos->dump();
  // A new short name is stored in upper case, as DOS and the programs store it.
  struct stat st {};
  ASSERT_EQ(::stat((site_ / "data/NOTE1.DAT").c_str(), &st), 0) << dos->dump();
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  EXPECT_EQ(st.st_gid, 0u);  // the forced group: root's, standing in for the site's
  EXPECT_EQ(TempSite::get(site_ / "data/NOTE1.DAT"), "ADULT\r\n") << "bytes as they were";
}

TEST_F(SambaShare, ATerminalsLockAndADosStationsLockExcludeEachOther) {
  TempSite::put(site_ / "data/VENDR1.DAT", "");
  fs::current_path(site_);  // TempSite puts the test's own directory back
  Result<File> terminal = File::openLocked("data\\VENDR1.DAT", OpenMode::Record, LockWait::Try);
  ASSERT_TRUE(terminal);

  // A station of the share asks for the lock (smbclient's only lock is the POSIX one of the
  // protocol's extensions, which the server maps to a lock of its file as it does a DOS
  // station's byte-range lock): it waits while the terminal holds it, and has it once the
  // terminal lets go.
  auto dos = station();
  ASSERT_TRUE(dos->waitUntil([&] { return shows(*dos, "smb: \\>"); }, kWait)) << dos->dump();
  dos->sendText("posix\r");
  dos->sendText("open data/VENDR1.DAT\r");
  std::smatch fnum;
  std::string screen;
  ASSERT_TRUE(dos->waitUntil(
      [&] {
        screen = dos->dump();
        return std::regex_search(screen, fnum, std::regex("fnum ([0-9]+)"));
      },
      kWait))
      << dos->dump();
  dos->sendText("lock " + fnum[1].str() + " w 0 80\r");
  dos->sendText("pwd\r");
  EXPECT_FALSE(dos->waitUntil([&] { return shows(*dos, "Current directory"); }, 1000))
      << "the station's lock was granted over the terminal's\n"
      << dos->dump();
  ASSERT_TRUE(terminal->close());
  ASSERT_TRUE(dos->waitUntil([&] { return shows(*dos, "Current directory"); }, kWait))
      << dos->dump();
  EXPECT_FALSE(shows(*dos, "lock failed")) << dos->dump();

  // Now the station holds it: the menu's probe sees a terminal logged in, and the terminal
  // cannot take its lock.
  EXPECT_EQ(lockConflict("data\\VENDR1.DAT").valueOr(false), true);
  EXPECT_EQ(File::openLocked("data\\VENDR1.DAT", OpenMode::Record, LockWait::Try).code(),
            ErrorCode::PermissionDenied);
  dos->sendText("quit\r");
  EXPECT_EQ(dos->waitExit(kWait), 0) << dos->dump();
  // The server lets go of the station's lock as its session ends.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait);
  while (lockConflict("data\\VENDR1.DAT").valueOr(true) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(File::openLocked("data\\VENDR1.DAT", OpenMode::Record, LockWait::Try));
}

}  // namespace
}  // namespace box
