// The ticket terminal for receipt printers.
#include "terminal/terminal.h"

int main(int argc, char** argv) {
  return box::runTerminal(box::TerminalBuild::Receipt, argc, argv);
}
