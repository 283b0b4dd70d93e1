#include "json/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace tessel {

std::string TypeName(const std::type_info& type) {
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && demangled ? demangled.get() : type.name();
}

std::string ExceptionClassName(const std::exception& e) {
  std::string name = TypeName(typeid(e));
  constexpr std::string_view own = "tessel::";
  if (name.starts_with(own)) name.erase(0, own.size());
  return name;
}

}  // namespace tessel
