// The two error policies of the terminal: one table for its steps, one for its screen and
// data-file operations.
#include "datafiles/mask.h"
#include "platform/dosname.h"
#include "platform/file.h"
#include "terminal/terminal.h"
#include "terminal/termtext.h"

namespace box {

using namespace term;

namespace {

void showDiskFull(Screen& s) {
  s.color(kLightGrey, kBlack);
  s.cls();
  s.locate(12, 20);
  s.print("Quorvane Cinema Error:  DISK FULL");
}

Continuation genericErrorScreen(TerminalContext& ctx, ErrorCode code) {
  Screen& s = ctx.screen();
  s.color(kBrightWhite, kBlack);
  s.cls();
  put(s, 10, 15, kBrightWhite, kBlack,
      "Runtime Error #" + plainNumber(static_cast<float>(codeNumber(code))));
  if (code == ErrorCode::DeviceFault) put(s, 11, 15, kBrightWhite, kBlack, "Device Fault");
  if (code == ErrorCode::DeviceUnavailable)
    put(s, 11, 15, kBrightWhite, kBlack, "Device Unavailable");
  put(s, 12, 15, kBlack, kLightGrey, " PRESS ANY KEY ");
  readKeyWithCursor(ctx.console);
  return Continuation::restart();
}

}  // namespace

Continuation handleTerminalError(TerminalContext& ctx, ErrorCode code) {
  switch (code) {
    case ErrorCode::Ok:
    case ErrorCode::InvalidArgument:
    case ErrorCode::BadFile:
    case ErrorCode::FileNotFound:
    case ErrorCode::FileAlreadyOpen:
    case ErrorCode::ReadPastEnd: return Continuation::resume();
    case ErrorCode::Internal:
    case ErrorCode::DeviceTimeout:
    case ErrorCode::RecordOverflow: return Continuation::restart();
    case ErrorCode::DeviceIo:
    case ErrorCode::BadRecordLength:
      // Close all open files except the terminal lock file: every file is owned by its step
      // and already closed with it.
      return Continuation::resume();
    case ErrorCode::DiskFull: showDiskFull(ctx.screen()); return Continuation::resume();
    case ErrorCode::PermissionDenied: ctx.state.refused = true; return Continuation::resume();
    // A file this station may not write never clears by waiting: the step passes over it.
    // A sale stops on its own screen before anything of it is written (showSaleRefused).
    case ErrorCode::AccessDenied: return Continuation::resume();
    case ErrorCode::PathAccess: showSharingViolation(ctx); return Continuation::restart();
    case ErrorCode::DeviceFault:
    case ErrorCode::OutOfPaper:
      if (ctx.state.noPrint) return Continuation::resume();
      return genericErrorScreen(ctx, code);
    default: return genericErrorScreen(ctx, code);
  }
}

Continuation handleLibraryError(TerminalContext& ctx, ErrorCode code) {
  Screen& s = ctx.screen();
  switch (code) {
    case ErrorCode::PermissionDenied: ctx.state.refused = true; return Continuation::resume();
    // A file this station may not write never clears by waiting: the step passes over it.
    // A sale stops on its own screen before anything of it is written (showSaleRefused).
    case ErrorCode::AccessDenied: return Continuation::resume();
    case ErrorCode::PathAccess: showSharingViolation(ctx); return Continuation::restart();
    case ErrorCode::DiskFull: showDiskFull(s); return Continuation::resume();
    case ErrorCode::DeviceIo:
      s.color(kLightGrey, kBlack);
      s.cls();
      s.locate(12, 20);
      s.print("Quorvane Cinema Error:  DEVICE I/O ERROR");
      pauseMs(ctx.console, 1000);
      pauseMs(ctx.console, 1000);
      return Continuation::restart();
    default:
      // Illegal function call, field overflow, file already open, file not found and every
      // other failure: the step is skipped.
      return Continuation::resume();
  }
}

namespace {

// The first reaction that ends the run is the one the run ends by.
bool keep(TerminalContext& ctx, const Continuation& reaction) {
  if (!reaction.resumes() && !ctx.ending) ctx.ending = reaction;
  return false;
}

}  // namespace

bool checkTerminal(TerminalContext& ctx, Status status) {
  if (status.isOk()) return true;
  if (ctx.ending) return false;  // the run is ending: no second screen
  return keep(ctx, handleTerminalError(ctx, status.code()));
}

bool checkLibrary(TerminalContext& ctx, Status status) {
  if (status.isOk()) return true;
  if (ctx.ending) return false;
  return keep(ctx, handleLibraryError(ctx, status.code()));
}

Continuation showSaleRefused(TerminalContext& ctx, ErrorCode code, const std::string& file) {
  Screen& s = ctx.screen();
  ctx.state.sale = SaleState::Idle;
  ctx.console.flushKeys();
  switch (code) {
    case ErrorCode::DiskFull:
      // Readable until a key; the restart draws the sale screen whole again.
      showDiskFull(s);
      put(s, 14, 20, kBlack, kLightGrey, " PRESS ANY KEY ");
      readKeyWithCursor(ctx.console);
      return Continuation::restart();
    case ErrorCode::AccessDenied:
      s.color(kBrightWhite, kBlack);
      s.cls();
      put(s, 10, 15, kBrightWhite, kBlack, "CANNOT WRITE " + upperAscii(file));
      put(s, 11, 15, kBrightWhite, kBlack,
          leadsOutOfSite(file) ? "THE FILE IS A LINK OUT OF THE SITE"
                               : "THE FILE IS READ-ONLY OR ACCESS IS DENIED");
      put(s, 12, 15, kBrightWhite, kBlack, "NO TICKET WAS SOLD");
      put(s, 14, 15, kBlack, kLightGrey, " PRESS ANY KEY ");
      readKeyWithCursor(ctx.console);
      return Continuation::restart();
    default: {
      const Continuation c = handleTerminalError(ctx, code);
      // A sale is never half made: a failure the table would pass over still stops it.
      if (c.resumes()) return genericErrorScreen(ctx, code);
      return c;
    }
  }
}

}  // namespace box
