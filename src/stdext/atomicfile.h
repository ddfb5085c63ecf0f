#pragma once

#include <string>
#include <string_view>

namespace stdext {

// Replaces the file at `path` by `data` so that a reader finds either the old
// contents or the new, whatever happens during the save (a full disk, the
// process killed, the machine going down): the data go to a temporary file
// in the same directory, which is synced and then renamed over the old one.
// `mode` < 0 keeps the permissions of the file replaced (a new file gets the
// usual ones, 0666 less the umask); otherwise the file gets exactly `mode`.
// Returns an empty text on success, else the reason (the system's text, such
// as "No space left on device"); nothing is left behind then. `created`, when
// given, tells whether the temporary file had been made before the failure.
// A symbolic link at `path` stays: the file it names is the one replaced.
// The temporaries that saves of the same file left when they were killed
// midway are removed first.
std::string save_file_atomically(const std::string& path, std::string_view data, int mode = -1, bool* created = nullptr);

} // namespace stdext
