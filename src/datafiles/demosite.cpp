#include "datafiles/demosite.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "datafiles/counters.h"
#include "datafiles/feature.h"
#include "datafiles/itemtext.h"
#include "datafiles/recordfile.h"
#include "datafiles/refundtally.h"
#include "datafiles/schedule.h"
#include "datafiles/station.h"
#include "platform/dosname.h"
#include "platform/file.h"

namespace box {
namespace {

namespace fs = std::filesystem;

struct DemoFeature {
  int slot;
  const char* title;
  const char* distributor;
  const char* rating;
  const char* synopsis;
  const char* times[kShowingCount];
  int capacity;
  int auditorium;
};

// Four features over 3-7 showings; one title holds a comma, so its file must quote it.
const DemoFeature kFeatures[] = {
    {1,
     "THE LONG VOYAGE HOME",
     "SILVER REEL PICTURES",
     "PG",
     "A lighthouse keeper's daughter sails home across the winter sea.",
     {"1:00", "3:30", "6:00", "8:30", "10:45", "", ""},
     180,
     1},
    {2,
     "DUST, DAWN AND DAYBREAK",
     "HIGH PLAINS FILMS",
     "PG-13",
     "Three drifters and one stolen horse.",
     {"2:15", "7:00", "9:40", "", "", "", ""},
     120,
     2},
    {3,
     "MIDNIGHT AT THE LIGHTHOUSE",
     "NORTHERN LIGHT FILMS",
     "r",
     "Something walks the stairs after the lamp goes out.",
     {"4:00", "7:30", "10:00", "12:15", "", "", ""},
     90,
     3},
    {10,
     "SPACE OTTERS",
     "BRIGHTWATER ANIMATION",
     "G",
     "Otters. In space.",
     {"10:00", "11:30", "1:00", "2:30", "4:00", "5:30", "7:00"},
     60,
     4},
};

struct Category {
  const char* name;
  float base;
  float tax;
};

// What data\QVS.CFG says of a theatre, as far as a new or a demo site sets it.
struct Theatre {
  const char* name;
  const char* manager;
  const char* street;
  const char* city;
  const char* state;
  const char* postcode;
  const char* phone;
  const char* showtimesPhone;
  const char* ticketHeader;
  Category categories[kCategoryCount];
  int blankerMinutes;
  bool stub, screenNumber, timeSold, taxLine;
};

const Theatre kDemoTheatre = {
    .name = "RIVERSIDE PLAZA CINEMA",
    .manager = "M. HOLLOWAY",
    .street = "12 CANAL STREET",
    .city = "RIVERSIDE",
    .state = "OR",
    .postcode = "97000",
    .phone = "555-0100",
    .showtimesPhone = "555-0199",
    .ticketHeader = "THANK YOU FOR COMING",
    .categories = {{"ADULT", 6.25f, 0.25f},
                   {"CHILD", 4.00f, 0.25f},
                   {"SENIOR", 4.50f, 0.25f},
                   {"MATINEE", 4.75f, 0.25f},
                   {"STUDENT", 5.00f, 0.25f},
                   {"GROUP", 3.75f, 0.25f}},
    .blankerMinutes = 5,
    .stub = true,
    .screenNumber = true,
    .timeSold = true,
    .taxLine = true,
};

// A new cinema: a name to change, four categories named and not yet priced, tickets with the
// screen number and the time sold, the screen blanked after 5 idle minutes. The owner sets
// the rest in setpanel.
const Theatre kNewTheatre = {
    .name = "NEW CINEMA",
    .manager = "",
    .street = "",
    .city = "",
    .state = "",
    .postcode = "",
    .phone = "",
    .showtimesPhone = "",
    .ticketHeader = "THANK YOU",
    .categories = {{"ADULT", 0.0f, 0.0f},
                   {"CHILD", 0.0f, 0.0f},
                   {"SENIOR", 0.0f, 0.0f},
                   {"MATINEE", 0.0f, 0.0f},
                   {"", 0.0f, 0.0f},
                   {"", 0.0f, 0.0f}},
    .blankerMinutes = 5,
    .stub = false,
    .screenNumber = true,
    .timeSold = true,
    .taxLine = false,
};

class SiteWriter {
 public:
  explicit SiteWriter(fs::path data) : data_(std::move(data)) {}

  // Host path of a file of the data directory; the name is given as DOS stores it.
  std::string path(const std::string& name) const { return (data_ / name).string(); }

  void text(const std::string& name, const ItemWriter& w) { note(w.save(path(name))); }

  void records(const std::string& name, const auto& fill, Sharing sharing = Sharing::Site) {
    Result<RecordFile> f = RecordFile::open(path(name), sharing);
    if (!f) return note(f.status());
    note(fill(*f));
    note(f->close());
  }

  Status status() const { return first_; }

 private:
  void note(Status st) {
    if (first_ && !st) first_ = st;
  }
  fs::path data_;
  Status first_;
};

std::string twoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v % 100);
  return buf;
}

std::string afterPrefix(const std::string& dosName) {
  return dosName.substr(dosName.find('\\') + 1);  // data\SEAT3.DAT -> SEAT3.DAT
}

void writeTheatreConfig(SiteWriter& site, const Theatre& t) {
  const auto yes = [](bool on) { return on ? "Y" : "N"; };
  const Category* cats = t.categories;
  ItemWriter w;
  w.line("BOX OFFICE CONFIGURATION");
  for (const char* l :
       {t.name, t.manager, t.street, t.city, t.state, t.postcode, t.phone, t.showtimesPhone})
    w.line(l);
  w.number(0).endLine();
  for (int c = 0; c < 4; ++c) {
    w.number(cats[c].base).endLine();
    w.number(cats[c].tax).endLine();
  }
  w.line(t.ticketHeader);
  for (int c = 0; c < 4; ++c) w.line(cats[c].name);
  w.number(static_cast<float>(t.blankerMinutes)).endLine();
  for (int i = 25; i <= 36; ++i) w.number(0).endLine();
  w.line(yes(t.stub));  // 37 stub with each ticket
  w.line("N");
  w.line(yes(t.screenNumber));  // 39 screen number
  w.line("N");                  // 40 no advertising message
  w.line(yes(t.timeSold));      // 41 time sold
  w.line(yes(t.taxLine));       // 42 tax line
  w.line("N");
  for (int c = 4; c < 6; ++c) {
    w.number(cats[c].base).endLine();
    w.number(cats[c].tax).endLine();
  }
  w.line(cats[4].name);
  w.line(cats[5].name);
  site.text("QVS.CFG", w);
}

// The rating table: the usual six, R marking its tickets.
void writeRatings(SiteWriter& site) {
  ItemWriter ratings;
  const char* names[6] = {"G", "PG", "PG-13", "R", "NC-17", "NR"};
  const char* meaning[6] = {"GENERAL AUDIENCES", "PARENTAL GUIDANCE", "PARENTS CAUTIONED",
                            "RESTRICTED",        "ADULTS ONLY",       "NOT RATED"};
  for (const char* n : names) ratings.text(n).endLine();
  for (const char* m : meaning) ratings.text(m).endLine();
  for (int i = 0; i < 6; ++i) ratings.text(i == 3 ? "Y" : "N").endLine();
  site.text("RATINGS.DAT", ratings);
}

void writeLockouts(SiteWriter& site, const std::array<bool, kFeatureCount>& locked) {
  ItemWriter lockout;
  for (bool l : locked) lockout.text(l ? "Y" : "N").endLine();
  site.text("LOCKOUT.DAT", lockout);
}

void writeFeatures(SiteWriter& site) {
  std::array<bool, kFeatureCount> locked{};
  locked[10 - 1] = true;  // the children's matinee is not on sale at the box office today
  for (const DemoFeature& f : kFeatures) {
    ItemWriter item;
    item.text(f.title).endLine().text(f.distributor).endLine().text(f.rating).endLine();
    site.text(afterPrefix(featureFileName(f.slot)), item);

    ItemWriter times;
    for (int s = 0; s < kShowingCount; ++s) {
      const std::string t = f.times[s];
      // Matinee prices only for showings that start before six.
      const int hour = t.empty() ? 0 : std::stoi(t);
      const bool matinee = !t.empty() && (hour < 6 || hour == 12) && hour != 10 && hour != 11;
      times.text(t).number(static_cast<float>(t.empty() ? 0 : f.capacity));
      for (int c = 1; c <= kCategoryCount; ++c)
        times.text(t.empty() ? "N" : c == 4 ? (matinee ? "Y" : "N") : c == 6 ? "N" : "Y");
      times.number(static_cast<float>(f.auditorium)).endLine();
    }
    site.text(afterPrefix(scheduleFileName(f.slot)), times);

    ItemWriter desc;
    desc.line(f.synopsis);
    site.text(afterPrefix(descriptionFileName(f.slot)), desc);

    // The seats and attendance counters of a new day are empty files.
    site.records(afterPrefix(seatsFileName(f.slot)), [](RecordFile&) { return Status::ok(); });
    site.records(afterPrefix(attendanceFileName(f.slot)), [](RecordFile&) { return Status::ok(); });
  }
  writeLockouts(site, locked);
  writeRatings(site);
}

// Terminal n's own printer, pole and second-line settings: the demo's printer and pole, or
// for a new site none of either (no control sequences, 5 line feeds, no drawer).
void writeTerminalSettings(SiteWriter& site, int station, const std::string& printerName,
                           bool demo = true) {
  ItemWriter printer;
  printer.text(printerName).endLine().number(5).endLine().text(demo ? "Y" : "N").endLine();
  site.text(afterPrefix(printerFileName(station)), printer);

  ItemWriter pole;
  if (demo) {
    pole.text("Y").endLine().number(1).endLine().text("THANK YOU").endLine().text("Y").endLine();
    pole.text("NOW SHOWING").endLine().text("Y").endLine().text("Y").endLine();
  } else {
    pole.text("N").endLine().number(0).endLine().text("THANK YOU").endLine().text("Y").endLine();
    pole.text("WELCOME").endLine().text("N").endLine().text("Y").endLine();
  }
  site.text(afterPrefix(poleFileName(station)), pole);

  ItemWriter second;
  second.text(demo ? "ASK ABOUT OUR MIDWEEK SPECIALS" : "").endLine();
  site.text(afterPrefix(poleSecondLineFileName(station)), second);
}

// No password before exit or refunds; the password, blank-padded to the 8 characters typed.
void writeSecurity(SiteWriter& site, std::string_view password) {
  site.records("OPTIONS.DAT", [](RecordFile& f) { return f.writeText(9, "N"); });
  site.records(
      "ZLTPASS.DAT",
      [&](RecordFile& f) {
        std::string padded(password.substr(0, 8));
        padded.resize(8, ' ');
        Status st = f.writeText(1, padded);
        return st ? f.writeText(3, "N") : st;
      },
      Sharing::Private);
}

void writeSettings(SiteWriter& site, const std::string& printerName) {
  writeTerminalSettings(site, 1, printerName);
  writeSecurity(site, "MANAGER");
}

void writeCounters(SiteWriter& site) {
  site.records("TICKNUM.DAT", [](RecordFile& f) {
    for (const DemoFeature& feat : kFeatures)
      for (int c = 1; c <= kCategoryCount; ++c)
        if (Status st = f.writeSingle(ticketNumberRecord(feat.slot, c), 1000.0f); !st) return st;
    return Status::ok();
  });
  site.records("SHOWTIME.DAT", [](RecordFile&) { return Status::ok(); });
  site.records("STATION1.DAT", [](RecordFile&) { return Status::ok(); });
  site.records("REFUND.DAT", [](RecordFile&) { return Status::ok(); });
  site.records(afterPrefix(lastMoveFileName(1)), [](RecordFile& f) { return f.writeInt16(1, 1); });
}

}  // namespace

std::string demoPrinterFor(std::string_view terminal) {
  if (terminal == "vendr1") return "EPSON TM-T85";
  if (terminal == "vendrb1") return "BOCA/FGL";
  if (terminal == "vendrp1") return "PA 2002";
  return {};
}

Status writeDemoTerminal(std::string_view dir, int station, std::string_view terminal) {
  const std::string printerName = demoPrinterFor(terminal);
  if (station < 2 || station > kStationCount || printerName.empty())
    return ErrorCode::InvalidArgument;
  std::error_code ec;
  const fs::path data = fs::absolute(fs::path(dir), ec) / "data";
  if (ec || !fs::is_directory(data, ec)) return ErrorCode::PathNotFound;
  SiteWriter site(data);
  writeTerminalSettings(site, station, printerName);
  site.records(afterPrefix(lastMoveFileName(station)),
               [](RecordFile& f) { return f.writeInt16(1, 1); });
  return site.status();
}

namespace {

// <dir>, <dir>/data and <dir>/data/JOURNAL, each made where missing; a data directory there
// already (in any case) is a site, refused with FileAlreadyOpen before anything is made.
// With `group`, every folder this makes is that group's, with group write and set-group-id.
Result<fs::path> makeSiteFolders(std::string_view dir, std::optional<unsigned> group) {
  std::error_code ec;
  const fs::path root = fs::absolute(fs::path(dir), ec);
  if (ec || dir.empty()) return ErrorCode::PathNotFound;
  const fs::path data = root / "data";
  if (fs::exists(data, ec) || fs::exists(resolveDosPath((root / "DATA").string()), ec))
    return ErrorCode::FileAlreadyOpen;
  std::vector<fs::path> missing;
  for (fs::path p = root; !p.empty() && !fs::is_directory(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.root_path()) break;
  }
  for (auto p = missing.rbegin(); p != missing.rend(); ++p)
    if (Status st = makeHostFolder(p->string(), group); !st) return st;
  if (Status st = makeHostFolder(data.string(), group); !st) return st;
  if (Status st = makeHostFolder((data / "JOURNAL").string(), group); !st) return st;
  return data;
}

}  // namespace

Status writeNewSite(std::string_view dir, std::optional<unsigned> group) {
  Result<fs::path> data = makeSiteFolders(dir, group);
  if (!data) return data.status();
  SiteWriter site(*data);
  writeTheatreConfig(site, kNewTheatre);
  writeTerminalSettings(site, 1, "", false);
  writeSecurity(site, "");
  writeLockouts(site, {});
  writeRatings(site);
  // The first ticket of every feature and category is number 1.
  site.records("TICKNUM.DAT", [](RecordFile& f) {
    for (int n = 1; n <= kFeatureCount; ++n)
      for (int c = 1; c <= kCategoryCount; ++c)
        if (Status st = f.writeSingle(ticketNumberRecord(n, c), 1.0f); !st) return st;
    return Status::ok();
  });
  return site.status();
}

Status writeDemoSite(std::string_view dir, const DateTime& today, std::string_view terminal) {
  const std::string printerName = demoPrinterFor(terminal);
  if (printerName.empty()) return ErrorCode::InvalidArgument;
  Result<fs::path> made = makeSiteFolders(dir, std::nullopt);
  if (!made) return made.status();
  const fs::path data = *made;

  SiteWriter site(data);
  writeTheatreConfig(site, kDemoTheatre);
  writeFeatures(site);
  writeSettings(site, printerName);
  writeCounters(site);

  // The sales day: today's journal, named yyyymmdd as the day start names it, so a day
  // started again on the demo finds this one and opens the next.
  const std::string mm = twoDigits(today.month), dd = twoDigits(today.day);
  const std::string yyyy = std::to_string(today.year);
  ItemWriter log;
  log.text("data\\JOURNAL\\" + yyyy + mm + dd + ".JNL").endLine();
  log.text(mm + "-" + dd + "-" + yyyy).endLine();
  site.text("LOG.DAT", log);
  return site.status();
}

}  // namespace box
