/*
 * Turns error codes into their message texts and raises failures tagged with the place they came
 * from.
 */
#include "common/error.h"

namespace murmlix {

std::string_view message(ErrorCode code) {
  switch (code) {
    case ErrorCode::kIllegalFunctionCall:
      return "Illegal function call";
    case ErrorCode::kDeviceTimeout:
      return "Device timeout";
    case ErrorCode::kDeviceIoError:
      return "Device I/O error";
    case ErrorCode::kBadRecordLength:
      return "Bad record length";
    case ErrorCode::kDiskFull:
      return "Disk full";
    case ErrorCode::kBadRecordNumber:
      return "Bad record number";
    case ErrorCode::kBadFileName:
      return "Bad file name";
    case ErrorCode::kTooManyFiles:
      return "Too many files";
    case ErrorCode::kDeviceUnavailable:
      return "Device unavailable";
    case ErrorCode::kCommunicationBufferOverflow:
      return "Communication-buffer overflow";
    case ErrorCode::kPermissionDenied:
      return "Permission denied";
    case ErrorCode::kFileNotFound:
      return "File not found";
    case ErrorCode::kAdvancedFeatureUnavailable:
      return "Advanced feature unavailable";
    case ErrorCode::kPathFileAccessError:
      return "Path/File access error";
  }
  // Reached only by a value that is none of the enumerators, such as one cast from an integer.
  return "Unprintable error";
}

Location Location::of(const char* file, unsigned line) {
  // A stable 16-bit tag of the source file stands in for a code segment, the line for an offset.
  std::uint32_t hash = 2166136261u;
  for (const char* p = file; *p != '\0'; ++p) {
    hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
  }
  // Folds the upper half of the hash into the lower; a line number keeps only its low 16 bits, so
  // 65537 becomes 1.
  return {static_cast<std::uint16_t>(hash ^ (hash >> 16)), static_cast<std::uint16_t>(line)};
}

// Relies on message returning views of whole string literals, which end in a null; a view of part
// of a string would break this.
const char* Failure::what() const noexcept { return message(code_).data(); }

void raise(ErrorCode code, const char* file, unsigned line) {
  throw Failure(code, Location::of(file, line));
}

}  // namespace murmlix
