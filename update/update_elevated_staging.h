#pragma once
// Root's own copy of a release that a user downloaded: root never trusts or
// runs a file in the user's staging folder, which the user can change at any
// moment. It copies the signed download out of it into a folder only root can
// write, checks the signature there and unpacks it there.

#include <functional>
#include <string>

namespace tessel {

class TElevatedStaging {
 public:
  using TVerify = std::function<bool(const std::string& release, const std::string& unsigned_, std::string& why)>;
  using TUnpack = std::function<bool(const std::string& zip, const std::string& folder, std::string& why)>;

  TElevatedStaging() = default;
  ~TElevatedStaging();
  TElevatedStaging(const TElevatedStaging&) = delete;
  TElevatedStaging& operator=(const TElevatedStaging&) = delete;

  // UserStaging must be a real folder (no link) of the user who asked for the
  // elevation (PKEXEC_UID, else SUDO_UID), and the signed download beside it a
  // regular file of that user. False with the reason otherwise, or when the
  // copy fails its signature or does not hold ProgramName.
  bool Prepare(const std::string& userStaging, const std::string& programName, const TVerify& verify,
               const TUnpack& unpack, std::string& why);

  // The checked tree to move over the installed program, with a trailing "/".
  const std::string& Tree() const { return vTree; }

 private:
  std::string Work;
  std::string vTree;
};

}  // namespace tessel
