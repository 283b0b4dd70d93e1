#pragma once
// The failures of an HTTP GET. Each names its class, because the update log
// writes "Exception " + ClassName() + ": " + message. All derive from
// std::runtime_error, the base every Tessel error shares.

#include <stdexcept>
#include <string>

namespace tessel {

class EHTTPError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  virtual const char* ClassName() const { return "EHTTPError"; }
};

// No answer came: the name did not resolve, the connection or the TLS
// handshake failed (an unknown CA, a certificate of another name), a
// redirect left https or went round more than five times, a time-out.
// CurlCode is libcurl's reason.
class EHTTPTransportError : public EHTTPError {
 public:
  EHTTPTransportError(int curlCode, const std::string& message) : EHTTPError(message), CurlCode(curlCode) {}
  const char* ClassName() const override { return "EHTTPTransportError"; }
  int CurlCode;
};

// The server answered with a status other than 2xx: "HTTP status 404 Not Found".
class EHTTPStatusError : public EHTTPError {
 public:
  EHTTPStatusError(long statusCode, const std::string& message) : EHTTPError(message), StatusCode(statusCode) {}
  const char* ClassName() const override { return "EHTTPStatusError"; }
  long StatusCode;
};

// The answer was longer than the request allowed; what came so far was
// already handed on.
class EHTTPTooLarge : public EHTTPError {
 public:
  using EHTTPError::EHTTPError;
  const char* ClassName() const override { return "EHTTPTooLarge"; }
};

// The progress callback asked to stop. The caller's own decision, so callers
// treat it as no error.
class EHTTPCancelled : public EHTTPError {
 public:
  using EHTTPError::EHTTPError;
  const char* ClassName() const override { return "EHTTPCancelled"; }
};

}  // namespace tessel
