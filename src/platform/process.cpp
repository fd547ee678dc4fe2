#include "platform/process.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dosname.h"
#include "platform/file.h"

namespace box {
namespace {

bool isExecutable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == sep) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  for (std::string_view w : split(s, ' ')) {
    w = trim(w);
    if (!w.empty()) out.push_back(w);
  }
  return out;
}

// A redirection target: NUL is the bit bucket, anything else a DOS file name.
std::string redirectTarget(std::string_view dosName) {
  if (upperAscii(dosName) == "NUL") return "/dev/null";
  return shellQuote(resolveDosPath(dosName));
}

// Splits ">NUL", ">>LOG.TXT", "2>NUL" and ">" "NUL" into operator and target.
bool takeRedirection(const std::vector<std::string_view>& w, std::size_t& i, std::string& out) {
  std::string_view word = w[i];
  std::string_view op;
  for (std::string_view candidate : {"2>>", "2>", ">>", ">", "<"}) {
    if (word.substr(0, candidate.size()) == candidate) {
      op = candidate;
      break;
    }
  }
  if (op.empty()) return false;
  std::string_view target = word.substr(op.size());
  if (target.empty()) {
    if (i + 1 >= w.size()) return false;
    target = w[++i];
  }
  out += " " + std::string(op) + redirectTarget(target);
  return true;
}

// DOS internal commands and the host programs that do their work.
struct Internal {
  const char* dos;
  const char* host;
  const char* fixedArgs;  // placed before the translated arguments
  bool fileArgs;          // arguments are DOS file names
};
constexpr Internal kInternals[] = {
    {"TYPE", "cat", " --", true},
    {"MORE", "more", "", true},
    {"VER", "uname", " -sr", false},
};

// One stage of a pipeline; empty when its program cannot be found.
std::string translateStage(std::string_view stage) {
  const std::vector<std::string_view> w = words(stage);
  if (w.empty()) return {};
  const std::string verb = upperAscii(w[0]);
  const Internal* internal = nullptr;
  for (const Internal& in : kInternals) {
    if (verb == in.dos) internal = &in;
  }
  const std::string program = findProgram(internal != nullptr ? internal->host : w[0]);
  if (program.empty()) return {};
  std::string out = shellQuote(program);
  if (internal != nullptr) out += internal->fixedArgs;
  for (std::size_t i = 1; i < w.size(); ++i) {
    if (takeRedirection(w, i, out)) continue;
    const bool file = internal != nullptr && internal->fileArgs;
    out += " " + shellQuote(file ? resolveDosPath(w[i]) : std::string(w[i]));
  }
  return out;
}

}  // namespace

std::string shellQuote(std::string_view word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string ownProgramDir() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string findProgram(std::string_view name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string_view::npos) {
    const std::string path(name);
    return name.front() == '/' && isExecutable(path) ? path : std::string();
  }
  std::vector<std::string> names{std::string(name)};
  for (std::string other : {lowerAscii(name), upperAscii(name)}) {
    if (other != names.front() && (names.size() < 2 || other != names.back()))
      names.push_back(other);
  }

  std::vector<std::string> dirs;
  if (std::string own = ownProgramDir(); !own.empty()) dirs.push_back(own);
  if (const char* path = std::getenv("PATH")) {
    for (std::string_view dir : split(path, ':')) {
      // Empty and relative entries would search the current directory.
      if (!dir.empty() && dir.front() == '/') dirs.emplace_back(dir);
    }
  }
  for (const std::string& dir : dirs) {
    for (const std::string& n : names) {
      std::string candidate = dir == "/" ? "/" + n : dir + "/" + n;
      if (isExecutable(candidate)) return candidate;
    }
  }
  return {};
}

// The DOS command lines the programs use, in their Linux forms:
//
//   (empty)                 an interactive shell ($SHELL, else /bin/sh)
//   PROGRAM args > NUL      the program as found by findProgram, output to /dev/null
//   TYPE file               cat -- file   (the DOS name resolved, "C:\" being the site)
//   MORE                    more
//   VER                     uname -sr
//   a | b                   a pipeline of translated stages
//
// A program that cannot be found makes the whole line "exit 127", as a shell reports an
// unknown command, so nothing is ever run from the current directory.
std::string translateDosCommand(std::string_view dosCommand) {
  const std::string_view line = trim(dosCommand);
  if (line.empty()) {
    const char* shell = std::getenv("SHELL");
    const std::string host =
        shell != nullptr && *shell == '/' && isExecutable(shell) ? shell : "/bin/sh";
    return shellQuote(host);
  }
  std::string out;
  for (std::string_view stage : split(line, '|')) {
    std::string translated = translateStage(stage);
    if (translated.empty()) return "exit 127";
    if (!out.empty()) out += " | ";
    out += translated;
  }
  return out;
}

Result<int> runChild(std::string_view shellCommand) {
  const std::string command(shellCommand);
  // As a shell does while a foreground child runs: the interrupt and quit keys are meant
  // for the child, and its end must not be reaped by anyone else.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction oldInt {};
  struct sigaction oldQuit {};
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  sigset_t chld;
  sigset_t oldMask;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigprocmask(SIG_BLOCK, &chld, &oldMask);

  const pid_t pid = ::fork();
  if (pid == 0) {
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const int forkErr = errno;
  int status = 0;
  pid_t done = -1;
  if (pid > 0) {
    do {
      done = ::waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);

  if (pid < 0)
    return forkErr == EAGAIN || forkErr == ENOMEM ? ErrorCode::OutOfMemory : ErrorCode::Internal;
  if (done < 0) return ErrorCode::Internal;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return ErrorCode::Internal;
}

Result<int> runDosCommand(std::string_view dosCommand) {
  return runChild(translateDosCommand(dosCommand));
}

Status replaceWith(std::string_view program, const std::vector<std::string>& args) {
  const std::string path = findProgram(program);
  if (path.empty()) return ErrorCode::FileNotFound;
  std::vector<std::string> argvStore;
  argvStore.emplace_back(program);
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(path.c_str(), argv.data());
  return codeFromErrno(errno, IoContext::Open);
}

std::string systemVersionLine() {
  struct utsname u {};
  if (::uname(&u) != 0) return "Linux";
  return std::string(u.sysname) + " " + u.release;
}

}  // namespace box
