// Our program-stream reader against FFmpeg's own demuxer (the module), on the fixture clips and
// on files cut or damaged from them: the same streams, sizes, start and length, and the same
// pictures and sound frames with the same timestamps.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/devices/mpeg/demuxer.h"
#include "platform/module.h"
#include "tests/mpeg/joined_streams.h"

namespace {

using plat::mpeg::Demuxer;
using plat::mpeg::OpenError;
using plat::mpeg::StreamSource;

// With the variable unset the path becomes "/name"; ProgramStreams then stops at its check that
// the file exists and shows that path.
std::string fixture_path(const std::string& name) {
    const char* dir = std::getenv("VORNET_FIXTURES");
    return std::string(dir ? dir : "") + "/" + name;
}

// Goes through the ordinary opening, which picks the reader itself: other stream types end up with
// FFmpeg's demuxers, as the transport stream test below shows.
std::unique_ptr<Demuxer> open_ours(const std::string& path, OpenError& error) {
    StreamSource s;
    s.native_path = path;
    s.display_name = path;
    return Demuxer::open(s, error);
}

// Calls the entry of the module directly and so passes by the choice made in Demuxer::open: a
// program stream is read by FFmpeg here too. Null means that the module or its entry was not
// found, or that the file was not opened.
std::unique_ptr<Demuxer> open_ffmpeg(const std::string& path) {
    std::string why;
    void* module = plat::open_module(plat::mpeg::kFormatModule, why);
    if (!module) return nullptr;
    // The entry is found by name and cast to its function type. Nothing checks that the two agree,
    // so the module must be built with the same declaration.
    auto entry = reinterpret_cast<plat::mpeg::OpenFormatDemuxer>(
        plat::module_entry(module, plat::mpeg::kFormatModule, plat::mpeg::kFormatEntry, why));
    if (!entry) return nullptr;
    plat::mpeg::FormatRequest request;
    request.url = path;
    OpenError error = OpenError::none;
    // The entry hands back a bare pointer, and the unique_ptr takes over deleting it.
    return std::unique_ptr<Demuxer>(entry(&request, &error));
}

// Plain numbers that outlive the packet they came from. The bytes themselves are not kept, so the
// comparison covers stream, timestamps and size but not content.
struct Packet {
    int stream;
    std::int64_t pts, dts;
    int size;
};

// Reads from the present position, so the demuxer is used up afterwards. The end of the file and a
// read error both end the list.
std::vector<Packet> packets_of(Demuxer& d, std::size_t max = 100000) {
    std::vector<Packet> out;
    AVPacket* p = av_packet_alloc();
    while (out.size() < max && d.read(p) == 0) {
        // The two readers may number their streams differently, so video becomes 0 and the rest 1
        // before the lists are compared.
        const int stream = p->stream_index == d.video_index() ? 0 : 1;
        out.push_back({stream, p->pts, p->dts, p->size});
        // The same packet is filled again on the next turn, so the data it holds must be released
        // first.
        av_packet_unref(p);
    }
    av_packet_free(&p);
    return out;
}

void expect_read_as_ffmpeg_reads(const std::string& path) {
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    OpenError error = OpenError::none;
    std::unique_ptr<Demuxer> ours = open_ours(path, error);
    std::unique_ptr<Demuxer> theirs = open_ffmpeg(path);
    ASSERT_TRUE(ours) << static_cast<int>(error);
    ASSERT_TRUE(theirs) << "the demuxer module did not open it";
    ASSERT_EQ(ours->info().container, "mpeg");

    const auto& a = ours->info();
    const auto& b = theirs->info();
    EXPECT_EQ(a.has_video, b.has_video);
    EXPECT_EQ(a.has_audio, b.has_audio);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.display_width, b.display_width);
    EXPECT_NEAR(a.frame_rate, b.frame_rate, 0.01);
    EXPECT_EQ(a.sample_rate, b.sample_rate);
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_EQ(a.video_codec, b.video_codec);
    EXPECT_EQ(a.audio_codec, b.audio_codec);
    EXPECT_NEAR(ours->start_us(), theirs->start_us(), 1000);
    EXPECT_NEAR(ours->duration_ms(), theirs->duration_ms(), 40);

    const std::vector<Packet> pa = packets_of(*ours);
    const std::vector<Packet> pb = packets_of(*theirs);
    ASSERT_EQ(pa.size(), pb.size());
    int differ = 0;
    for (std::size_t i = 0; i < pa.size(); ++i) {
        const bool same = pa[i].stream == pb[i].stream && pa[i].size == pb[i].size && pa[i].pts == pb[i].pts &&
                          pa[i].dts == pb[i].dts;
        if (!same && differ++ < 5)
            ADD_FAILURE() << "packet " << i << ": ours stream " << pa[i].stream << " pts " << pa[i].pts << " dts "
                          << pa[i].dts << " size " << pa[i].size << ", FFmpeg's stream " << pb[i].stream << " pts "
                          << pb[i].pts << " dts " << pb[i].dts << " size " << pb[i].size;
    }
    EXPECT_EQ(differ, 0);
}

class ProgramStreams : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramStreams, ReadAsFfmpegReadsThem) { expect_read_as_ffmpeg_reads(fixture_path(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Fixtures, ProgramStreams,
                         ::testing::Values("mpeg1_sine.mpg", "mpeg2_clip.mpg", "svcd_track1.mpg", "svcd_track2.mpg"),
                         [](const auto& info) {
                             std::string n = info.param;
                             // Test names may hold only letters, digits and underscores, so
                             // mpeg1_sine.mpg becomes mpeg1_sine_mpg.
                             for (char& c : n)
                                 if (c == '.') c = '_';
                             return n;
                         });

}  // namespace

namespace {

// The process id in the folder name keeps test processes running side by side out of each other's
// files.
std::string temp_file(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / ("vornet-demux-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

void write_bytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, not an error; the size check after the call
// catches that.
std::vector<char> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// A seek lands at or before its target (less the margin), near enough that decoding reaches the
// target soon, at every place of the clip.
TEST(ProgramStreamSeek, LandsJustBeforeTheTarget) {
    OpenError error = OpenError::none;
    std::unique_ptr<Demuxer> d = open_ours(fixture_path("mpeg1_sine.mpg"), error);
    ASSERT_TRUE(d);
    const int video = d->video_index();
    // 0 lies within the margin of the start, where there is nothing earlier to land on; the other
    // targets lie beyond it.
    for (std::int64_t target : {0, 400, 1500, 2000, 2900}) {
        constexpr std::int64_t kMargin = 300;
        ASSERT_TRUE(d->seek_ms(target, kMargin)) << target;
        AVPacket* p = av_packet_alloc();
        std::int64_t first = -1;
        // The first video packet with a decoding time shows where the seek landed. Sound and
        // packets without that time are passed over, and -1 remains if the file ends first.
        while (first < 0 && d->read(p) == 0) {
            if (p->stream_index == video && p->dts != AV_NOPTS_VALUE) first = d->to_ms(p->dts, video);
            av_packet_unref(p);
        }
        av_packet_free(&p);
        ASSERT_GE(first, 0) << target;
        // Near the start it reads from the first byte.
        if (target > kMargin) {
            EXPECT_LE(first, target - kMargin) << target;
        }
        // For target 1500 the landing must be from 800 to 1200 ms: at least the margin of 300
        // before the target, and at most 400 more. For 0 and 400 this lower bound is negative and
        // holds by itself.
        EXPECT_GE(first, target - kMargin - 400) << target;
    }
}

// What is not a program stream of ours goes to FFmpeg's demuxers; what is nothing is refused;
// a cut file is read as far as it goes.
TEST(ProgramStreamOpen, OtherStreamsCutFilesAndGarbage) {
    const std::string clip = fixture_path("mpeg1_sine.mpg");
    const std::string ts = temp_file("clip.ts");
    // Copies the coded streams into another container without encoding them again. The single
    // quotes keep paths with spaces whole in the shell.
    const std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin -y -i '" + clip + "' -c copy -f mpegts '" + ts + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    OpenError error = OpenError::none;
    std::unique_ptr<Demuxer> d = open_ours(ts, error);
    ASSERT_TRUE(d) << static_cast<int>(error);
    EXPECT_EQ(d->info().container, "mpegts");
    EXPECT_TRUE(d->info().has_video);

    std::vector<char> bytes = read_bytes(clip);
    ASSERT_GT(bytes.size(), 100000u);
    const std::string cut = temp_file("cut.mpg");
    write_bytes(cut, std::vector<char>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2 + 777)));
    d = open_ours(cut, error);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->info().container, "mpeg");
    std::unique_ptr<Demuxer> theirs = open_ffmpeg(cut);
    ASSERT_TRUE(theirs);
    EXPECT_NEAR(d->duration_ms(), theirs->duration_ms(), 40);
    const std::size_t ours_count = packets_of(*d).size(), their_count = packets_of(*theirs).size();
    // Two packets of difference leave room for a last picture and a last sound frame that the cut
    // left incomplete.
    EXPECT_NEAR(static_cast<double>(ours_count), static_cast<double>(their_count), 2.0);

    const std::string junk = temp_file("junk.mpg");
    std::vector<char> noise(300000);
    std::uint32_t x = 12345;
    // A linear congruential generator with a fixed start, so each run writes the same noise. The
    // top byte is taken because the low bits of such a generator repeat after a short period; the
    // unsigned product wraps by definition.
    for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    write_bytes(junk, noise);
    d = open_ours(junk, error);
    EXPECT_FALSE(d);
    EXPECT_EQ(error, OpenError::not_mpeg);
    // The three files share one folder, so removing the parent of one clears them all.
    std::filesystem::remove_all(std::filesystem::path(ts).parent_path());
}

// A start code in the last three bytes the reader holds waits for its code byte: the byte after
// them in the buffer is left over from an earlier read (here the 0xB9 of an end code), and taken
// for the code it made the reader step past the end of its data and never return.
TEST(ProgramStreamOpen, AStartCodeAtTheEndOfTheDataIsNotReadPast) {
    const std::string clip = temp_file("short.mpg");
    const std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc=size=64x48:rate=25 "
                            "-f lavfi -i sine=frequency=440 -t 0.5 -c:v mpeg1video -c:a mp2 -f mpeg '" + clip + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::vector<char> bytes = read_bytes(clip);
    // All of it fits in one read of the reader's (64 KiB), so the buffer keeps the whole file.
    ASSERT_LT(bytes.size(), 60000u);
    const std::size_t clip_size = bytes.size();
    // An end code, a stray byte, and a start code that the file ends in.
    for (int b : {0x00, 0x00, 0x01, 0xB9, 0xFF, 0x00, 0x00, 0x01}) bytes.push_back(static_cast<char>(b));
    write_bytes(clip, bytes);
    OpenError error = OpenError::none;
    std::unique_ptr<Demuxer> d = open_ours(clip, error);
    ASSERT_TRUE(d);
    const std::vector<Packet> whole = packets_of(*d);
    ASSERT_FALSE(whole.empty());
    // Read again from byte 5, the file ends just before buffer index clip_size + 3, which still
    // holds the end code's 0xB9 from the read before.
    ASSERT_EQ(static_cast<unsigned char>(bytes[clip_size + 3]), 0xB9);
    ASSERT_TRUE(d->seek_byte(5));
    EXPECT_EQ(packets_of(*d).size(), whole.size());
    std::filesystem::remove_all(std::filesystem::path(clip).parent_path());
}

// Sound alone (its stream is the first), and pictures alone, as program streams.
TEST(ProgramStreamOpen, OneKindOfStreamAlone) {
    const std::string clip = fixture_path("mpeg1_sine.mpg");
    for (const char* drop : {"-vn", "-an"}) {
        const std::string out = temp_file(std::string("alone") + drop + ".mpg");
        const std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin -y -i '" + clip + "' " + drop +
                                " -c copy -f mpeg '" + out + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        SCOPED_TRACE(drop);
        expect_read_as_ffmpeg_reads(out);
        OpenError error = OpenError::none;
        std::unique_ptr<Demuxer> d = open_ours(out, error);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->video_index() >= 0, std::string(drop) == "-an");
        EXPECT_EQ(d->audio_index() >= 0, std::string(drop) == "-vn");
        std::filesystem::remove(out);
    }
}

}  // namespace

// Streams whose clock jumps: pieces joined end to end (the second piece's clock starts again),
// a clock that jumps forward in the middle, and a tail of padding longer than a look at the end
// reads. Each piece is made and measured by FFmpeg on its own.
namespace {

struct JumpCase {
    const char* name;
    const char* target;
    double second_clock_at;  // where the second piece's clock starts (< 0: as made, again from 0)
    bool transport = false;  // the pieces as transport streams (FFmpeg's demuxers read them)
};
void PrintTo(const JumpCase& c, std::ostream* os) { *os << c.name; }

class JumpingClocks : public ::testing::TestWithParam<JumpCase> {};

TEST_P(JumpingClocks, PiecesFollowOneAnother) {
    const JumpCase& c = GetParam();
    const std::string dir = std::filesystem::path(temp_file(c.name)).parent_path().string();
    std::string first = mpegtest::make_piece(dir, std::string(c.name) + "-1", c.target, "testsrc", 3);
    std::string second =
        mpegtest::make_piece(dir, std::string(c.name) + "-2", c.target, "testsrc2", 4, c.second_clock_at);
    if (c.transport) first = mpegtest::as_transport_stream(first), second = mpegtest::as_transport_stream(second);
    ASSERT_FALSE(first.empty() || second.empty());
    const std::string joined = dir + "/" + c.name + (c.transport ? ".ts" : ".mpg");
    ASSERT_TRUE(mpegtest::join_files(joined, {first, second}));
    std::unique_ptr<Demuxer> a = open_ffmpeg(first), b = open_ffmpeg(second);
    ASSERT_TRUE(a && b);
    OpenError error = OpenError::none;
    std::unique_ptr<Demuxer> ours = open_ours(joined, error);
    ASSERT_TRUE(ours);
    // The length adds the pieces.
    EXPECT_NEAR(ours->duration_ms(), a->duration_ms() + b->duration_ms(), 80);

    // The packets are the pieces' own, the second piece's moved by one amount that puts it
    // just after the first.
    const std::vector<Packet> pa = packets_of(*a), pb = packets_of(*b), po = packets_of(*ours);
    ASSERT_EQ(po.size(), pa.size() + pb.size());
    const std::size_t n = pa.size();
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_TRUE(po[i].stream == pa[i].stream && po[i].size == pa[i].size && po[i].pts == pa[i].pts &&
                    po[i].dts == pa[i].dts)
            << "packet " << i;
    }
    const std::int64_t shift = po[n].pts - pb[0].pts;
    for (std::size_t i = 0; i < pb.size(); ++i) {
        ASSERT_TRUE(po[n + i].stream == pb[i].stream && po[n + i].size == pb[i].size && po[n + i].pts - pb[i].pts == shift &&
                    po[n + i].dts - pb[i].dts == shift)
            << "packet " << i << " of the second piece";
    }
    EXPECT_NEAR(ours->to_ms(po[n].pts, 0) - b->to_ms(pb[0].pts, 0), a->duration_ms(), 80);

    // Seeks into the second piece land just before their target.
    const int video = ours->video_index();
    for (std::int64_t into : {500, 2500}) {
        const std::int64_t target = a->duration_ms() + into;
        constexpr std::int64_t kMargin = 300;
        ASSERT_TRUE(ours->seek_ms(target, kMargin));
        AVPacket* p = av_packet_alloc();
        std::int64_t first = -1;
        while (first < 0 && ours->read(p) == 0) {
            if (p->stream_index == video && p->dts != AV_NOPTS_VALUE) first = ours->to_ms(p->dts, video);
            av_packet_unref(p);
        }
        av_packet_free(&p);
        EXPECT_LE(first, target - kMargin) << target;
        EXPECT_GE(first, target - kMargin - 400) << target;
    }
    std::filesystem::remove_all(std::filesystem::path(joined).parent_path());
}

// A tail of padding packets after the end, far longer than the last bytes looked at for the end,
// is measured without reading it: the length is the clip's.
TEST(JumpingClocks, ATailOfPaddingIsNotTheEnd) {
    const std::string clip = fixture_path("mpeg1_sine.mpg");
    std::vector<char> bytes = read_bytes(clip);
    ASSERT_FALSE(bytes.empty());
    // Padding packets of 2 KiB in MPEG-1 packs, 12 MiB of them.
    const std::size_t pack_at = bytes.size();
    const std::vector<char> pack(bytes.begin(), bytes.begin() + 12);  // the clip's first pack header
    for (std::size_t written = 0; written < (12u << 20);) {
        bytes.insert(bytes.end(), pack.begin(), pack.end());
        const char head[6] = {0, 0, 1, static_cast<char>(0xBE), 0x08, 0x00};
        bytes.insert(bytes.end(), head, head + 6);
        bytes.insert(bytes.end(), 0x800, static_cast<char>(0xFF));
        written += 12 + 6 + 0x800;
    }
    ASSERT_EQ(static_cast<unsigned char>(bytes[pack_at + 3]), 0xBA);
    ASSERT_EQ(bytes[pack_at + 4] & 0xF0, 0x20) << "an MPEG-1 pack";
    const std::string padded = temp_file("padded.mpg");
    write_bytes(padded, bytes);
    std::unique_ptr<Demuxer> theirs = open_ffmpeg(clip);
    ASSERT_TRUE(theirs);
    OpenError error = OpenError::none;
    std::unique_ptr<Demuxer> ours = open_ours(padded, error);
    ASSERT_TRUE(ours);
    EXPECT_NEAR(ours->duration_ms(), theirs->duration_ms(), 40);
    // A seek near the end finds the clip's last pictures, not the padding.
    ASSERT_TRUE(ours->seek_ms(theirs->duration_ms() - 500, 300));
    const std::vector<Packet> after = packets_of(*ours);
    EXPECT_FALSE(after.empty());
    std::filesystem::remove(padded);
}

// A transport stream joined from pieces goes to FFmpeg's demuxers; its clock is bridged at the
// join as it is read, so the second piece's pictures follow the first's.
TEST(JumpingClocks, AJoinedTransportStreamReadsOnAcrossTheJoin) {
    const std::string dir = std::filesystem::path(temp_file("ts")).parent_path().string();
    std::vector<std::string> pieces;
    for (const char* source : {"testsrc", "testsrc2"}) {
        const std::string mpg = mpegtest::make_piece(dir, source, "ntsc-vcd", source, 3);
        const std::string ts = dir + "/" + source + ".ts";
        const std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin -y -i '" + mpg + "' -c copy -f mpegts '" + ts + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        pieces.push_back(ts);
    }
    const std::string joined = dir + "/joined.ts";
    ASSERT_TRUE(mpegtest::join_files(joined, pieces));
    std::unique_ptr<Demuxer> a = open_ffmpeg(pieces[0]), b = open_ffmpeg(pieces[1]);
    ASSERT_TRUE(a && b);
    OpenError error = OpenError::none;
    std::unique_ptr<Demuxer> ours = open_ours(joined, error);
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->info().container, "mpegts");
    const std::vector<Packet> pa = packets_of(*a), pb = packets_of(*b), po = packets_of(*ours);
    EXPECT_EQ(po.size(), pa.size() + pb.size());
    std::int64_t last = -1, steps = 0;
    for (const Packet& p : po) {
        if (p.stream != 0 || p.dts == AV_NOPTS_VALUE) continue;
        const std::int64_t ms = ours->to_ms(p.dts, ours->video_index());
        if (last >= 0) {
            EXPECT_GE(ms, last) << "picture " << steps;
            EXPECT_LE(ms, last + 200) << "picture " << steps;
        }
        last = ms;
        ++steps;
    }
    EXPECT_NEAR(last, a->duration_ms() + b->duration_ms(), 200);
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Streams, JumpingClocks,
                         ::testing::Values(JumpCase{"joined_vcd", "ntsc-vcd", -1}, JumpCase{"joined_svcd", "ntsc-svcd", -1},
                                           JumpCase{"forward_20000s", "ntsc-vcd", 20000},
                                           JumpCase{"forward_2s", "pal-vcd", 5.5},
                                           JumpCase{"joined_ts", "ntsc-vcd", -1, true},
                                           JumpCase{"joined_svcd_ts", "ntsc-svcd", -1, true},
                                           JumpCase{"forward_20000s_ts", "ntsc-vcd", 20000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
