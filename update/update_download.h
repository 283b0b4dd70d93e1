#pragma once
// Downloading a release into the staging folder, checking its signature,
// unpacking it and starting the staged program to install itself.

#include <QString>

#include <functional>
#include <string>

#include "foundation/text_funcs.h"
#include "update/http_client.h"

namespace tessel {

enum class TUpdateResult {
  Failed,     // logged; the caller says "Unable to update!"
  Cancelled,  // the user stopped the download: nothing started, no message
  Started,    // only returned where EndProcess returns (tests)
};

struct TUpdateDownloadHooks {
  // Runs the download, showing its progress; the default is a modal progress
  // dialog with Cancel. Download is called with a cancel test for the transfer.
  std::function<void(uint64_t expectedSize,
                     const std::function<void(const std::function<bool()>& cancelled)>& download)>
      ShowProgress;
  // Ends the process at once with the code; the default never returns.
  std::function<void(int code)> EndProcess;
};

TUpdateDownloadHooks DefaultUpdateDownloadHooks();

// The address a release is downloaded from.
std::string DownloadAddress(const TGUID& productID);

// Downloads the release of ProductID into the staging folder, checks its
// signature as received (nothing is unpacked, renamed or started before),
// keeps the signed download beside the staging folder until the installation
// is complete, cuts the signature off, unpacks a ZIP, and starts the staged
// program with the command line's parameters and /AUTOUPDATE="ProgramPath";
// then the process ends with exit code 0. A failure to reach the server raises
// the HTTP client's error.
TUpdateResult Update(const TGUID& productID, const std::string& programPath, THTTPClient& http,
                     const TUpdateDownloadHooks& hooks = DefaultUpdateDownloadHooks(), uint64_t expectedSize = 0);

// The parameters the staged program is started with: the process's own after
// the program path, then /AUTOUPDATE= and ProgramPath in double quotes (the
// command-line rules drop a "/" outside quotes).
QString StagedParameters(const QString& commandLine, const std::string& programPath);

}  // namespace tessel
