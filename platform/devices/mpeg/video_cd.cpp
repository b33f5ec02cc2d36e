/*
 * Recognises a Video CD by its information file and builds a list of where its MPEG streams lie.
 * find_video_cd() tries the CD drives in search order, and read_video_cd() does the work for one:
 * identify() first, then the track range, then one entry for each data track after the first. An
 * entry is either a file found by its usual name or the whole track described as a file. A disc
 * that yields no entries counts as no Video CD.
 */
#include "platform/devices/mpeg/video_cd.h"

#include <cstdio>
#include <cstring>

namespace plat::mpeg {

namespace {

std::string disc_path(int drive, const char* rest) {
    // Drive 0 is A:, so drive 3 with "\\VCD\\INFO.VCD" gives "D:\\VCD\\INFO.VCD".
    std::string p(1, static_cast<char>('A' + drive));
    p += ':';
    p += rest;
    return p;
}

// The system identification at the start of INFO.VCD / INFO.SVD: "VIDEO_CD", "SUPERVCD" or
// "HQ-VCD  ", then a 16-bit version.
std::optional<std::string> identify(int drive, bool& svcd) {
    static const char* const kInfoFiles[] = {"\\VCD\\INFO.VCD", "\\SVCD\\INFO.SVD"};
    for (const char* name : kInfoFiles) {
        DiscFileInfo info;
        // A missing or unreadable information file is no error yet: the other name is still tried.
        if (find_disc_file(disc_path(drive, name), info) != CdStatus::ok || info.directory) continue;
        std::uint8_t head[10] = {};
        std::size_t got = 0;
        if (read_disc_file(info, 0, std::span<std::uint8_t>(head, sizeof head), got) != CdStatus::ok || got < 10)
            continue;
        const int version = head[8] << 8 | head[9];
        if (std::memcmp(head, "VIDEO_CD", 8) == 0) {
            svcd = false;
            return version >= 2 ? std::string("Video CD 2.0") : std::string("Video CD 1.1");
        }
        if (std::memcmp(head, "SUPERVCD", 8) == 0 || std::memcmp(head, "HQ-VCD  ", 8) == 0) {
            svcd = true;
            return std::string("Super Video CD");
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<VideoCd> read_video_cd(int drive) {
    bool svcd = false;
    auto kind = identify(drive, svcd);
    if (!kind) return std::nullopt;
    TrackRange range;
    if (drive_track_range(drive, range) != CdStatus::ok) return std::nullopt;
    VideoCd disc;
    disc.drive = drive;
    disc.kind = *kind;
    disc.toc_tracks = range.last - range.first + 1;
    // Track 1 is the ISO 9660 track; the MPEG tracks follow. Their files name the exact
    // extent of the stream; a track without a file is read over the whole track.
    for (int t = range.first + 1; t <= range.last; ++t) {
        TrackInfo ti;
        // Tracks without the data bit, such as audio tracks, are left out, as are tracks whose
        // details cannot be read. So an index in mpeg_tracks need not match the track number.
        if (drive_track_info(drive, t, ti) != CdStatus::ok || !(ti.control & kControlData)) continue;
        DiscFileInfo file;
        bool found = false;
        char name[40];
        const char* patterns[] = {"\\MPEGAV\\AVSEQ%02d.DAT", "\\MPEGAV\\MUSIC%02d.DAT", "\\MPEG2\\AVSEQ%02d.MPG",
                                  "\\MPEG2\\MUSIC%02d.MPG"};
        for (const char* pattern : patterns) {
            // File numbers run one behind track numbers because the first track holds no stream:
            // track 2 is looked for as AVSEQ01.DAT.
            std::snprintf(name, sizeof name, pattern, t - 1);
            // A name alone is not enough: the file must start inside this track. Otherwise a disc
            // that numbers its files differently would give a track the stream of another.
            if (find_disc_file(disc_path(drive, name), file) == CdStatus::ok && !file.directory &&
                file.first_lsn >= ti.start_lsn && file.first_lsn < ti.start_lsn + ti.length_sectors) {
                found = true;
                break;
            }
        }
        if (!found) {
            // A file turned down by the test above has already filled this struct, so it is reset
            // before the track's own values go in.
            file = DiscFileInfo{};
            file.drive = drive;
            file.first_lsn = ti.start_lsn;
            file.sector_count = static_cast<std::uint32_t>(ti.length_sectors);
            // The size counts Form 2 data bytes for each sector, not the raw sector length.
            file.size_bytes = std::uint64_t{file.sector_count} * kForm2DataBytes;
            file.form2 = true;
            file.disc_serial = drive_disc_serial(drive);
        }
        disc.mpeg_tracks.push_back(file);
    }
    if (disc.mpeg_tracks.empty()) return std::nullopt;
    return disc;
}

std::optional<VideoCd> find_video_cd() {
    for (int drive : drives_in_search_order())
        if (is_cd_drive(drive))
            if (auto disc = read_video_cd(drive)) return disc;
    return std::nullopt;
}

}  // namespace plat::mpeg
