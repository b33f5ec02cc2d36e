// Multimedia file input and the file status call, Win16 style.
//
// A path whose drive letter is a mounted CD-ROM drive ("E:\VCD\PSD.VCD") is a file of that
// disc's ISO 9660 file system: a Form 1 file reads as its data, a Form 2 file (MPEGAV, SEGMENT)
// as the 2324-byte payloads of its sectors. Every other path is a native Linux path.
//
// Files are opened for reading only. Handles are small non-zero integers; 0 means failure.
// Threads: any thread, though the player calls these from its own.
#pragma once

#include <cstdio>  // SEEK_SET, SEEK_CUR, SEEK_END: the origins of mmioSeek

#include "platform/win.h"

namespace win {

using HMMIO = HANDLE;
using MMRESULT = UINT;

// The info block of mmioOpen is not used by the player; pass null.
struct MMIOINFO;

constexpr DWORD MMIO_READ = 0x00000000;
constexpr DWORD MMIO_WRITE = 0x00000001;
constexpr DWORD MMIO_READWRITE = 0x00000002;
constexpr DWORD MMIO_ALLOCBUF = 0x00010000;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;

// Opens a file for reading (MMIO_READ, optionally MMIO_ALLOCBUF: reads are buffered in any
// case). Returns 0 when the file does not exist, is not a regular file (a directory, a FIFO, a
// device: none of them is waited on), or write access is asked.
HMMIO mmioOpen(const char* filename, MMIOINFO* info, DWORD flags);
// Reads up to cch bytes at the current position. Returns the count read (0 at the end of the
// file) or -1 on an error (a bad handle, a negative count, a read error, the disc left the drive).
LONG mmioRead(HMMIO hmmio, char* buffer, LONG cch);
// Moves the position: origin SEEK_SET, SEEK_CUR or SEEK_END. Positions past the end are allowed
// (a read there yields 0 bytes); a negative one is refused. Returns the new position or -1.
LONG mmioSeek(HMMIO hmmio, LONG offset, int origin);
// Closes the handle. Returns MMSYSERR_NOERROR, or MMSYSERR_INVALHANDLE for a bad handle.
MMRESULT mmioClose(HMMIO hmmio, UINT flags);

// The file status call: whether a file exists, and its size.
constexpr WORD STAT_DIRECTORY = 0x4000;
constexpr WORD STAT_REGULAR = 0x8000;
struct FILESTAT {
    LONG st_size = 0;   // bytes; capped at 0x7FFFFFFF for a larger native file
    WORD st_mode = 0;   // STAT_DIRECTORY or STAT_REGULAR
};
// Returns 0 and fills `buffer` (may be null) when the path names an existing file or
// directory, otherwise -1. A disc file's size is what mmioRead yields from it.
int stat(const char* path, FILESTAT* buffer);

}  // namespace win
