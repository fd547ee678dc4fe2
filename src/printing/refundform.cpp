/*
 * Builds the form for a refund and the category name that goes with it. refundForm picks one of
 * three layouts from the printer model, settles the category name, and for the FGL printers also
 * works out the drawer pulse and whether the drawer utility runs first. The layout functions only
 * collect rows; sending them, and the drawer steps before them, is left to the caller. Price and
 * amount are printed as given, so the caller must have made them agree with the quantity.
 */
#include "printing/refundform.h"

#include <utility>

#include "datafiles/mask.h"
#include "printing/text.h"

namespace box {

using namespace printing_text;

namespace {

// The last test that holds picks the mask, so values just past a boundary (9.50, 99.50)
// get the wider mask.
std::string_view quantityMask(int q) {
  // Whole numbers meet just one of these tests, so 9 gives "#", 10 gives "##" and 1000 gives
  // "####". Zero and negative quantities also get "#".
  std::string_view mask = "#";
  if (q < 10) mask = "#";
  if (q > 9 && q < 100) mask = "##";
  if (q > 99 && q <= 999) mask = "###";
  if (q > 999) mask = "####";
  return mask;
}

// The tests overlap for fractions and must stay separate: 999.50 fails the third and passes the
// fourth, giving "$####.##", while 9.50 passes the first and is then overruled by the second. An
// else-if chain would stop at the narrower mask.
std::string_view moneyMask(float v) {
  std::string_view mask = "$#.##";
  if (v < 10) mask = "$#.##";
  if (v > 9 && v < 100) mask = "$##.##";
  if (v > 99 && v <= 999) mask = "$###.##";
  if (v > 999) mask = "$####.##";
  return mask;
}

Pieces receiptForm(const RefundFormInput& in) {
  const std::string doubleRule(21, '\xcd');
  std::string title(trim(in.featureTitle));
  // Both pads and cuts, so the title always fills 16 places; trimming first keeps leading blanks
  // from using them up.
  title.resize(16, ' ');

  Rows f;
  f.bytes("\x1b\x40");
  f.bytes("\x1b\x21\x34");
  f.line(in.quantity > 1 ? "   TICKET REFUNDS" : "   TICKET REFUND");
  f.line(doubleRule);
  f.bytes("\x1b\x40");
  f.bytes("\x1b\x21\x35");
  // The blank after \xb3 also ends the hex escape. A digit or a letter from a to f placed there
  // would be read as part of it.
  f.line("  FEATURE\xb3 " + title);
  f.line("DATE/TIME\xb3 " + in.salesDate + "  " + std::string(trim(in.showTimeText)));
  // The name is trimmed for the paper only; the journal name on this path keeps its blanks.
  f.line("   SERIES\xb3 " + std::string(trim(in.categoryName)) + " " +
         formatMask(moneyMask(in.price), in.price));
  f.line("  REFUNDS\xb3 " + formatMask(quantityMask(in.quantity), static_cast<float>(in.quantity)));
  f.line("    TOTAL\xb3 " + formatMask(moneyMask(in.amount), in.amount));
  f.bytes("\x1b\x21\x34");
  f.line(doubleRule);
  f.bytes("\x1b\x40");
  f.line("");
  f.line("REASON:   ( ) Overpunch   ( ) Cash Refund");
  f.line(std::string(42, '_'));
  f.line(std::string(42, '_'));
  f.line("");
  f.line("FOR CIRCUIT REFUND VERIFICATION PURPOSES: ");
  f.line("Customer Name\xb3____________________________");
  f.line("Mail Address \xb3____________________________");
  f.line("City/St/Zip  \xb3____________________________");
  f.line("Daytime Phone\xb3____________________________");
  for (int i = 0; i < 4; ++i) f.line("");
  // The explicit length keeps the closing zero byte, at which a plain C string would end.
  f.line(std::string("\x1b\x50\x00", 3));
  // The same bytes as kFullCut in receipt.cpp, sent last so that everything above is already on
  // the paper.
  f.bytes("\x1b\x69");
  return f.take();
}

// The name comes ready made from refundForm, so the ticket and the journal carry the same text.
Pieces pa2002Form(const RefundFormInput& in, const std::string& name) {
  const std::string show(trimRight(in.showTimeText));
  Rows f;
  f.line("<F1><HW1,1>");
  f.line("<F9><HW2,1><RC003,001>Cashier:");
  f.line("<F5><HW2,2><RC043,001>" + in.theatreName);
  f.line("<EI><F5><HW5,6><RC075,001>REFUND<F2><HW3,1><RC075,001><DI>");
  f.line("<NR><F5><HW4,2><RC175,001>" + in.featureTitle);
  f.line("<NR><F5><HW2,2><RC245,001>" + in.salesDate + "  " + show);
  // The width is fixed here, unlike on the receipt form: a price from 100 up no longer fits and
  // gets the "%" mark.
  f.line("<NR><F5><HW2,2><RC275,001>" + name + formatMask("  $##.##", in.price));
  f.line("<NR><F5><HW2,2><RC305,001>TOTAL REFUNDS: " +
         formatMask("   ####", static_cast<float>(in.quantity)));
  f.line("<NR><F5><HW2,2><RC335,001>CASH REFUNDED: " + formatMask("$###.##", in.amount));
  f.line("<NR><RR><F9><HW1,1><RC010,460>" + in.now + "<NR>");
  if (in.printTimeFlag == "Y") f.line("<NR><F9><HW1,1><RC002,660>" + in.now);
  f.line("<RR><EI><F9><HW4,4><RC035,760>REFUND<DI>");
  f.line("<RR><F9><HW1,1><RC005,640>CIRCUIT VERIFICATION INFO:");
  f.line("<F3><HW1,1><RC005,600>NAME:--------------------");
  f.line("<F3><HW1,1><RC005,530>PH.#:--------------------");
  f.bytes("<p>");
  return f.take();
}

// Differs from pa2002Form in more than positions: the time is printed once whatever printTimeFlag
// says, and there is a line for the reason.
Pieces bocaForm(const RefundFormInput& in, const std::string& name) {
  const std::string show(trimRight(in.showTimeText));
  Rows f;
  f.line("<F1><HW1,1>");
  f.line("<F9><HW1,1><RC003,001>Cashier:");
  f.line("<F9><HW1,1><RC043,001>" + in.theatreName);
  f.line("<EI><F6><HW1,1><RC075,001>REFUND<F2><HW3,1><RC075,001><DI>");
  f.line("<NR><F2><HW3,2><RC140,001>" + in.featureTitle);
  f.line("<NR><F9><HW1,1><RC200,001>" + in.salesDate + "  " + show);
  f.line("<NR><F9><HW1,1><RC225,001>" + name + formatMask("  $##.##", in.price));
  f.line("<NR><F9><HW1,1><RC250,001>TOTAL REFUNDS: " +
         formatMask("   ####", static_cast<float>(in.quantity)));
  f.line("<NR><F9><HW1,1><RC275,001>CASH REFUNDED: " + formatMask("$###.##", in.amount));
  f.line("<NR><F9><HW1,1><RC100,230>" + in.now + "<NR>");
  f.line("<F9><HW1,1><RC350,001>CIRCUIT VERIFICATION INFO:");
  f.line("<F9><HW1,1><RC400,001>NAME:                    ");
  f.line("<F9><HW1,1><RC450,001>PH.#:                    ");
  f.line("<F9><HW1,1><RC500,001>REASON FOR REFUND:       ");
  f.line("<F9><HW1,1><RC590,001>Staple With Original Tickets");
  f.bytes("<p>");
  return f.take();
}

}  // namespace

// Another spelling, other case or an empty model counts as a receipt printer.
RefundFormKind refundFormKind(std::string_view printerModel) {
  if (printerModel == "PA 2002") return RefundFormKind::Pa2002;
  if (printerModel == "BOCA/FGL") return RefundFormKind::Boca;
  return RefundFormKind::Receipt;
}

// "  Adult " becomes "ADULT ", with the trailing blank still there.
std::string fglRefundCategoryName(std::string_view categoryName) {
  return upper(trimLeft(categoryName));
}

std::string refundLineCategoryName(std::string_view printerModel, std::string_view categoryName) {
  if (refundFormKind(printerModel) == RefundFormKind::Receipt) return std::string(categoryName);
  return fglRefundCategoryName(categoryName);
}

RefundForm refundForm(const RefundFormInput& in) {
  RefundForm out;
  const RefundFormKind kind = refundFormKind(in.printerModel);
  // Set before the kinds part ways, so that the early return for the receipt form carries it too.
  out.journalCategoryName = refundLineCategoryName(in.printerModel, in.categoryName);
  if (kind == RefundFormKind::Receipt) {
    out.form = receiptForm(in);
    // Leaves the pulse empty and the utility flag false, whatever the drawer mode is.
    return out;
  }
  if (drawerPulseWanted(in.drawerMode)) out.drawerPulse = fglDrawerPulse();
  out.runDrawerUtilityFirst = kind == RefundFormKind::Pa2002 && drawerUtilityWanted(in.drawerMode);
  out.form = kind == RefundFormKind::Pa2002 ? pa2002Form(in, out.journalCategoryName)
                                            : bocaForm(in, out.journalCategoryName);
  return out;
}

}  // namespace box
