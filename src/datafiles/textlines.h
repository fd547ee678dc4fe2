// A text file as its lines, each kept with its own line end, so that a writer changes the
// lines it owns and puts every other byte back as it was.
//
// CR LF, a lone LF and a lone CR each end a line, as the item reader takes them; Ctrl-Z (1A
// hex) and whatever follows it is kept after the last line. Lines added past the end take the
// line end of the file's first line (CR LF in a new file).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace box {

class TextLines {
 public:
  static TextLines fromBytes(std::string_view bytes);
  // A missing file gives no lines; any other failure is returned.
  static Result<TextLines> load(std::string_view dosName);

  int count() const { return static_cast<int>(lines_.size()); }
  // Line n (from 1) without its line end; empty past the end.
  std::string_view line(int n) const;
  // Replaces line n, adding empty lines before it when the file is shorter.
  void set(int n, std::string_view text);

  std::string bytes() const;
  // Replaces the file whole (see replaceFile): the old file stays when the write fails.
  Status save(std::string_view dosName) const;

 private:
  void keepApart(int n);

  struct Line {
    std::string text;
    std::string end;
  };
  std::vector<Line> lines_;
  std::string tail_;
  std::string newline_ = "\r\n";
};

// One item standing alone on its line, as the item reader takes it back: quoted when the line
// it replaces was quoted or when the value has a comma or a blank at either end, else as it
// stands. A value holding a double quote or a control character cannot be stored.
std::string itemLine(std::string_view value, std::string_view oldLine);
bool storableItem(std::string_view value);

}  // namespace box
