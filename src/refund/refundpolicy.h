// The refund program's one error policy.
#pragma once

#include "platform/error.h"
#include "refund/refundstate.h"

namespace box {

enum class RefundReaction {
  Continue,      // pass over the failed operation and go on with the next step
  SharingRetry,  // another station holds the file or lock: raise the sharing-conflict flag
};

// The whole table: a refusal by another station raises the flag that the journal step tests;
// every other error is passed over.
constexpr RefundReaction refundReaction(ErrorCode code) {
  return code == ErrorCode::PermissionDenied ? RefundReaction::SharingRetry
                                             : RefundReaction::Continue;
}

inline void noteError(RefundRun& run, Status st) {
  if (!st.isOk() && refundReaction(st.code()) == RefundReaction::SharingRetry)
    run.sharingConflict = true;
}

}  // namespace box
