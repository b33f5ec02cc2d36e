// The diagnostic trace sink behind OutputDebugString, and the paths the platform lives by.
#pragma once

#include <cstddef>
#include <string>

namespace plat {

// Tests read the trace in memory: while capturing, every text goes to the buffer only.
void trace_capture(bool on);
std::string trace_text();
void trace_clear();
// The length of the captured text, so a recorder can note where in the trace something happened.
std::size_t trace_size();

// Where system.ini and quillon.ini live: $VORNET_WINDIR, else $XDG_CONFIG_HOME/vornet, else
// ~/.config/vornet. Not created here; the profile writer makes it on first write.
std::string windows_directory();
// Makes the folders the environment names relatively ($VORNET_WINDIR, $XDG_PICTURES_DIR) into
// full paths against the current folder. Called at the start, before the player moves to its
// program directory, so they name the folders the user meant.
void resolve_start_folders();

// The executable's full path as GetModuleFileName reports it (tests may place it elsewhere).
std::string module_path();
void set_module_path(const std::string& path);

}  // namespace plat
