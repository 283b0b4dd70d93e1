#pragma once
// The servers the update tests talk to: nginx with a throwaway CA
// (tests/tools/with-nginx.sh) and the scripted fault server
// (tests/tools/fault-server.py). Each test program starts each server once,
// on first use, on ports the system hands out, and stops it when it ends.

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/temp_dir_fixture.h"

namespace tessel::test {

// A helper process that prints one line "key=value ..." when it is ready and
// serves until its standard input closes. It runs in its own process group,
// which the destructor kills should the helper not end by itself.
class TServerProcess {
 public:
  explicit TServerProcess(const std::vector<std::string>& command);
  ~TServerProcess();
  TServerProcess(const TServerProcess&) = delete;
  TServerProcess& operator=(const TServerProcess&) = delete;

  const std::string& Value(const std::string& key) const;

 private:
  void Stop();
  pid_t vPid = -1;
  int vInput = -1;
  std::map<std::string, std::string> vValues;
};

struct TNginxServer {
  TNginxServer();
  // The folder nginx serves; tests put their files here.
  TTempDir Root;
  std::unique_ptr<TServerProcess> Process;
  std::string Url(const std::string& path) const;
  std::string CAFile() const { return Process->Value("ca_file"); }
};

struct TFaultServer {
  TFaultServer();
  TTempDir Work;
  std::unique_ptr<TServerProcess> Process;
  // The faults by path (see fault-server.py).
  std::string Url(const std::string& path) const;
  // A server whose valid certificate names another host.
  std::string OtherNameUrl(const std::string& path) const;
  // A server that accepts connections and never answers.
  std::string SilentUrl(const std::string& path) const;
  std::string CAFile() const { return Process->Value("ca_file"); }
};

TNginxServer& NginxServer();
TFaultServer& FaultServer();

}  // namespace tessel::test
