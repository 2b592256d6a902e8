// Whole-file reads and writes for small files that must never be half-written (save files,
// the device id).
//
// Status: complete for POSIX. A write goes to a temporary file in the same directory, is
// flushed to the disk and renamed over the old file, and the directory entry is flushed too;
// a crash or power loss at any moment leaves either the old or the new contents. Not meant for
// several processes writing one path at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The file's bytes, or nothing when it does not exist or cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);

// Replaces the file with `bytes`. False (and `error` says why) when it could not; the old file
// is then untouched.
bool writeFileAtomically(const std::string& path, std::string_view bytes,
                         std::string* error = nullptr);

// Removes the file; a missing file is no error.
void removeFile(const std::string& path);

// Removes the temporary file that a write of `path` left behind when it was cut short (a
// crash between creating it and the rename). It may hold a secret such as a token that its
// owner meant to delete. A missing one is no error.
void removeStrayTemporary(const std::string& path);

}  // namespace platform
