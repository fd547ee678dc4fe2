// Two sales days, each started again during the day, sold at two terminals with refunds.
//
// Hand count (prices ADULT 6.50, CHILD 4.00, SENIOR 4.50):
//   14 March, 20260314.JNL then .J01:
//     STAR WAGON 2:00   T1 ADULT #100 #101, T2 CHILD #500                     3 sold   17.00
//     STAR WAGON 7:30   T1 ADULT #102, T2 CHILD #501 #502, T2 1 CHILD back    3 sold 1 back 10.50
//     NIGHT TRAIN 9:15  T1 SENIOR #12                                          1 sold    4.50
//     day: 7 sold, 1 refunded, 6 net, 32.00; T1 4 / 24.00, T2 3 sold 1 back / 8.00
//   15 March, 20260315.JNL, .J01, .J02:
//     STAR WAGON 2:00   T1 ADULT #103                                          1 sold    6.50
//     NIGHT TRAIN 9:15  T2 ADULT #13 #14, T2 2 ADULT back; T1 SENIOR #15       3 sold 2 back 4.50
//     day: 4 sold, 2 refunded, 2 net, 11.00; T1 2 / 11.00, T2 2 sold 2 back / 0.00
//   period: 11 sold, 3 refunded, 8 net, 43.00 (60.00 sold, 17.00 back)
#pragma once

#include "journal_lines.h"
#include "site_fixture.h"

namespace box::test {

class ReportSite : public SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    writeCinema();
    put("data/JOURNAL/20260314.JNL",
        ticketLine("14:05:10", "STAR WAGON", "2:00", "******100", "ADULT", "$ 6.50", "1") +
            ticketLine("14:05:10", "STAR WAGON", "2:00", "******101", "ADULT", "$ 6.50", "1") +
            ticketLine("14:06:00", "STAR WAGON", "2:00", "******500", "CHILD", "$ 4.00", "2"));
    // The refund line as the columns lay it out: REFUND at 43, the count at 54-56, the
    // category at 58, the amount at 69, the terminal at 79.
    put("data/JOURNAL/20260314.J01",
        ticketLine("19:01:00", "STAR WAGON", "7:30", "******102", "ADULT", "$ 6.50", "1") +
            ticketLine("19:02:00", "STAR WAGON", "7:30", "******501", "CHILD", "$ 4.00", "2") +
            ticketLine("19:02:00", "STAR WAGON", "7:30", "******502", "CHILD", "$ 4.00", "2") +
            "19:20:00   STAR WAGON   7:30              REFUND       1 CHILD      $ 4.00    2\r\n" +
            ticketLine("21:00:00", "NIGHT TRAIN", "9:15", "*******12", "SENIOR", "$ 4.50", "1"));
    put("data/JOURNAL/20260315.JNL",
        ticketLine("14:10:00", "STAR WAGON", "2:00", "******103", "ADULT", "$ 6.50", "1"));
    put("data/JOURNAL/20260315.J01",
        ticketLine("21:01:00", "NIGHT TRAIN", "9:15", "*******13", "ADULT", "$ 6.50", "2") +
            ticketLine("21:01:00", "NIGHT TRAIN", "9:15", "*******14", "ADULT", "$ 6.50", "2") +
            refundLine("21:30:00", "NIGHT TRAIN", "9:15", "  2", "ADULT", "$13.00", "2"));
    put("data/JOURNAL/20260315.J02",
        ticketLine("21:40:00", "NIGHT TRAIN", "9:15", "*******15", "SENIOR", "$ 4.50", "1"));
    // Files beside the journals that are no journal of a day.
    put("data/JOURNAL/20260314.RPT", "SALES REPORT\r\n");
    put("data/JOURNAL/NOTES.TXT",
        ticketLine("12:00:00", "STAR WAGON", "2:00", "******900", "ADULT", "$ 6.50"));
    put("data/JOURNAL/2026031.JNL",
        ticketLine("12:00:00", "STAR WAGON", "2:00", "******901", "ADULT", "$ 6.50"));
    // A day outside the period.
    put("data/JOURNAL/20260320.JNL",
        ticketLine("12:00:00", "STAR WAGON", "2:00", "******902", "ADULT", "$ 6.50"));
  }

  // The second day open, on its third journal.
  void openSecondDay() { put("data/log.dat", "data\\JOURNAL\\20260315.J02\r\n03-15-2026\r\n"); }
};

}  // namespace box::test
