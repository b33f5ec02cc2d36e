// Finding a whole Video CD (1.1, 2.0) or Super Video CD in the CD-ROM drives, and its MPEG
// tracks in order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/cdrom.h"

namespace plat::mpeg {

struct VideoCd {
    int drive = -1;
    std::string kind;          // "Video CD 2.0", "Super Video CD", ...
    int toc_tracks = 0;        // tracks in the table of contents, the data track included
    std::vector<DiscFileInfo> mpeg_tracks;  // in disc order
};

// The first drive (in letter order) that holds a Video CD with MPEG tracks.
std::optional<VideoCd> find_video_cd();
// The Video CD in one drive.
std::optional<VideoCd> read_video_cd(int drive);

}  // namespace plat::mpeg
