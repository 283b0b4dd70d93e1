#pragma once
// GET over HTTPS for the update server, on libcurl. Only https is spoken, also
// after a redirect (at most five); the server's certificate must chain to the
// system's CA store (or the extra CAFile) and name the host. Every failure
// raises one of the errors of update/http_errors.h.
//
// A client may be used from any thread, one Get at a time; each Get makes its
// own libcurl handle, so clients on several threads do not meet.

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

namespace tessel {

struct THTTPLimits {
  std::chrono::milliseconds ConnectTimeout{5000};
  // The whole request, redirects and body included.
  std::chrono::milliseconds Timeout{20000};
  uint64_t MaxBodySize = 1 << 20;
  // A transfer slower than LowSpeedBytes per second for LowSpeedTime ends
  // with a time-out; 0 bytes switches the check off.
  uint32_t LowSpeedBytes = 0;
  std::chrono::seconds LowSpeedTime{0};
};

// The update check: 20 s in all, an answer of 1 MB at most.
THTTPLimits CheckLimits();

// A release download: up to 256 MB within an hour, ended sooner when it
// moves less than 1 KB a second for a minute.
THTTPLimits DownloadLimits();

// Bytes received so far, and the body's length when the server announced it.
// Returning false cancels the transfer (EHTTPCancelled). Called on the thread
// that runs Get, about once a second even while nothing arrives.
using THTTPProgress = std::function<bool(uint64_t received, std::optional<uint64_t> total)>;

// Takes the body piece by piece, in order. An exception it raises ends the
// transfer and reaches the caller of Get unchanged.
using THTTPSink = std::function<void(std::span<const uint8_t> bytes)>;

class THTTPClient {
 public:
  // CheckLimits, TesselUserAgent, the system's CA store only.
  THTTPClient();

  THTTPLimits Limits;
  std::string UserAgent;
  // A PEM file of CAs trusted besides the system's store (a test server's);
  // empty for none.
  std::string CAFile;
  THTTPProgress OnProgress;

  // Hands the body of a 2xx answer to Sink. Nothing of a failed status's body
  // reaches it; after a transport failure or a cancel it may have had a part.
  void Get(const std::string& url, const THTTPSink& sink) const;

  // The same into Stream; a stream that fails to take the bytes raises
  // EWriteError.
  void Get(const std::string& url, std::ostream& stream) const;
};

}  // namespace tessel
