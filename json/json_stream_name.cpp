#include "json/json_stream_name.h"

#include <fstream>
#include <sstream>
#include <typeinfo>

#include "json/type_name.h"

namespace tessel {

namespace {

// The standard names: the demangled forms spell out every template argument.
template <class T>
bool IsExactly(const std::ios& stream) {
  return typeid(stream) == typeid(T);
}

}  // namespace

std::string StreamKindName(const std::ios& stream) {
  if (IsExactly<std::ifstream>(stream)) return "std::ifstream";
  if (IsExactly<std::fstream>(stream)) return "std::fstream";
  if (IsExactly<std::ofstream>(stream)) return "std::ofstream";
  if (IsExactly<std::istringstream>(stream)) return "std::istringstream";
  if (IsExactly<std::stringstream>(stream)) return "std::stringstream";
  if (IsExactly<std::ostringstream>(stream)) return "std::ostringstream";
  if (IsExactly<std::istream>(stream)) return "std::istream";
  if (IsExactly<std::iostream>(stream)) return "std::iostream";
  return TypeName(typeid(stream));
}

}  // namespace tessel
