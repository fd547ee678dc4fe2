#include "manage/program.h"

#include "datafiles/timechanges.h"
#include "platform/dosname.h"
#include "platform/text.h"

namespace box {

namespace {

bool mild(Status st) { return st.is(ErrorCode::FileNotFound) || st.is(ErrorCode::ReadPastEnd); }

void keepWorst(Status& kept, Status st) {
  if (!st && !mild(st) && kept.isOk()) kept = st;
}

std::string quoted(std::string_view v) { return "\"" + std::string(v) + "\""; }

}  // namespace

Status readFeatureSlot(int feature, FeatureSlot& slot) {
  slot = FeatureSlot{};
  Status kept;
  keepWorst(kept, readFeatureFile(feature, slot.info));
  keepWorst(kept, loadSchedule(feature, slot.schedule));
  return kept;
}

Status readProgram(WeekProgram& program) {
  program = WeekProgram{};
  Status kept;
  keepWorst(kept, readRatings(program.ratings));
  keepWorst(kept, readLockouts(program.lockedOut));
  for (int n = 1; n <= kFeatureCount; ++n) {
    FeatureSlot& slot = program.features[static_cast<std::size_t>(n - 1)];
    keepWorst(kept, readFeatureSlot(n, slot));
    slot.locked = program.lockedOut[static_cast<std::size_t>(n - 1)];
  }
  return kept;
}

int showingsInUse(const Schedule& schedule) {
  int n = 0;
  for (const ShowingSlot& s : schedule) n += showingInUse(s.showTime) ? 1 : 0;
  return n;
}

bool sameSchedule(const Schedule& a, const Schedule& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    const ShowingSlot& x = a[i];
    const ShowingSlot& y = b[i];
    const bool used = showingInUse(x.showTime);
    if (used != showingInUse(y.showTime)) return false;
    if (!used) continue;
    if (x.showTime != y.showTime || x.seatCapacity != y.seatCapacity ||
        x.auditorium != y.auditorium)
      return false;
    for (std::size_t c = 0; c < x.categoryOnSale.size(); ++c)
      if (categoryAvailable(x.categoryOnSale[c]) != categoryAvailable(y.categoryOnSale[c]))
        return false;
  }
  return true;
}

std::string checkItemText(std::string_view text) {
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '"') return quoted(text) + " holds a double quote, which the file cannot keep";
    if (b < 32) return quoted(text) + " holds a control character";
  }
  return {};
}

std::string checkShowTime(std::string_view time, std::string_view stored) {
  if (!stored.empty() && time == stored) return {};
  const std::string bad = quoted(time) + " is not a time";
  const std::size_t colon = time.find(':');
  if (time.size() > 5 || colon == std::string_view::npos || colon < 1 || colon > 2 ||
      time.size() != colon + 3)
    return bad;
  for (std::size_t i = 0; i < time.size(); ++i)
    if (i != colon && (time[i] < '0' || time[i] > '9')) return bad;
  if (time[0] == '0') return bad;  // no leading zero
  const int hour = std::stoi(std::string(time.substr(0, colon)));
  const int minute = std::stoi(std::string(time.substr(colon + 1)));
  if (hour < 1 || hour > 12 || minute > 59) return bad;
  return {};
}

std::string checkTitle(std::string_view title, std::string_view stored) {
  if (title == stored) return {};
  if (std::string r = checkItemText(title); !r.empty()) return r;
  if (title.size() > kTitleLimit)
    return quoted(title) + " is longer than " + std::to_string(kTitleLimit) + " characters";
  return {};
}

std::string checkRating(std::string_view rating, const RatingTable& table,
                        std::string_view stored) {
  if (rating == stored) return {};
  if (std::string r = checkItemText(rating); !r.empty()) return r;
  const std::string wanted = upperAscii(trimBlanksRight(rating));
  if (wanted.empty()) return {};
  std::string names;
  for (const std::string& n : table.names) {
    if (n.empty()) continue;
    if (n == wanted) return {};
    names += (names.empty() ? "" : ", ") + n;
  }
  if (names.empty()) return quoted(rating) + " is not a rating: the rating table is empty";
  return quoted(rating) + " is not one of " + names;
}

std::string checkPacked(const Schedule& schedule, int& gap) {
  int firstFree = 0;
  for (int s = 1; s <= kShowingCount; ++s) {
    const bool used = showingInUse(schedule[static_cast<std::size_t>(s - 1)].showTime);
    if (!used && firstFree == 0) firstFree = s;
    if (used && firstFree != 0) {
      gap = firstFree;
      return "showing " + std::to_string(s) + " has a time but showing " +
             std::to_string(firstFree) + " has none: showings in use go from showing 1 up";
    }
  }
  return {};
}

Status saveFeatureSlot(int feature, const FeatureSlot& before, const FeatureSlot& after,
                       std::vector<std::string>& written) {
  const auto schedule = [&]() -> Status {
    if (sameSchedule(before.schedule, after.schedule)) return Status::ok();
    // The day's earlier times first: tickets already sold under them keep their showing.
    Result<std::string> noted = noteShowTimeChanges(feature, after.schedule);
    if (!noted) return noted.status();
    if (!noted->empty()) written.push_back(*noted);
    if (Status st = writeSchedule(feature, after.schedule); !st) return st;
    written.push_back(scheduleFileName(feature));
    bool moved = false;
    if (Status st = keepCurrentShowingInUse(feature, after.schedule, moved); !st) return st;
    if (moved) written.emplace_back(kShowtimeFile);
    return Status::ok();
  };
  const auto title = [&]() -> Status {
    if (before.info.title == after.info.title && before.info.rating == after.info.rating &&
        before.info.item2 == after.info.item2)
      return Status::ok();
    if (Status st = writeFeatureFile(feature, after.info); !st) return st;
    written.push_back(featureFileName(feature));
    return Status::ok();
  };
  // A slot being emptied loses its title first, so no terminal sells it without showings.
  const bool emptied = trimBlanksRight(after.info.title).empty();
  if (Status st = emptied ? title() : schedule(); !st) return st;
  if (Status st = emptied ? schedule() : title(); !st) return st;
  if (before.locked != after.locked) {
    std::array<bool, kFeatureCount> locks{};
    if (Status st = readLockouts(locks); !st && !mild(st)) return st;
    locks[static_cast<std::size_t>(feature - 1)] = after.locked;
    if (Status st = writeLockouts(locks); !st) return st;
    written.emplace_back(kLockoutFile);
  }
  return Status::ok();
}

}  // namespace box
