// retka1: refunds of terminal 1, started by the terminal in the directory that holds `data`.
#include <cstdio>
#include <exception>

#include "console/console.h"
#include "refund/refund.h"

int main() {
  try {
    auto console = box::openTerminalConsole();
    return box::runRefunds(*console);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "retka1: %s\n", e.what());
    return 1;
  }
}
