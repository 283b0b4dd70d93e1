#pragma once
// Readable type names for messages and log lines.

#include <exception>
#include <string>
#include <typeinfo>

namespace tessel {

// The demangled C++ name ("std::runtime_error"); the raw name when it does not demangle.
std::string TypeName(const std::type_info& type);

// The class name an exception is logged with: its dynamic type, without the
// program's own namespace ("EJSONParseException", "std::bad_alloc").
std::string ExceptionClassName(const std::exception& e);

}  // namespace tessel
