// The ticket terminal for the PA2002 ticket printer.
#include "terminal/terminal.h"

int main(int argc, char** argv) { return box::runTerminal(box::TerminalBuild::Pa2002, argc, argv); }
