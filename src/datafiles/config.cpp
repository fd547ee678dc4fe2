/*
 * Loads theatre, printer and pole settings and password options into objects the caller owns, and
 * returns a status. Items are found by position alone, so the order of the reads is the file
 * format: moving one shifts those after it. The theatre and pole readers stop at a failure other
 * than an overflow they tolerate, while the printer reader tries its remaining items.
 */
#include "datafiles/config.h"

#include "datafiles/itemtext.h"
#include "datafiles/recordfile.h"
#include "datafiles/station.h"
#include "datafiles/steps.h"

namespace box {

Status readTheatreConfig(TheatreConfig& c) {
  Status kept;
  {
    Result<ItemReader> opened = ItemReader::open(kTheatreConfigFile);
    if (!opened) {
      kept = opened.status();
    } else {
      ItemReader& r = *opened;
      // Each line in the order of the file; the end of the file leaves the rest as they were,
      // a number too large for a 16-bit line only that line.
      bool more = true;
      const auto step = [&](Status st) {
        if (!more) return;
        steps::note(kept, st);
        if (!st && !st.is(ErrorCode::Overflow)) more = false;
      };
      const auto line = [&](std::string& v) {
        if (more) step(r.readLine(v));
      };
      const auto number = [&](float& v) {
        if (more) step(r.readNumber(v));
      };
      const auto int16 = [&](std::int16_t& v) {
        if (more) step(r.readInt16(v));
      };

      line(c.line1);
      line(c.theatreName);
      for (std::string& s : c.siteLines) line(s);
      number(c.line10);
      // Price and tax alternate in the file, and only categories 0 to 3 sit here; 4 and 5 come
      // after line43, followed by their names.
      for (std::size_t i = 0; i < 4; ++i) {
        number(c.basePrice[i]);
        number(c.categoryTax[i]);
      }
      line(c.ticketHeader);
      for (std::size_t i = 0; i < 4; ++i) line(c.categoryName[i]);
      int16(c.blankerMinutes);
      for (std::int16_t& v : c.lines25to36) int16(v);
      line(c.stubOption);
      line(c.tenderPanelSwitch);
      line(c.screenNumberOption);
      line(c.adMessageOption);
      line(c.timeSoldOption);
      line(c.taxOption);
      line(c.line43);
      for (std::size_t i = 4; i < 6; ++i) {
        number(c.basePrice[i]);
        number(c.categoryTax[i]);
      }
      line(c.categoryName[4]);
      line(c.categoryName[5]);
      (void)r.close();
    }
  }
  // The selling price is formed in single precision, as the ticket shows it.
  for (std::size_t i = 0; i < c.categoryPrice.size(); ++i)
    c.categoryPrice[i] = c.basePrice[i] + c.categoryTax[i];
  // The sums are formed even when the file did not open, from whatever prices and taxes the struct
  // then holds.
  return kept;
}

Status readPrinterSettings(PrinterSettings& s, std::string_view file) {
  Result<ItemReader> r = ItemReader::openKept(file, KeptRead::Folder);
  if (!r) {
    s.lineFeeds = 5;
    return r.code();
  }
  Status kept;
  // Any trouble with an item costs the line-feed count; the next item is still read.
  const auto step = [&](Status st) {
    steps::note(kept, st);
    if (!st) s.lineFeeds = 5;
  };
  step(r->readField(s.name));
  std::int16_t feeds = 0;
  Status fst = r->readInt16(feeds);
  step(fst);
  if (fst) s.lineFeeds = lineFeedsOrDefault(feeds);
  // A failure here comes after the count was stored and still puts it back to 5.
  step(r->readField(s.drawerPulse));
  (void)r->close();
  return kept;
}

Status readPoleSettings(PoleSettings& s, int lastItem, std::string_view file) {
  Result<ItemReader> r = ItemReader::openKept(file, KeptRead::Folder);
  if (!r) return r.code();
  Status st = r->readField(s.fitted);
  if (st && (s.fitted == "Y" || s.fitted == "y")) {
    std::string* texts[] = {&s.firstLine, &s.titleFirst, &s.idleMessage, &s.secondLineFromFile,
                            &s.greeting};
    // Item numbers are places in the file: 2 is the port, 3 to 7 map to texts[0] to texts[4]. With
    // lastItem 4 the loop reads the port, firstLine and titleFirst; below 2 it reads nothing.
    for (int item = 2; st && item <= lastItem && item <= 7; ++item) {
      if (item == 2) {
        st = r->readInt16(s.port);
        // A port number too large must not stop the texts after it from being read.
        if (st.is(ErrorCode::Overflow)) st = Status::ok();
      } else {
        st = r->readField(*texts[item - 3]);
      }
    }
  }
  (void)r->close();
  return st;
}

Status readPoleSecondLine(std::string& field, std::string_view file) {
  Result<ItemReader> r = ItemReader::openKept(file, KeptRead::Folder);
  if (!r) return r.code();
  std::string item;
  Status st = r->readField(item);
  (void)r->close();
  if (!st) return st;
  // Pads a short text with spaces and cuts a long one to the fixed width; a failed read has
  // already returned, leaving field alone.
  item.resize(kPoleSecondLineWidth, ' ');
  field = std::move(item);
  return Status::ok();
}

Status readExitPasswordOption(std::string& value) {
  return readTextRecord(kOptionsFile, 9, value, false);
}

Status readStoredPassword(std::string& password) {
  return readTextRecord(kPasswordFile, 1, password, true, Sharing::Private);
}

// Uses the same file as readStoredPassword, with 3 instead of 1, so a change to its layout can
// affect both.
Status readRefundPasswordOption(std::string& value) {
  return readTextRecord(kPasswordFile, 3, value, true, Sharing::Private);
}

}  // namespace box
