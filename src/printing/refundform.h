// The refund form printed after each committed refund: a receipt-printer form, or a refund
// ticket on a PA 2002 or Boca FGL printer, chosen by printer1.dat item 1 compared exactly.
#pragma once

#include <string>
#include <string_view>

#include "printing/ticket.h"

namespace box {

enum class RefundFormKind { Receipt, Pa2002, Boca };
RefundFormKind refundFormKind(std::string_view printerModel);  // "PA 2002", "BOCA/FGL"

struct RefundFormInput {
  int quantity = 0;           // tickets refunded
  std::string categoryName;   // as read from QVS.CFG
  float price = 0;            // base price plus tax
  float amount = 0;           // quantity x price
  std::string featureTitle;   // as stored
  std::string salesDate;      // data\log.dat item 2
  std::string showTimeText;   // the showing's time text (right-trimmed here)
  std::string theatreName;    // QVS.CFG line 2
  std::string printTimeFlag;  // QVS.CFG line 41: exactly "Y" adds the PA 2002's second time
  std::string printerModel;   // printer1.dat item 1
  std::string drawerMode;     // printer1.dat item 3
  std::string now;            // "hh:mm:ss" (timeOfDayText)
};

struct RefundForm {
  // Sent first: "1CH" CR LF on the FGL printers when the drawer mode is neither "N" nor
  // blank; empty on the receipt form.
  std::string drawerPulse;
  // PA 2002 only, drawer mode "S" in any case: run the drawer utility after the pulse and
  // before the ticket (the commit's drawer step runs it again afterwards).
  bool runDrawerUtilityFirst = false;
  Pieces form;  // one piece per line; printer errors are ignored line by line
  // The category name as the FGL tickets print it and the journal records it: upper case,
  // leading blanks removed. The receipt form leaves it as read.
  std::string journalCategoryName;
};

// N' of the FGL refund tickets: upper case, leading blanks removed, trailing blanks kept.
std::string fglRefundCategoryName(std::string_view categoryName);
// The category name a refund line carries on a station with this printer (printer1.dat item
// 1): as read for a receipt printer, fglRefundCategoryName for the FGL printers.
std::string refundLineCategoryName(std::string_view printerModel, std::string_view categoryName);

RefundForm refundForm(const RefundFormInput& in);

}  // namespace box
