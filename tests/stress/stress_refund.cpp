/*
 * Puts the refund program's commit and its reading of a showing's counts behind two plain
 * functions; each call fills a RefundRun of its own, so no run state passes from one refund to the
 * next.
 */
#include "refund/refundcommit.h"
#include "refund/refundfiles.h"
#include "stress_site.h"

namespace box::stress {

void commitOneRefund(Console& console, int feature, int showing, const std::string& title,
                     const std::string& showTime, const std::array<std::string, kCategories>& names,
                     const std::array<float, kCategories>& prices, int k, int q) {
  RefundRun run;
  run.feature = feature;
  run.show = showing;
  run.title = title;
  // Showings and categories count from 1 in the arguments, the arrays from 0.
  run.showTime[static_cast<std::size_t>(showing - 1)] = showTime;
  run.categoryName = names;
  run.categoryPrice = prices;
  run.theatreName = "Bijou Cinema";
  run.refundQuantity[static_cast<std::size_t>(k - 1)] = q;
  commitRefund(console, run);
}

std::array<int, kCategories> soldInShowing(int feature, int showing) {
  RefundRun run;
  run.feature = feature;
  run.show = showing;
  readShowCounts(run);
  return run.soldInCategory;
}

}  // namespace box::stress
