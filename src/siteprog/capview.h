// Printer capture files as a person reads them: each ticket, stub and form under a heading,
// its text in UTF-8, and the printer's control sequences as short markers in «guillemets»
// («ESC @», «CUT», «<F9><HW2,1><RC025,001>», «<p>»).
#pragma once

#include <string>
#include <string_view>

namespace box {

std::string viewCapture(std::string_view bytes);

}  // namespace box
