#pragma once
// The errors the file helpers raise. Questions about files (exists, size, copy,
// delete) answer through their result instead; these are for operations that
// must deliver data.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace tessel {

// Base of every error below, so a caller can catch file trouble in one place.
class EFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A system call failed; ErrorCode is its errno value.
class EOSError : public EFileError {
 public:
  EOSError(int errorCode, const std::string& message) : EFileError(message), ErrorCode(errorCode) {}
  int ErrorCode;
};

// "The specified file was not found": the folder exists, the file does not.
class EFileNotFoundException : public EFileError {
 public:
  explicit EFileNotFoundException(std::string fileName)
      : EFileError("The specified file was not found"), FileName(std::move(fileName)) {}
  std::string FileName;
};

// "The specified path was not found": the folder of the file is missing.
class EDirectoryNotFoundException : public EFileError {
 public:
  explicit EDirectoryNotFoundException(std::string fileName)
      : EFileError("The specified path was not found"), FileName(std::move(fileName)) {}
  std::string FileName;
};

// A path argument that cannot name anything: "Path is empty", "Invalid characters in path".
class EArgumentException : public EFileError {
 public:
  using EFileError::EFileError;
};

// A file could not be opened; the message names it and gives the system's reason.
class EFOpenError : public EFileError {
 public:
  using EFileError::EFileError;
};

// A read or write stopped short ("Read error on "name"", "Stream read error").
class EReadError : public EFileError {
 public:
  using EFileError::EFileError;
};

class EWriteError : public EFileError {
 public:
  using EFileError::EFileError;
};

// A file longer than its reader takes. Size is the file's length, or -1 for a
// file that does not tell it (a device, a pipe) and went on past Limit.
class EFileTooLarge : public EFileError {
 public:
  EFileTooLarge(std::string fileName, int64_t size, uint64_t limit)
      : EFileError("File \"" + fileName + "\" is too large: " + SizeWords(size, limit)),
        FileName(std::move(fileName)),
        Size(size),
        Limit(limit) {}
  // "1073741824 bytes (at most 1048576)" or "more than 1048576 bytes".
  static std::string SizeWords(int64_t size, uint64_t limit) {
    return size >= 0 ? std::to_string(size) + " bytes (at most " + std::to_string(limit) + ")"
                     : "more than " + std::to_string(limit) + " bytes";
  }
  std::string FileName;
  int64_t Size;
  uint64_t Limit;
};

}  // namespace tessel
