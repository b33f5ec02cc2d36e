// vornet --check SOURCE: every sector of a disc read and judged by its own codes, and each
// damaged place told by what it spoils: the file, the play item and the moment in it, the
// lists that play it, tables or picture or sound.
#pragma once

#include <cstdint>
#include <set>
#include <string>

struct DiscCheckRequest {
    const char* source = nullptr;
    bool json = false;            // one JSON object instead of the text for people
    const char* repair = nullptr; // write a corrected copy here (NAME.cue or NAME.bin)
};

// The exit code: 0 clean, 3 damaged, 2 not a Video CD, 1 the source cannot be read (or the
// corrected copy cannot be written).
int RunDiscCheck(const DiscCheckRequest& request);

// The offsets of the lists whose play items hold damage, for the map: checked now on the
// disc in `drive` (the catalogue already read), or taken from what --check --json wrote.
// False with a one-line reason.
bool CheckDamagedLists(uint8_t drive, std::set<uint16_t>& lists, std::string& error);
bool ReadDamagedLists(const char* json_path, std::set<uint16_t>& lists, std::string& error);
