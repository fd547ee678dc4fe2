// The ticket terminal for Boca FGL ticket printers.
#include "terminal/terminal.h"

int main(int argc, char** argv) { return box::runTerminal(box::TerminalBuild::Boca, argc, argv); }
