// The application's private data directory, where the save files and the device id live.
//
// Status: complete for desktops. The path always ends in a separator, as phone platforms
// report theirs, so "data path + file name" names a file inside it. On a desktop it is
// $XDG_DATA_HOME/quorvi/ or ~/.local/share/quorvi/, created on first use. Tests and tools
// point it elsewhere with setDataDirectory(); the game itself never does.
#pragma once

#include <string>

namespace platform {

// The directory path with its trailing separator; created when missing.
const std::string& dataDirectory();

// Overrides the directory for the rest of the run (a trailing separator is added if missing).
void setDataDirectory(std::string path);

}  // namespace platform
