// A shared data directory worked by several stations at once, each a real process running the
// terminal's sale commit and the refund program's commit, and the checks of what they leave.
//
// Every station works in the site's own directory as terminal k of BOX_STATION, as the PCs
// of a site do: all share the counters and the journal while each keeps its own lock file,
// sale note and money total (data\stationK.dat).
//
// Each station logs the sales and refunds it makes, one "B ..." line before it starts one and
// a "D" line once the commit came back, so the checks know what was reported done and what was
// cut short. The tickets of a sale that did not print are logged as a take-back after it.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace box {
class Console;
class MemConsole;
}  // namespace box

namespace box::stress {

inline constexpr int kFeatures = 3;  // features in play
inline constexpr int kShowings = 3;  // showings of each
inline constexpr int kCategories = 6;

// Category c's price; exact in binary, so money sums are exact too.
float categoryPrice(int c);
std::string featureTitle(int f);
std::string showTimeText(int s);
// Station k's name for category c; the journal shows whose line it is.
std::string categoryName(int station, int c);
// The first ticket number of feature f, category c.
float seedTicketNumber(int f, int c);

struct Op {
  bool refund = false;
  bool takeBack = false;  // a refund of the tickets of the sale before that did not print
  int feature = 0, showing = 0;
  std::array<int, kCategories> qty{};  // a refund has one category set, a take-back any
  bool done = false;                   // the commit came back
  float amount() const;  // a sale summed ticket by ticket as the commit does; a refund by category
  int tickets() const;
};

// One station's log, in order.
std::vector<Op> readLog(const std::filesystem::path& log);

class Site {
 public:
  // Makes the site in a new temporary directory; `stations` stations, station 1 included.
  explicit Site(int stations, const std::filesystem::path& under = "/tmp");
  ~Site();
  Site(const Site&) = delete;
  Site& operator=(const Site&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // Station k's money total file.
  std::filesystem::path totalsFile(int k) const {
    return shared("station" + std::to_string(k) + ".dat");
  }
  std::filesystem::path logPath(int k) const {
    return root_ / ("ops" + std::to_string(k) + ".log");
  }
  std::filesystem::path shared(const std::string& name) const { return root_ / "data" / name; }
  int stations() const { return stations_; }

  // Forks station k, which sells and refunds at random until `seconds` have passed (or, with
  // 0, until it is killed) and then ends with 0; anything unexpected ends it with 1. Without
  // `refunds` it only sells. With `printerFaults` the printer fails in the middle of some
  // sales, and the tickets not printed are taken back.
  pid_t startStation(int k, double seconds, unsigned seed, bool refunds = true,
                     bool printerFaults = false) const;
  // The stations work in `dir`, the same site seen through a share; their logs stay in root().
  void workIn(const std::filesystem::path& dir) { work_ = dir; }

 private:
  std::filesystem::path root_;
  std::filesystem::path work_;  // where the stations work: root_ unless a share is between
  int stations_;
};

// The refund program's commit of q tickets of category k (and its reading of what the showing
// holds), kept apart from the terminal's headers.
void commitOneRefund(Console& console, int feature, int showing, const std::string& title,
                     const std::string& showTime, const std::array<std::string, kCategories>& names,
                     const std::array<float, kCategories>& prices, int k, int q);
std::array<int, kCategories> soldInShowing(int feature, int showing);

// Station k's terminal at its sale screen, in this process and the current directory: a sale
// entered and committed as the space bar does.
class SaleStation {
 public:
  explicit SaleStation(int station);
  ~SaleStation();
  SaleStation(const SaleStation&) = delete;
  SaleStation& operator=(const SaleStation&) = delete;
  // True when the commit went back to the sale screen (step 9), as a finished one does.
  bool sell(int feature, int showing, const std::array<std::int16_t, kCategories>& qty);
  // A sale whose printer fails, without a question, at the `failing`-th ticket: true when the
  // tickets from there on were taken back and the terminal restarts, as it then does.
  bool sellAndTakeBack(int feature, int showing, const std::array<std::int16_t, kCategories>& qty,
                       int failing);
  MemConsole& console();

 private:
  // The sale entered at the sale screen: its feature, showing and tickets, as the keys leave it.
  void enter(int feature, int showing, const std::array<std::int16_t, kCategories>& qty);

  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// The station's work, in the calling process (it changes the current directory); its log in
// `logs` (`dir` when empty).
int runStation(const std::filesystem::path& dir, int station, double seconds, unsigned seed,
               bool refunds = true, bool printerFaults = false,
               const std::filesystem::path& logs = {});

// A journal line taken apart.
struct JournalLine {
  bool refund = false;
  int station = 0, feature = 0, showing = 0, category = 0;
  long number = 0;  // ticket
  int qty = 0;      // refund
};

// The journal lines a sale or refund writes, in order (numbers and stations left out).
std::vector<JournalLine> linesOf(const Op& op);

// Everything on disk after a run, and the breaches of the rules found in it.
struct Findings {
  std::vector<std::string> breaches;
  long sales = 0, refunds = 0, takeBacks = 0, tickets = 0, journalLines = 0;
  bool ok() const { return breaches.empty(); }
  std::string report() const;
};

// Splits the journal bytes into lines and takes each apart; a line that is not whole is a
// breach.
std::vector<JournalLine> parseJournal(const std::string& bytes, Findings& f);

// Checks the invariants of a run in which every station ended its last commit.
Findings checkSite(const Site& site);

// Small file helpers on host paths.
std::string slurp(const std::filesystem::path& p);
std::int16_t recordInt16(const std::string& bytes, int record);
float recordSingle(const std::string& bytes, int record);

}  // namespace box::stress
