#include "update/update_version.h"

#include "foundation/text_funcs.h"

namespace tessel {

double VersionNumber(const std::string& text) {
  std::string t = text;
  const size_t dot = t.rfind('.');
  const size_t p = dot == std::string::npos ? 0 : dot + 1;  // 1-based position of the last "."
  // Exactly one character after the last "." (or a one-character text): "0" goes in front of it.
  if (t.size() == p + 1) t = t.substr(0, p) + "0" + t.substr(p);
  double value = 0;
  return TextToFloat(t, value) ? value : 0;
}

}  // namespace tessel
