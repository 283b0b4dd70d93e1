#pragma once
// The reader refuses numbers beyond what a double holds ("1e400", an integer
// of 400 digits) even when it is asked for their text only. Such a document
// is read a second time with every number in it replaced by 0, and the
// numbers' own texts are put back in order as the reader reports them.

#include <string>
#include <vector>

namespace tessel {

struct TNumberlessText {
  std::string Text;                  // the JSON text with every number written as 0
  std::vector<std::string> Numbers;  // the numbers' texts in text order
};

// Only a whole number token between value delimiters is replaced: a token the
// reader would refuse for its form ("1.5.3", "01") is left for it to refuse,
// so the replacement never turns an invalid text into a valid one.
TNumberlessText ReplaceNumbers(const std::string& text);

}  // namespace tessel
