#include "update/http_client.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>
#include <ostream>

#include "foundation/file_errors.h"
#include "update/http_errors.h"
#include "update/user_agent.h"

namespace tessel {

namespace {

struct TCurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using TCurlHandle = std::unique_ptr<CURL, TCurlDeleter>;

// curl_global_init is not safe to run twice at once, and a worker thread may
// make the first request of the process.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw EHTTPTransportError(CURLE_FAILED_INIT, "libcurl could not be initialised");
  });
}

// What the callbacks of one transfer share with Get.
struct TTransfer {
  TTransfer(CURL* handle, const THTTPSink& sink, const THTTPProgress& progress, uint64_t maxBodySize)
      : Handle(handle), Sink(sink), Progress(progress), MaxBodySize(maxBodySize) {}
  CURL* Handle;
  const THTTPSink& Sink;
  const THTTPProgress& Progress;
  uint64_t MaxBodySize;
  uint64_t Received = 0;
  bool TooLarge = false;
  long RefusedStatus = 0;
  std::string StatusLine;
  std::exception_ptr CallbackError;
};

long ResponseCode(CURL* handle) {
  long code = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<TTransfer*>(user);
  const size_t length = size * count;
  // Libcurl skips the bodies of the redirects it follows; any other answer
  // but a 2xx is an error page, which must not pass for the release.
  const long code = ResponseCode(transfer.Handle);
  if (code < 200 || code >= 300) {
    transfer.RefusedStatus = code;
    return CURL_WRITEFUNC_ERROR;
  }
  if (transfer.Received + length > transfer.MaxBodySize) {
    transfer.TooLarge = true;
    return CURL_WRITEFUNC_ERROR;
  }
  transfer.Received += length;
  try {
    transfer.Sink(std::span(reinterpret_cast<const uint8_t*>(data), length));
  } catch (...) {
    transfer.CallbackError = std::current_exception();
    return CURL_WRITEFUNC_ERROR;
  }
  return length;
}

// Keeps the last status line, the one of the answer after all redirects.
size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<TTransfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) transfer.StatusLine = line.substr(0, line.find_first_of("\r\n"));
  return size * count;
}

int ReportProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<TTransfer*>(user);
  if (!transfer.Progress) return 0;
  try {
    const std::optional<uint64_t> known = total > 0 ? std::optional<uint64_t>(uint64_t(total)) : std::nullopt;
    return transfer.Progress(uint64_t(received), known) ? 0 : 1;
  } catch (...) {
    transfer.CallbackError = std::current_exception();
    return 1;
  }
}

// "HTTP status 404 Not Found": the code, and the reason phrase when the
// server gave one (HTTP/2 has none).
std::string StatusMessage(long code, const std::string& statusLine) {
  std::string message = "HTTP status " + std::to_string(code);
  const size_t codeAt = statusLine.find(' ');
  const size_t reasonAt = codeAt == std::string::npos ? codeAt : statusLine.find(' ', codeAt + 1);
  if (reasonAt != std::string::npos && reasonAt + 1 < statusLine.size()) message += statusLine.substr(reasonAt);
  return message;
}

void SetPolicy(CURL* handle, const THTTPClient& client) {
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
  // Debian's libcurl keeps its default CA path (/etc/ssl/certs, the system's
  // hashed store) beside a CA file given here, so the file adds to the store.
  if (!client.CAFile.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, client.CAFile.c_str());
  curl_easy_setopt(handle, CURLOPT_USERAGENT, client.UserAgent.c_str());
  // Signals cannot interrupt a worker thread's name look-up safely.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);

  const THTTPLimits& limits = client.Limits;
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(limits.ConnectTimeout.count()));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(limits.Timeout.count()));
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.MaxBodySize));
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, long(limits.LowSpeedBytes));
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, long(limits.LowSpeedTime.count()));
}

void SetCallbacks(CURL* handle, TTransfer& transfer, char* errorBuffer) {
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, ReadHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, ReportProgress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
}

std::string TooLargeMessage(uint64_t limit) { return "The answer is larger than " + std::to_string(limit) + " bytes"; }

// Turns the end of a transfer into the matching error; returns on success.
void RaiseFailure(CURLcode result, const TTransfer& transfer, const char* errorBuffer) {
  if (transfer.CallbackError) std::rethrow_exception(transfer.CallbackError);
  if (transfer.RefusedStatus != 0)
    throw EHTTPStatusError(transfer.RefusedStatus, StatusMessage(transfer.RefusedStatus, transfer.StatusLine));
  if (transfer.TooLarge || result == CURLE_FILESIZE_EXCEEDED)
    throw EHTTPTooLarge(TooLargeMessage(transfer.MaxBodySize));
  if (result == CURLE_ABORTED_BY_CALLBACK) throw EHTTPCancelled("The transfer was cancelled");
  if (result != CURLE_OK)
    throw EHTTPTransportError(result, *errorBuffer ? std::string(errorBuffer) : curl_easy_strerror(result));
  const long code = ResponseCode(transfer.Handle);
  if (code < 200 || code >= 300) throw EHTTPStatusError(code, StatusMessage(code, transfer.StatusLine));
}

}  // namespace

THTTPLimits CheckLimits() { return THTTPLimits{}; }

THTTPLimits DownloadLimits() {
  THTTPLimits limits;
  limits.Timeout = std::chrono::hours(1);
  limits.MaxBodySize = uint64_t(256) << 20;
  limits.LowSpeedBytes = 1024;
  limits.LowSpeedTime = std::chrono::seconds(60);
  return limits;
}

THTTPClient::THTTPClient() : Limits(CheckLimits()), UserAgent(TesselUserAgent()) {}

void THTTPClient::Get(const std::string& url, const THTTPSink& sink) const {
  InitCurlOnce();
  const TCurlHandle handle(curl_easy_init());
  if (!handle) throw EHTTPTransportError(CURLE_FAILED_INIT, "libcurl could not make a request");
  TTransfer transfer(handle.get(), sink, OnProgress, Limits.MaxBodySize);
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
  SetPolicy(handle.get(), *this);
  SetCallbacks(handle.get(), transfer, errorBuffer);
  RaiseFailure(curl_easy_perform(handle.get()), transfer, errorBuffer);
}

void THTTPClient::Get(const std::string& url, std::ostream& stream) const {
  Get(url, [&](std::span<const uint8_t> bytes) {
    stream.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!stream) throw EWriteError("Cannot write the answer of \"" + url + "\"");
  });
}

}  // namespace tessel
