// The numbered failures of the system and the one exception type that carries them.
#pragma once

#include <cstdint>
#include <exception>
#include <string_view>

namespace murmlix {

enum class ErrorCode : int {
  kIllegalFunctionCall = 5,
  kDeviceTimeout = 24,
  kDeviceIoError = 57,
  kBadRecordLength = 59,
  kDiskFull = 61,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kCommunicationBufferOverflow = 69,
  kPermissionDenied = 70,
  kFileNotFound = 53,
  kAdvancedFeatureUnavailable = 73,
  kPathFileAccessError = 75,
};

// The message the failure report shows for a code.
std::string_view message(ErrorCode code);

// Where a failure was raised, shown as "SSSS:OOOO" in the failure report.
struct Location {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  static Location of(const char* file, unsigned line);
};

class Failure : public std::exception {
 public:
  Failure(ErrorCode code, Location where) : code_(code), where_(where) {}
  ErrorCode code() const { return code_; }
  Location where() const { return where_; }
  const char* what() const noexcept override;

 private:
  ErrorCode code_;
  Location where_;
};

// Abandons the current statement; the run's top hands the failure to the installed trap.
// The builtins (not std::source_location) keep this usable by clang's fuzzing builds too.
[[noreturn]] void raise(ErrorCode code, const char* file = __builtin_FILE(),
                        unsigned line = __builtin_LINE());

}  // namespace murmlix
