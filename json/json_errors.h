#pragma once
// The errors of the JSON document wrapper. All derive from std::runtime_error,
// the base every Tessel error shares, so one handler can catch them all.

#include <stdexcept>

namespace tessel {

// Access, lookup and conversion failures of a document and its wrappers.
class EJSONException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text, byte array, stream or file that holds no JSON object or array.
class EJSONParseException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A number or text that cannot become the value asked for: a fraction asked
// for as an integer, Base64 that does not decode, a float list item that is
// no number. TryGetWord and TryGetInt let it through on purpose.
class EJSONConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value asked for as a kind it is not (AsString on an object, AsBool on a number).
class EJSONInvalidCast : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tessel
