/*
 * Drives several selling processes against one data directory, then checks from the files whether
 * their commits kept the books straight. Site lays out the directory and forks the stations; each
 * goes through runStation, which picks random sales and refunds, commits them by way of
 * SaleStation or commitOneRefund, and logs each before and after. Once the stations have ended,
 * checkSite holds the logs against the journal and the money totals, and the journal against the
 * seat, attendance, ticket number and refund counters. Setting up, running and checking share the
 * same price, name and seed functions, so a change to one of them reaches all three.
 */
#include "stress_site.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <algorithm>
#include <random>
#include <sstream>

#include "console/memconsole.h"
#include "datafiles/counters.h"
#include "datafiles/refundtally.h"
#include "datafiles/salerecord.h"
#include "datafiles/termlock.h"
#include "platform/syscalls.h"
#include "printing/buildtraits.h"
#include "terminal/terminal.h"

namespace box::stress {

namespace fs = std::filesystem;

float categoryPrice(int c) {
  // All are multiples of 0.25, which a float adds without rounding up to about four million.
  // checkSite compares totals with !=, so a price such as 0.10 would bring rounding into that
  // check.
  static constexpr float kPrice[kCategories] = {6.5f, 4.25f, 3.0f, 5.5f, 2.75f, 8.0f};
  return kPrice[c - 1];
}
std::string featureTitle(int f) { return "FEATURE " + std::to_string(f); }
std::string showTimeText(int s) { return std::to_string(s) + ":15"; }
std::string categoryName(int station, int c) {
  return "K" + std::to_string(station) + "CAT" + std::to_string(c);
}
// Feature 2, category 3 starts at 230000. Starts lie at least 10000 apart, so two categories'
// numbers stay distinct until one has sold that many, and they are small enough for a float to
// hold exactly.
float seedTicketNumber(int f, int c) { return static_cast<float>(100000 * f + 10000 * c); }

float Op::amount() const {
  if (refund) {
    float sum = 0.0f;
    for (int c = 1; c <= kCategories; ++c)
      if (qty[c - 1] != 0) sum += static_cast<float>(qty[c - 1]) * categoryPrice(c);
    return sum;
  }
  float sum = 0.0f;
  for (int c = 1; c <= kCategories; ++c)
    for (int i = 0; i < qty[c - 1]; ++i) sum += categoryPrice(c);
  return sum;
}

int Op::tickets() const {
  int n = 0;
  for (int q : qty) n += q;
  return n;
}

// A file that cannot be opened gives an empty string, which the record readers below turn into
// zeros. Binary mode keeps the CR LF pairs that parseJournal splits on.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Records are 128 bytes long and count from 1, so record 3 starts at byte 256; the value is its
// first two bytes in the host's byte order. A record past the end reads as 0, which is how a
// counter not yet written should count.
std::int16_t recordInt16(const std::string& bytes, int record) {
  std::int16_t v = 0;
  const std::size_t at = static_cast<std::size_t>(record - 1) * 128;
  if (bytes.size() >= at + 2) std::memcpy(&v, bytes.data() + at, 2);
  return v;
}

float recordSingle(const std::string& bytes, int record) {
  float v = 0;
  const std::size_t at = static_cast<std::size_t>(record - 1) * 128;
  if (bytes.size() >= at + 4) std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

namespace {

void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

void putSingle(std::string& bytes, int record, float v) {
  const std::size_t at = static_cast<std::size_t>(record - 1) * 128;
  // Grows the string to the end of the record, with zeros in any gap: writing record 2 into an
  // empty string makes 256 bytes, record 1 being all zeros.
  if (bytes.size() < at + 128) bytes.resize(at + 128, '\0');
  std::memcpy(bytes.data() + at, &v, 4);
}

// The files every station shares; the rest of data\ is each station's own.
std::vector<std::string> sharedFiles() {
  std::vector<std::string> names = {"log.dat", "printer1.dat", "ticknum.dat", "refund.dat",
                                    "DAY0305.JNL"};
  for (int f = 1; f <= kFeatures; ++f) {
    names.push_back("SEAT" + std::to_string(f) + ".DAT");
    names.push_back("HOUR" + std::to_string(f) + ".DAT");
  }
  return names;
}

}  // namespace

Site::Site(int stations, const fs::path& under) : stations_(stations) {
  std::string tmpl = (under / "box-stress-XXXXXX").string();
  // mkdtemp writes the name it chose over the X's, so it needs the string's own buffer and root_
  // is taken from it afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
  fs::create_directories(root_ / "data");
  // The journal name and date agree with those SaleStation::Parts puts in the terminal's state,
  // and checkSite reads the journal under the same name.
  spit(shared("log.dat"), "data\\DAY0305.JNL\r\n03-05-2024\r\n");
  spit(shared("printer1.dat"), "GENERIC\r\n1\r\nN\r\n");
  std::string numbers;
  for (int f = 1; f <= kFeatures; ++f)
    for (int c = 1; c <= kCategories; ++c)
      putSingle(numbers, ticketNumberRecord(f, c), seedTicketNumber(f, c));
  spit(shared("ticknum.dat"), numbers);
  // Only files not written above are made here, so the seeded ones keep their contents. The
  // counters start empty and so read as zero.
  for (const std::string& name : sharedFiles())
    if (!fs::exists(shared(name))) spit(shared(name), "");
  for (int k = 1; k <= stations_; ++k) spit(totalsFile(k), "");
}

Site::~Site() {
  if (std::getenv("BOX_KEEP_STRESS_SITE")) {
    std::cerr << "site kept in " << root_ << "\n";
    return;
  }
  // With an error code remove_all reports a failure there instead of throwing a filesystem error
  // out of the destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

pid_t Site::startStation(int k, double seconds, unsigned seed, bool refunds,
                         bool printerFaults) const {
  // Text still in the buffers would be copied into the child by fork and could come out twice.
  std::cout.flush();
  std::cerr.flush();
  const pid_t pid = fork();
  if (pid == 0) {
    int rc = 1;
    try {
      rc = runStation(work_.empty() ? root_ : work_, k, seconds, seed, refunds, printerFaults,
                      root_);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "station %d: %s\n", k, e.what());
    }
    std::fflush(stderr);
    // The child must not return to the caller: unwinding there would run ~Site and delete the
    // directory under the other stations. _exit also skips the exit handlers and static
    // destructors inherited from the parent, hence the explicit flush of stderr.
    _exit(rc);
  }
  // The caller gets the pid to wait for, or -1 when fork failed.
  return pid;
}

struct SaleStation::Parts {
  explicit Parts(int station)
      : console(DateTime{2024, 3, 5, 19, 0, 0, 0}),
        ctx(console, buildTraits(TerminalBuild::Receipt), {}) {
    TerminalState& st = ctx.state;
    st.journalName = "data\\DAY0305.JNL";
    st.salesDate = "03-05-2024";
    st.theatre.theatreName = "Bijou Cinema";
    for (int c = 1; c <= kCategories; ++c) {
      // The station number goes into the name, as in K2CAT3, because parseLine finds out from it
      // who wrote a journal line.
      st.theatre.categoryName[c - 1] = categoryName(station, c);
      st.theatre.categoryPrice[c - 1] = categoryPrice(c);
    }
    st.theatre.stubOption = st.theatre.screenNumberOption = st.theatre.adMessageOption = "N";
    st.theatre.timeSoldOption = st.theatre.taxOption = st.restrictedFlag = "N";
  }
  // console must stay ahead of ctx: members are built in order of declaration, and ctx is
  // constructed with the console.
  MemConsole console;
  TerminalContext ctx;
};

SaleStation::SaleStation(int station) : parts_(std::make_unique<Parts>(station)) {}
// Defined here, where Parts is complete, since unique_ptr needs the whole type to delete it.
SaleStation::~SaleStation() = default;
MemConsole& SaleStation::console() { return parts_->console; }

// One TerminalState serves sale after sale, so the feature, showing, tickets and sale state are
// all set anew before each commitSale.
void SaleStation::enter(int f, int s, const std::array<std::int16_t, kCategories>& qty) {
  TerminalState& st = parts_->ctx.state;
  st.currentFeature = static_cast<std::int16_t>(f);
  st.featureTitle = featureTitle(f);
  st.currentShowing = static_cast<std::int16_t>(s);
  st.showings[s - 1].showTime = showTimeText(s);
  st.showings[s - 1].auditorium = static_cast<std::int16_t>(s);
  st.showings[s - 1].categoryOnSale = {'Y', 'Y', 'Y', 'Y', 'Y', 'Y'};
  st.showTimeText = showTimeText(s);
  st.ticketCount = qty;
  st.sale = SaleState::Entering;
}

bool SaleStation::sellAndTakeBack(int f, int s, const std::array<std::int16_t, kCategories>& qty,
                                  int failing) {
  FaultInjector faults;
  faults.failOnce(Sys::Write, failing, ENOENT);  // the printer is gone: no question is asked
  // The key has to be queued beforehand, as commitSale runs to its end inside this call and
  // nothing could press it later.
  parts_->console.pushKey(' ');                  // the cashier reads what was taken back
  enter(f, s, qty);
  // Both signs are required, the restart and the message on the screen. The message is matched
  // word for word, so rewording it makes every station with printer faults stop with an error.
  return commitSale(parts_->ctx) == Continuation::restart() &&
         parts_->console.text(10, 15, 50).find("TICKETS NOT PRINTED WERE TAKEN BACK") !=
             std::string::npos;
}

bool SaleStation::sell(int f, int s, const std::array<std::int16_t, kCategories>& qty) {
  enter(f, s, qty);
  return commitSale(parts_->ctx) == Continuation::at(Step::AfterSaleRefresh);
}

int runStation(const fs::path& dir, int station, double seconds, unsigned seed, bool refunds,
               bool printerFaults, const fs::path& logs) {
  if (chdir(dir.c_str()) != 0) return 1;
  // The environment is set before the lock is taken and the terminal built, so whatever they read
  // from it is already this station's. Tickets printed to /dev/null are accepted and dropped.
  setenv("BOX_STATION", std::to_string(station).c_str(), 1);
  setenv("LPT1", "/dev/null", 1);
  setenv("COM1", "/dev/box-no-pole", 1);
  setenv("COM2", "/dev/box-no-pole", 1);
  const std::string logName =
      ((logs.empty() ? dir : logs) / ("ops" + std::to_string(station) + ".log")).string();
  const int log = open(logName.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (log < 0) return 1;
  // Writes straight to the descriptor without a buffer, so a B line has left the process before
  // its commit starts and is not lost if the station is killed in the middle. A short write counts
  // as a failure.
  const auto note = [log](const std::string& line) {
    return write(log, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  };

  // A terminal holds its lock file for its whole run, its sale note beside it, and keeps the
  // files of its sales open between them.
  keepFilesOpen(true);
  Result<TerminalLock> lock = TerminalLock::acquire();
  if (!lock) {
    std::fprintf(stderr, "station %d: terminal lock refused (%d)\n", station,
                 codeNumber(lock.code()));
    return 1;
  }
  holdSaleNote(station);

  SaleStation terminal(station);
  MemConsole& console = terminal.console();

  std::mt19937 rng(seed);
  // Both ends are included.
  const auto pick = [&rng](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);

  // The clock is looked at only between commits, so a timed run finishes the commit it is in and
  // its last entry gets its D line.
  while (seconds <= 0 || std::chrono::steady_clock::now() < until) {
    const int f = pick(1, kFeatures);
    const int s = pick(1, kShowings);
    // Three draws in ten ask for a refund. The draw comes before the test of refunds, so it uses
    // up a random number even when refunds are off.
    bool refund = pick(0, 9) < 3 && refunds;
    int k = 0, held = 0;
    if (refund) {
      // As the refund screen does: only what the showing holds can be taken back.
      const std::array<int, kCategories> sold = soldInShowing(f, s);
      std::vector<int> cats;
      for (int c = 1; c <= kCategories; ++c)
        if (sold[c - 1] > 0) cats.push_back(c);
      if (cats.empty()) {
        // Nothing sold in this showing yet, as at the start of a run: the turn becomes a sale.
        refund = false;
      } else {
        k = cats[static_cast<std::size_t>(pick(0, static_cast<int>(cats.size()) - 1))];
        held = sold[k - 1];
      }
    }

    if (refund) {
      // No more than the showing was seen to hold: with 2 sold, q is 1 or 2.
      const int q = pick(1, std::min(3, held));
      if (!note("B R " + std::to_string(f) + " " + std::to_string(s) + " " + std::to_string(k) +
                " " + std::to_string(q) + "\n"))
        return 1;
      std::array<std::string, kCategories> names;
      std::array<float, kCategories> prices{};
      for (int c = 1; c <= kCategories; ++c) {
        names[c - 1] = categoryName(station, c);
        prices[c - 1] = categoryPrice(c);
      }
      commitOneRefund(console, f, s, featureTitle(f), showTimeText(s), names, prices, k, q);
      if (!note("D\n")) return 1;
      continue;
    }

    std::array<std::int16_t, kCategories> q{};
    // One to three picks of one to three tickets each. The same category may come up again, so a
    // sale has 1 to 9 tickets and a single category can hold all 9.
    for (int n = pick(1, 3); n > 0; --n)
      q[pick(0, kCategories - 1)] += static_cast<std::int16_t>(pick(1, 3));
    std::string line = "B S " + std::to_string(f) + " " + std::to_string(s);
    for (std::int16_t v : q) line += " " + std::to_string(v);
    if (!note(line + "\n")) return 1;

    int tickets = 0;
    for (std::int16_t v : q) tickets += v;
    if (printerFaults && pick(0, 2) == 0) {
      // At most the last ticket, so at least one is left to take back.
      const int failing = pick(1, tickets);
      if (!terminal.sellAndTakeBack(f, s, q, failing)) {
        std::fprintf(stderr, "station %d: tickets not printed were not taken back\n", station);
        return 1;
      }
      // The tickets from the failing one on, in printing order.
      std::string back = "B T " + std::to_string(f) + " " + std::to_string(s);
      int before = 0;
      for (std::int16_t v : q) {
        // failing - 1 tickets were printed, and they use up the categories from the first on. With
        // 2, 0 and 3 tickets and failing 4, three were printed: category 1 keeps both, category 3
        // keeps clamp(3 - 2, 0, 3) = 1, and the line ends in 0 0 2 0 0 0.
        back += " " + std::to_string(v - std::clamp(failing - 1 - before, 0, static_cast<int>(v)));
        before += v;
      }
      // One call made both the sale and the take-back, so the sale is closed and the take-back
      // opened together; the D after the branch closes the take-back.
      if (!note("D\n" + back + "\n")) return 1;
    } else if (!terminal.sell(f, s, q)) {
      std::fprintf(stderr, "station %d: a sale did not complete\n", station);
      return 1;
    }
    if (!note("D\n")) return 1;
  }
  (void)lock->release();
  close(log);
  return 0;
}

std::vector<Op> readLog(const fs::path& path) {
  std::vector<Op> ops;
  std::istringstream in(slurp(path));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string tag, kind;
    w >> tag;
    if (tag == "D") {
      // A D line carries no number and belongs to the latest B line, which works because a station
      // has one commit under way at a time.
      if (!ops.empty()) ops.back().done = true;
      continue;
    }
    if (tag != "B") continue;
    Op op;
    w >> kind >> op.feature >> op.showing;
    op.refund = kind == "R" || kind == "T";
    op.takeBack = kind == "T";
    // "B R 2 1 4 3" is 3 tickets of category 4, while S and T lines list all six quantities, as in
    // "B T 2 1 0 0 2 0 0 0".
    if (kind == "R") {
      int c = 0, q = 0;
      w >> c >> q;
      if (c >= 1 && c <= kCategories) op.qty[c - 1] = q;
    } else {
      for (int& v : op.qty) w >> v;
    }
    ops.push_back(op);
  }
  return ops;
}

// A sale gives one line for each ticket, a refund one line for each category with the quantity in
// it. Quantities 2, 0, 3 make five lines as a sale but two as a take-back, with qty 2 and 3.
// checkSite compares line by line, so the category order here has to be the commits' own.
std::vector<JournalLine> linesOf(const Op& op) {
  std::vector<JournalLine> lines;
  for (int c = 1; c <= kCategories; ++c)
    for (int n = 0; n < (op.refund ? (op.qty[c - 1] ? 1 : 0) : op.qty[c - 1]); ++n) {
      JournalLine e;
      e.refund = op.refund;
      e.feature = op.feature;
      e.showing = op.showing;
      e.category = c;
      e.qty = op.refund ? op.qty[c - 1] : 0;
      lines.push_back(e);
    }
  return lines;
}

namespace {

std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// Fills out as the checks go along, so it is to be used only when the result is true.
bool parseLine(const std::string& l, JournalLine& out) {
  // hh:mm:ss, three blanks, "FEATURE f   s:15", a blank fill to column 42, the terminal at 79:
  // the station whose category name the line carries.
  if (l.size() != 79 || l[2] != ':' || l[5] != ':' || l.compare(8, 3, "   ") != 0) return false;
  // Offsets count from 0 here, so this is columns 12 to 42. The text is compared with each feature
  // and showing in play instead of being read for numbers, so a damaged heading is refused.
  const std::string head = trim(l.substr(11, 31));
  bool matched = false;
  for (int f = 1; f <= kFeatures && !matched; ++f)
    for (int s = 1; s <= kShowings && !matched; ++s)
      if (head == featureTitle(f) + "   " + showTimeText(s)) {
        out.feature = f;
        out.showing = s;
        matched = true;
      }
  if (!matched) return false;
  const std::string name = trim(l.substr(57, 11));
  if (name.size() != 6 || name[0] != 'K' || name.compare(2, 3, "CAT") != 0) return false;
  // The station is a single digit: "K10CAT1" has seven characters and fails the length test above,
  // so a site whose journal is to be parsed can have at most 9 stations.
  out.station = name[1] - '0';
  if (l[78] != name[1]) return false;
  out.category = name[5] - '0';
  if (out.category < 1 || out.category > kCategories) return false;
  out.refund = l.compare(42, 6, "REFUND") == 0;
  if (out.refund) {
    // The quantity stands in three characters at offset 53, after REFUND and five blanks.
    out.qty = std::atoi(l.substr(53, 3).c_str());
    return out.qty > 0 && l.compare(48, 5, "     ") == 0;
  }
  const std::string num = l.substr(42, 9);
  // The ticket number is filled with asterisks on the left: "***230000" has its first other
  // character at 3 and reads as 230000. A field of asterisks alone holds no number and is refused.
  const std::size_t digits = num.find_first_not_of('*');
  if (digits == std::string::npos) return false;
  out.number = std::atol(num.c_str() + digits);
  return l[68] == '$';
}

// A piece of a journal as a message shows it: bytes other than printable ASCII as \xNN, a run
// of one such byte (the hole a lost write leaves) as one with its length, and no more than
// 160 characters.
std::string shown(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size() && out.size() < 160;) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t run = 1;
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      while (i + run < bytes.size() && bytes[i + run] == bytes[i]) ++run;
      char hex[32];
      std::snprintf(hex, sizeof hex, run > 1 ? "\\x%02X*%zu" : "\\x%02X", c, run);
      out += hex;
    }
    i += run;
  }
  return out;
}

}  // namespace

std::vector<JournalLine> parseJournal(const std::string& bytes, Findings& f) {
  std::vector<JournalLine> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      f.breaches.push_back("journal ends inside a line at byte " + std::to_string(at) + ": \"" +
                           shown(std::string_view(bytes).substr(at)) + "\"");
      // Without a CR LF there is no next line to go on to.
      break;
    }
    const std::string l = bytes.substr(at, end - at);
    JournalLine jl;
    if (!parseLine(l, jl))
      f.breaches.push_back("journal line not whole at byte " + std::to_string(at) + ": \"" +
                           shown(l) + "\"");
    else
      lines.push_back(jl);
    // Goes on after the CR LF whether or not the line was whole, so one damaged line does not hide
    // those after it.
    at = end + 2;
  }
  f.journalLines = static_cast<long>(lines.size());
  return lines;
}

std::string Findings::report() const {
  std::string s;
  for (std::size_t i = 0; i < breaches.size() && i < 20; ++i) s += breaches[i] + "\n";
  if (breaches.size() > 20) s += "... " + std::to_string(breaches.size() - 20) + " more\n";
  return s;
}

Findings checkSite(const Site& site) {
  Findings f;
  // One slot more than there are stations, so that station k is simply logs[k]; slot 0 stays
  // empty.
  std::vector<std::vector<Op>> logs(static_cast<std::size_t>(site.stations()) + 1);
  for (int k = 1; k <= site.stations(); ++k) {
    logs[k] = readLog(site.logPath(k));
    for (const Op& op : logs[k]) {
      if (!op.done)
        f.breaches.push_back("station " + std::to_string(k) + ": a commit never came back");
      (op.takeBack ? f.takeBacks : op.refund ? f.refunds : f.sales) += 1;
      // Tickets count as sold here even when a take-back follows, because the take-back is an
      // entry of its own.
      if (!op.refund) f.tickets += op.tickets();
    }
  }
  const std::vector<JournalLine> lines = parseJournal(slurp(site.shared("DAY0305.JNL")), f);

  // Each station's commits, in its own order, and each one's lines in one unbroken group.
  std::vector<std::size_t> next(logs.size(), 0);
  std::vector<std::vector<JournalLine>> expected(logs.size());  // lines still due of the open op
  // The station whose commit still has lines due, or 0 between commits, which no station number
  // can be.
  int open = 0;
  std::map<std::pair<int, int>, long> nextNumber;  // (feature, category)
  std::map<std::pair<int, int>, long> soldNet;     // (feature, showing)
  std::map<std::pair<int, int>, long> refunded;    // (feature, category)
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const JournalLine& l = lines[i];
    // i counts the lines that parsed, so after a damaged line this number is lower than the line's
    // place in the file.
    const std::string where = "journal line " + std::to_string(i + 1) + ": ";
    if (l.station < 1 || l.station > site.stations()) {
      f.breaches.push_back(where + "unknown station");
      continue;
    }
    if (open != 0 && open != l.station) {
      f.breaches.push_back(where + "station " + std::to_string(l.station) +
                           " writes inside a commit of station " + std::to_string(open));
    }
    auto& due = expected[l.station];
    if (due.empty()) {
      auto& ops = logs[l.station];
      if (next[l.station] >= ops.size()) {
        f.breaches.push_back(where + "a line no commit of its station made");
        continue;
      }
      // Takes the station's next logged commit and turns its lines round, so that the one due next
      // is at the back and cheap to remove. The commit must have at least one ticket, or back()
      // below would have nothing to return; those runStation logs have one or more.
      due = linesOf(ops[next[l.station]++]);
      std::reverse(due.begin(), due.end());
    }
    const JournalLine e = due.back();
    due.pop_back();
    if (e.refund != l.refund || e.feature != l.feature || e.showing != l.showing ||
        e.category != l.category || e.qty != l.qty)
      f.breaches.push_back(where + "not the line its station's commit should write here");
    // Follows the line just read even if it broke into another station's commit, so the lines
    // after it are judged against the newcomer.
    open = due.empty() ? 0 : l.station;

    const auto fc = std::make_pair(l.feature, l.category);
    const auto fs_ = std::make_pair(l.feature, l.showing);
    if (l.refund) {
      soldNet[fs_] -= l.qty;
      refunded[fc] += l.qty;
    } else {
      soldNet[fs_] += 1;
      auto it = nextNumber.find(fc);
      // Numbers run on through all stations together: the first ticket of a feature and category
      // in the journal must bear the seed, whoever sold it.
      const long want = it == nextNumber.end()
                            ? static_cast<long>(seedTicketNumber(l.feature, l.category))
                            : it->second;
      if (l.number != want)
        f.breaches.push_back(where + "ticket number " + std::to_string(l.number) + ", expected " +
                             std::to_string(want));
      // Continues from the number found, not the one wanted, so a gap is reported once: 110005 in
      // place of 110003 is one breach, and 110006 is expected next.
      nextNumber[fc] = l.number + 1;
    }
  }
  for (int k = 1; k <= site.stations(); ++k)
    if (next[k] != logs[k].size() || !expected[k].empty())
      f.breaches.push_back("station " + std::to_string(k) + ": commits missing from the journal");

  // Counters against the journal.
  const std::string numbers = slurp(site.shared("ticknum.dat"));
  const std::string tally = slurp(site.shared("refund.dat"));
  for (int fe = 1; fe <= kFeatures; ++fe) {
    const std::string seats = slurp(site.shared("SEAT" + std::to_string(fe) + ".DAT"));
    const std::string hours = slurp(site.shared("HOUR" + std::to_string(fe) + ".DAT"));
    for (int s = 1; s <= kShowings; ++s) {
      long sum = 0;
      // Attendance is kept by category and seats by showing, so the six are added up first. Five
      // tickets sold and two refunded must leave 3 in the seats, in this sum and in the journal's
      // net count.
      for (int c = 1; c <= kCategories; ++c) sum += recordInt16(hours, attendanceRecord(s, c));
      const long seat = recordInt16(seats, seatsRecord(s));
      const long journal = soldNet[{fe, s}];
      if (seat != sum || seat != journal)
        f.breaches.push_back("feature " + std::to_string(fe) + " showing " + std::to_string(s) +
                             ": seats " + std::to_string(seat) + ", attendance " +
                             std::to_string(sum) + ", journal " + std::to_string(journal));
    }
    for (int c = 1; c <= kCategories; ++c) {
      const auto fc = std::make_pair(fe, c);
      // The file holds the number the next ticket will get: after four sales from 230000 the last
      // was 230003 and 230004 is stored. With no sale it must still be the seed.
      const long stored = static_cast<long>(recordSingle(numbers, ticketNumberRecord(fe, c)));
      const long want =
          nextNumber.count(fc) ? nextNumber[fc] : static_cast<long>(seedTicketNumber(fe, c));
      if (stored != want)
        f.breaches.push_back("feature " + std::to_string(fe) + " category " + std::to_string(c) +
                             ": next ticket number " + std::to_string(stored) + ", journal says " +
                             std::to_string(want));
      // Take-backs are journalled as refunds, so they are part of this tally too.
      const long t = recordInt16(tally, refundTallyRecord(fe, c));
      if (t != refunded[fc])
        f.breaches.push_back("feature " + std::to_string(fe) + " category " + std::to_string(c) +
                             ": refund tally " + std::to_string(t) + ", journal " +
                             std::to_string(refunded[fc]));
    }
  }

  // Each station's money total: its sales less its refunds, added up as the commits did.
  for (int k = 1; k <= site.stations(); ++k) {
    float total = 0.0f, last = 0.0f;
    for (const Op& op : logs[k]) {
      if (op.refund) {
        // An ordinary refund lowers the total but leaves the last sale alone. A sale of two
        // tickets at 6.50 with one taken back makes 13.00 and then 6.50 in both.
        total -= op.amount();
        if (op.takeBack) last -= op.amount();  // the last sale is what of it printed
      } else {
        total += op.amount();
        last = op.amount();
      }
    }
    const std::string st = slurp(site.totalsFile(k));
    // Record 1 holds the running total and record 10 the last sale. An empty file reads as 0 for
    // both, which is right for a station that committed nothing.
    if (recordSingle(st, 1) != total || recordSingle(st, 10) != last)
      f.breaches.push_back("station " + std::to_string(k) + ": money total " +
                           std::to_string(recordSingle(st, 1)) + ", last sale " +
                           std::to_string(recordSingle(st, 10)) + "; its commits make " +
                           std::to_string(total) + " and " + std::to_string(last));
  }
  return f;
}

}  // namespace box::stress
