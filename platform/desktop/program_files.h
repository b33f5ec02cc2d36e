// Where the player's own files are: the MPEG driver files (TAVEN.DRV, TAVEN32.DRV) and the
// default hinttext.txt. The player takes them from its program directory, the directory of the
// path GetModuleFileName reports. In the build tree they lie next to the executable; an installed
// program keeps them in its data directory (${datadir}/vornet), which then answers for it.
#pragma once

#include <string>
#include <vector>

namespace plat {

// True when the folder holds one of the driver files.
bool holds_driver_files(const std::string& directory);

// The path GetModuleFileName should report: the executable itself when its own folder holds the
// driver files, else the program's name in the first of data_directories that holds them, else
// the executable unchanged (the player then registers a driver that the MCI layer cannot find,
// and says so when media is opened).
std::string program_module_path(const std::string& executable,
                                 const std::vector<std::string>& data_directories);

}  // namespace plat
