// The update client against a real nginx and the scripted fault server.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "foundation/file_errors.h"
#include "update/http_client.h"
#include "update/http_errors.h"
#include "update/test_servers_fixture.h"
#include "update/user_agent.h"

namespace tessel {
namespace {

using test::FaultServer;
using test::NginxServer;

THTTPClient ClientTrusting(const std::string& caFile) {
  THTTPClient client;
  client.CAFile = caFile;
  return client;
}

std::string GetText(const THTTPClient& client, const std::string& url) {
  std::ostringstream body;
  client.Get(url, body);
  return body.str();
}

TEST(HTTPClient, FetchesAFileFromNginxWhateverTheQueryString) {
  test::WriteFile(NginxServer().Root / "Query.asp", std::string(R"({"LastUpdate":"2026-01-02T03:04:05Z"})"));
  const THTTPClient client = ClientTrusting(NginxServer().CAFile());
  EXPECT_EQ(GetText(client, NginxServer().Url("Query.asp?ID={05D7ED89-C2C2-4255-9A90-2A2A2C0F4852}")),
            R"({"LastUpdate":"2026-01-02T03:04:05Z"})");
}

TEST(HTTPClient, TrustsOnlyTheSystemStoreWithoutACAFile) {
  test::WriteFile(NginxServer().Root / "plain.txt", std::string("plain"));
  try {
    GetText(THTTPClient(), NginxServer().Url("plain.txt"));
    FAIL() << "a certificate of an unknown CA was accepted";
  } catch (const EHTTPTransportError& e) {
    EXPECT_EQ(e.CurlCode, CURLE_PEER_FAILED_VERIFICATION) << e.what();
  }
}

struct TRefusal {
  const char* Name;
  std::string Url;
  const char* ClassName;
  int CurlCode;         // for a transport error
  long Status;          // for a status error
  const char* Message;  // a part of the message
};

std::vector<TRefusal> Refusals() {
  const test::TFaultServer& server = FaultServer();
  const std::string overLimit = std::to_string((1 << 20) + 1);
  return {
      {"plain http", "http://127.0.0.1:1/ok", "EHTTPTransportError", CURLE_UNSUPPORTED_PROTOCOL, 0, "http"},
      {"redirect to http", server.Url("redirect-http"), "EHTTPTransportError", CURLE_UNSUPPORTED_PROTOCOL, 0, "http"},
      {"six redirects", server.Url("redirect/6"), "EHTTPTransportError", CURLE_TOO_MANY_REDIRECTS, 0, "5"},
      {"another name", server.OtherNameUrl("ok"), "EHTTPTransportError", CURLE_PEER_FAILED_VERIFICATION, 0,
       "127.0.0.1"},
      {"no answer at all", server.Url("close"), "EHTTPTransportError", CURLE_GOT_NOTHING, 0, "reply"},
      {"404", server.Url("status/404"), "EHTTPStatusError", 0, 404, "HTTP status 404 Not Found"},
      {"500", server.Url("status/500"), "EHTTPStatusError", 0, 500, "HTTP status 500"},
      {"redirect without a target", server.Url("no-location"), "EHTTPStatusError", 0, 302, "HTTP status 302"},
      {"body over the limit", server.Url("big/" + overLimit), "EHTTPTooLarge", 0, 0, "1048576"},
      {"length over the limit", server.Url("big-declared/" + overLimit), "EHTTPTooLarge", 0, 0, "1048576"},
  };
}

TEST(HTTPClient, RefusesWhatThePolicyForbids) {
  const THTTPClient client = ClientTrusting(FaultServer().CAFile());
  for (const TRefusal& refusal : Refusals()) {
    SCOPED_TRACE(refusal.Name);
    std::string body;
    try {
      client.Get(refusal.Url, [&](std::span<const uint8_t> bytes) { body.append(bytes.begin(), bytes.end()); });
      ADD_FAILURE() << "no error";
      continue;
    } catch (const EHTTPError& e) {
      EXPECT_STREQ(e.ClassName(), refusal.ClassName) << e.what();
      EXPECT_NE(std::string(e.what()).find(refusal.Message), std::string::npos) << e.what();
      if (auto* transport = dynamic_cast<const EHTTPTransportError*>(&e)) {
        EXPECT_EQ(transport->CurlCode, refusal.CurlCode) << e.what();
      }
      if (auto* status = dynamic_cast<const EHTTPStatusError*>(&e)) {
        EXPECT_EQ(status->StatusCode, refusal.Status);
      }
    }
    // An error page or a redirect's body never passes for the answer.
    if (refusal.Status != 0) {
      EXPECT_EQ(body, "");
    }
    EXPECT_LE(body.size(), size_t(1) << 20);
  }
}

TEST(HTTPClient, AcceptsWhatThePolicyAllows) {
  const THTTPClient client = ClientTrusting(FaultServer().CAFile());
  EXPECT_EQ(GetText(client, FaultServer().Url("redirect/5")), "arrived");
  EXPECT_EQ(GetText(client, FaultServer().Url("empty")), "");
  EXPECT_EQ(GetText(client, FaultServer().Url("big/1048576")).size(), size_t(1) << 20);
  EXPECT_EQ(GetText(client, FaultServer().Url("big-declared/1048576")).size(), size_t(1) << 20);
}

TEST(HTTPClient, SendsTesselsUserAgent) {
  const THTTPClient client = ClientTrusting(FaultServer().CAFile());
  const std::string agent = GetText(client, FaultServer().Url("agent"));
  EXPECT_EQ(agent, TesselUserAgent());
  EXPECT_TRUE(std::regex_match(agent, std::regex(R"(Tessel/\d+\.\d\d \(Linux\))"))) << agent;
}

// A server that takes the connection and then says nothing ends in a
// time-out, whether it stalls the TLS handshake, the answer or the body.
TEST(HTTPClient, GivesUpOnAServerThatStalls) {
  THTTPClient client = ClientTrusting(FaultServer().CAFile());
  client.Limits.Timeout = std::chrono::milliseconds(1500);
  client.Limits.LowSpeedBytes = 1000;
  client.Limits.LowSpeedTime = std::chrono::seconds(1);
  for (const std::string& url :
       {FaultServer().SilentUrl("ok"), FaultServer().Url("hang"), FaultServer().Url("trickle/100")}) {
    SCOPED_TRACE(url);
    try {
      GetText(client, url);
      ADD_FAILURE() << "no error";
    } catch (const EHTTPTransportError& e) {
      EXPECT_EQ(e.CurlCode, CURLE_OPERATION_TIMEDOUT) << e.what();
    }
  }
}

TEST(HTTPClient, LimitsOfTheCheckAndTheDownload) {
  const THTTPLimits check = THTTPClient().Limits;
  EXPECT_EQ(check.ConnectTimeout, std::chrono::seconds(5));
  EXPECT_EQ(check.Timeout, std::chrono::seconds(20));
  EXPECT_EQ(check.MaxBodySize, 1u << 20);
  EXPECT_EQ(check.LowSpeedBytes, 0u);
  const THTTPLimits download = DownloadLimits();
  EXPECT_EQ(download.ConnectTimeout, std::chrono::seconds(5));
  EXPECT_GT(download.Timeout, check.Timeout);
  EXPECT_GT(download.MaxBodySize, check.MaxBodySize);
  EXPECT_GT(download.LowSpeedBytes, 0u);
  EXPECT_GT(download.LowSpeedTime.count(), 0);
}

TEST(HTTPClient, ReportsProgressWithTheAnnouncedTotal) {
  const std::string content(3 << 20, 'p');
  test::WriteFile(NginxServer().Root / "Download.asp", content);
  THTTPClient client = ClientTrusting(NginxServer().CAFile());
  client.Limits = DownloadLimits();
  uint64_t lastReceived = 0;
  std::optional<uint64_t> lastTotal;
  client.OnProgress = [&](uint64_t received, std::optional<uint64_t> total) {
    EXPECT_GE(received, lastReceived);
    lastReceived = received;
    if (total) lastTotal = total;
    return true;
  };
  EXPECT_EQ(GetText(client, NginxServer().Url("Download.asp?ID=x")), content);
  EXPECT_EQ(lastReceived, content.size());
  EXPECT_EQ(lastTotal, content.size());
}

// A cancel is its own error, also while the server sends nothing at all.
TEST(HTTPClient, CancelsFromTheProgressCallback) {
  THTTPClient client = ClientTrusting(FaultServer().CAFile());
  for (const std::string& url : {FaultServer().Url("trickle/50"), FaultServer().SilentUrl("ok")}) {
    SCOPED_TRACE(url);
    const bool waitForBytes = url.find("trickle") != std::string::npos;
    client.OnProgress = [&](uint64_t received, std::optional<uint64_t>) { return waitForBytes && received == 0; };
    std::string body;
    EXPECT_THROW(client.Get(url, [&](std::span<const uint8_t> bytes) { body.append(bytes.begin(), bytes.end()); }),
                 EHTTPCancelled);
    EXPECT_LT(body.size(), 50u);
  }
}

TEST(HTTPClient, PassesTheSinksErrorOnUnchanged) {
  const THTTPClient client = ClientTrusting(FaultServer().CAFile());
  try {
    client.Get(FaultServer().Url("ok"), [](std::span<const uint8_t>) { throw EOSError(28, "the disk is full"); });
    FAIL() << "no error";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, 28);
    EXPECT_STREQ(e.what(), "the disk is full");
  }
  std::ofstream closed;
  EXPECT_THROW(client.Get(FaultServer().Url("ok"), closed), EWriteError);
}

TEST(HTTPClient, ServesSeveralThreadsAtOnce) {
  test::WriteFile(NginxServer().Root / "shared.txt", std::string(100000, 's'));
  std::atomic<int> good = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      const THTTPClient client = ClientTrusting(NginxServer().CAFile());
      for (int i = 0; i < 5; ++i)
        if (GetText(client, NginxServer().Url("shared.txt")).size() == 100000) ++good;
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(good, 20);
}

TEST(HTTPClient, ErrorsNameTheirClass) {
  EXPECT_STREQ(EHTTPError("x").ClassName(), "EHTTPError");
  EXPECT_STREQ(EHTTPTransportError(CURLE_COULDNT_CONNECT, "x").ClassName(), "EHTTPTransportError");
  EXPECT_STREQ(EHTTPStatusError(404, "x").ClassName(), "EHTTPStatusError");
  EXPECT_STREQ(EHTTPTooLarge("x").ClassName(), "EHTTPTooLarge");
  EXPECT_STREQ(EHTTPCancelled("x").ClassName(), "EHTTPCancelled");
}

}  // namespace
}  // namespace tessel
