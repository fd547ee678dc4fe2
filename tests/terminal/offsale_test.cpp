// A sale of a category that the showing does not have on sale is refused by the booking
// itself, whatever keys were lit: nothing of it is written, and the cashier is told.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "datafiles/salerecord.h"
#include "selling/sale_site.h"

namespace box {
namespace {

using test::slurp;

class OffSale : public test::SaleSite {
 protected:
  // Every file a booking writes, as it stands now.
  std::map<std::string, std::string> written() const {
    std::map<std::string, std::string> out;
    for (const char* f :
         {"data/ticknum.dat", "data/DAY0305.JNL", "data/SEAT1.DAT", "data/HOUR1.DAT",
          "data/station1.dat", "data/SALE1.DAT", "data/REFUND.DAT"})
      out[f] = std::filesystem::exists(dir_ / f) ? slurp(dir_ / f) : "<none>";
    return out;
  }
};

TEST_F(OffSale, TheBookingRefusesTicketsOfACategoryNotOnSaleAtItsShowing) {
  FakeClock clock(DateTime{2024, 3, 5, 19, 5, 0, 0});
  SaleOrder order;
  order.feature = 1;
  order.showing = 3;
  order.prices = {6.5f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f};
  order.categoryNames = {"ADULT", "SENIOR", "CHILD", "MATINEE", "GROUP", "STAFF"};
  order.featureTitle = "STAR HOLLOW";
  order.showTimeText = "7:30";
  order.journalName = "data\\DAY0305.JNL";
  order.salesDate = "03-05-2024";
  order.clock = &clock;
  order.onSale = {true, true, false, true, true, true};  // no CHILD at 7:30

  struct Case {
    const char* what;
    Movement movement;
    CategoryCounts counts;
    bool booked;
  };
  const Case cases[] = {
      {"a child among adults", Movement::Sale, {2, 0, 1, 0, 0, 0}, false},
      {"children alone", Movement::Sale, {0, 0, 3, 0, 0, 0}, false},
      {"adults and seniors, no child", Movement::Sale, {2, 1, 0, 0, 0, 0}, true},
      // A take-back gives back what was sold, whatever the schedule says now.
      {"a take-back of a child", Movement::TakeBack, {0, 0, 1, 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    order.movement = c.movement;
    order.counts = c.counts;
    const auto before = written();
    SaleFault fault;
    const Result<BookedSale> booked = bookSaleRecords(order, fault);
    EXPECT_EQ(booked.isOk(), c.booked) << describe(booked.code());
    if (c.booked) continue;
    EXPECT_EQ(fault.code, ErrorCode::InvalidArgument);
    EXPECT_EQ(fault.file, "");
    EXPECT_EQ(written(), before) << "nothing of a refused sale is written";
  }
}

// The terminal books with the on-sale flags of the schedule line its showing came from.
TEST_F(OffSale, TheTerminalTellsTheCashierAndSellsNothing) {
  ctx_->state.showings[2].categoryOnSale = {'Y', 'Y', 'n', 'Y', 'Y', 'Y'};  // 2 adults, 1 child
  const auto before = written();
  std::string told;
  console_.answer = [&told](test::AnswerConsole& c) {
    told = c.text(10, 15, 28) + "|" + c.text(12, 15, 18) + "|" + c.text(14, 15, 15);
    return ' ';
  };
  EXPECT_EQ(commitSale(*ctx_), Continuation::restart());
  EXPECT_EQ(told, "CHILD IS NOT ON SALE AT 7:30|NO TICKET WAS SOLD| PRESS ANY KEY ");
  EXPECT_EQ(slurp(printerOut_), "") << "the drawer or a ticket went out";
  EXPECT_EQ(written(), before);
}

}  // namespace
}  // namespace box
