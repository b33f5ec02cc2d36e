// Disc images the user opens while the player runs (from the file dialog, or dropped on a
// window): mounted at the next drive letter and made the first drive a disc search looks at.
#pragma once

#include <cstddef>
#include <cstdint>

// True when the name ends in an extension of a disc image (.cue .bin .img .toc .nrg .ccd .mds .mdf .iso).
bool IsDiscImageName(const char* path);
// Mounts the image (a path mounted before keeps its letter), makes the CD-ROM layer see it and
// prefers it in the searches. Returns the drive number 0..25, or -1 with the one-line reason,
// naming the file, in `error`.
int16_t MountDiscImage(const char* path, char* error, std::size_t capacity);
// 1 when the disc in `drive` is a Video CD or a Super Video CD (with or without playback
// control); otherwise 0 and, in `why`, one line naming the disc and saying why not.
int16_t CheckVideoCDDisc(uint8_t drive, char* why, std::size_t capacity);
// When no Video CD was found where the user named one: the line to show (a mount that failed,
// or an image that is not a Video CD). 0 when there is nothing to say beyond "no disc".
int16_t NoVideoCDReason(char* text, std::size_t capacity);
