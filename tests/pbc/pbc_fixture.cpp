/*
 * Puts together a Video CD in memory and runs the player on it with a scripted MCI device. The
 * list structures are turned into bytes, laid out as a PSD file and wrapped with catalogue and
 * media files into a disc, which is mounted as E: and read by the player's own code. SetUp gives
 * the globals, timer procedures and windows the player relies on, so it must run before a disc is
 * opened. Tests then send notices, digits or time, and read the commands logged since their last
 * look.
 */
#include "tests/pbc/pbc_fixture.h"

#include <cstring>

#include "app/app.h"
#include "app/state.h"
#include "disc/disc.h"
#include "panel/panel.h"
#include "pbc/pbc.h"
#include "platform/cdrom.h"
#include "platform/core/messages.h"

using namespace win;

namespace pbctest {
namespace {

// High byte first, as the PSD file stores its numbers: 0x1234 becomes 0x12, 0x34.
void Put16(std::vector<std::uint8_t>& v, std::uint16_t x) {
    v.push_back(static_cast<std::uint8_t>(x >> 8));
    v.push_back(static_cast<std::uint8_t>(x));
}

// Holds for 0 to 99: 47 gives 4 * 16 + 7 = 0x47.
std::uint8_t Bcd(int v) { return static_cast<std::uint8_t>((v / 10) * 16 + v % 10); }

// An entry point of ENTRIES.VCD at an absolute sector.
void Entry(std::vector<std::uint8_t>& out, int track, int sector) {
    // Disc times count from 150 sectors (2 seconds) before sector 0, at 75 sectors a second.
    // Sector 1000 becomes 1150, which is 0 min 15 s 25 frames, stored as 0x00 0x15 0x25.
    const int s = sector + 150;
    out.push_back(Bcd(track));
    out.push_back(Bcd(s / (60 * 75)));
    out.push_back(Bcd(s / 75 % 60));
    out.push_back(Bcd(s % 75));
}

disctest::DiscFile Form2(const std::string& path) {
    // 2324 bytes are the user data of one Mode 2 Form 2 sector.
    disctest::DiscFile f{path, std::vector<std::uint8_t>(2324, 0), true};
    return f;
}

bool IsAction(const std::string& c) {
    // The space after each verb makes it match as a whole word at the start. Queries, settings and
    // pause are not in the list and are filtered out.
    for (const char* p : {"load ", "play ", "resume ", "stop ", "close ", "open ", "seek "})
        if (c.rfind(p, 0) == 0) return true;
    return false;
}

}  // namespace

std::vector<std::uint8_t> Bytes(const Play& p) {
    // The count is a single byte, so it holds at most 255 items. The header takes 14 bytes and
    // each item 2 more: a list of three items is 20 bytes long.
    std::vector<std::uint8_t> v{0x10, static_cast<std::uint8_t>(p.items.size())};
    Put16(v, 1);
    Put16(v, p.prev);
    Put16(v, p.next);
    Put16(v, p.ret);
    Put16(v, p.time);
    v.push_back(p.wait);
    v.push_back(p.autowait);
    for (std::uint16_t i : p.items) Put16(v, i);
    return v;
}

std::vector<std::uint8_t> Bytes(const Select& s) {
    // The fixed part is 20 bytes, followed by 2 per selection and 4 per area. The areas come
    // straight after the offsets, so two selections with six areas make 20 + 4 + 24 = 48 bytes.
    std::vector<std::uint8_t> v{0x18, 0, static_cast<std::uint8_t>(s.offsets.size()), s.base};
    Put16(v, 1);
    Put16(v, s.prev);
    Put16(v, s.next);
    Put16(v, s.ret);
    Put16(v, s.def);
    Put16(v, s.timeout);
    v.push_back(s.wait);
    v.push_back(s.loop);
    Put16(v, s.play_item);
    for (std::uint16_t o : s.offsets) Put16(v, o);
    for (const Area& a : s.areas) v.insert(v.end(), {a.x1, a.y1, a.x2, a.y2});
    return v;
}

std::vector<std::uint8_t> EndList() { return std::vector<std::uint8_t>(8, 0x1F); }

std::vector<std::uint8_t> PsdFile(const PsdLists& lists) {
    std::vector<std::uint8_t> v;
    for (const auto& [offset, bytes] : lists) {
        // Offset 0x10 is byte 128. The map yields the offsets in rising order, so the file only
        // grows unless two lists overlap; then the failure is recorded and the earlier list is cut
        // at this point.
        const std::size_t at = static_cast<std::size_t>(offset) * 8;
        if (v.size() > at) ADD_FAILURE() << "lists overlap at offset " << offset;
        v.resize(at, 0);
        v.insert(v.end(), bytes.begin(), bytes.end());
    }
    // A file that ends right after its last list still reads a whole header.
    v.resize(v.size() + 64, 0);
    return v;
}

disctest::DiscLayout TestDisc(const std::vector<std::uint8_t>& psd) {
    std::vector<std::uint8_t> entries;
    // The order gives the play item numbers: 100 is the first of these entries and 103 the one on
    // track 3.
    Entry(entries, 2, 1000);
    Entry(entries, 2, 2000);
    Entry(entries, 2, 3000);
    Entry(entries, 3, 5000);
    disctest::DiscLayout d = disctest::VideoCD(psd, disctest::Info(2, static_cast<std::uint32_t>(psd.size()), 8),
                                               disctest::Entries(entries, 4));
    for (int t = 2; t <= 6; ++t) {
        char name[32];
        // File numbers run one behind the tracks, as track 1 holds the data: track 2 is AVSEQ01
        // and track 6 is AVSEQ05.
        std::snprintf(name, sizeof name, "MPEGAV/AVSEQ%02d.DAT", t - 1);
        d.files.push_back(Form2(name));
    }
    disctest::DiscFile audio{"CDDA/AUDIO07.DAT", std::vector<std::uint8_t>(2048, 0)};
    audio.cdda = true;
    d.files.push_back(audio);
    for (int i = 1; i <= 4; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "SEGMENT/ITEM%04d.DAT", i);
        d.files.push_back(Form2(name));
    }
    return d;
}

// The whole player state, the disc folder's included, so the item table never outlives the
// platform that holds its memory.
static void ResetAll() { ResetPlayerState(); }

void PbcTest::SetUp() {
    PlatformTest::SetUp();
    ResetAll();
    plat::unmount_all();

    // The start values the panel's creation gives, and playback control in charge.
    Volume = 900;
    Audio_Channel = 2;
    Video_Size_Mode = 1;
    Screen_Width = static_cast<int16_t>(GetSystemMetrics(SM_CXSCREEN));
    Screen_Height = static_cast<int16_t>(GetSystemMetrics(SM_CYSCREEN));
    Metric_CXFrame = static_cast<int16_t>(GetSystemMetrics(SM_CXFRAME));
    Metric_CYFrame = static_cast<int16_t>(GetSystemMetrics(SM_CYFRAME));
    Metric_CYCaption = static_cast<int16_t>(GetSystemMetrics(SM_CYCAPTION));
    PBC_Active = 1;
    lpfnTimerProcNumber = MakeProcInstance(TimerProcNumber, hInst);
    lpfnTimerProcAccessPSD = MakeProcInstance(TimerProcAccessPSD, hInst);
    lpfnTimerProcAccessItem = MakeProcInstance(TimerProcAccessItem, hInst);
    lpfnTimerProcSelectionTimeOut = MakeProcInstance(TimerProcSelectionTimeOut, hInst);
    lpfnTimerProcAutoPause = MakeProcInstance(TimerProcAutoPause, hInst);

    WNDCLASS panel_class;
    panel_class.lpfnWndProc = WndProcVCD;
    panel_class.lpszClassName = "VCD Vornet";
    RegisterClass(&panel_class);
    WNDCLASS video_class;
    video_class.lpfnWndProc = WndProcVideo;
    video_class.hbrBackground = GetStockObject(NULL_BRUSH);
    video_class.lpszClassName = "Video CD Vornet";
    RegisterClass(&video_class);
    // Created while PBC_Active is 1, so even its creation goes to WndProcVCD20.
    panel = CreateWindow("VCD Vornet", "VCD Vornet", WS_POPUPWINDOW, 50, 50, 442, 100, 0, 0, hInst, nullptr);
    hWND_panel = panel;
    ShowWindow(panel, SW_SHOW);

    // Scripted answers: a source picture of 352 x 240, to which the tests' clicks are scaled, and
    // ten audio tracks, so that track 7 exists.
    mci.on("where mcidrv source ", "0 0 352 240");
    mci.on("status cdda number of tracks ", "10");
    mci.on("status mcidrv start position ", "0");
}

void PbcTest::TearDown() {
    // The player's state goes first, while the platform that holds its memory is still there.
    ResetAll();
    plat::unmount_all();
    PlatformTest::TearDown();
}

void PbcTest::OpenLayout(const disctest::DiscLayout& layout) {
    // Drives count from A as 0, so 4 is E. A failed assertion leaves only this function; the
    // calling test runs on.
    ASSERT_EQ(disctest::Mount(layout, 4), 4);
    ASSERT_EQ(ReadVCDFiles('E'), 1);
    VCD_Drive = 'E';
}

void PbcTest::OpenDisc(const PsdLists& lists) { OpenLayout(TestDisc(PsdFile(lists))); }

void PbcTest::EnterFirstList() { AccessPSD(panel, PSD_FIRST, 0); }

void PbcTest::Notify(WPARAM code) {
    PostMessage(panel, MM_MCINOTIFY, code, 1);
    plat::run_pending();
}

void PbcTest::RunFor(std::uint32_t ms) { plat::run_for(ms); }

void PbcTest::TypeNumber(const std::string& digits) {
    for (char d : digits) AddNumberKey(panel, d);
    // Outlasts the number-key timer, so the digits are taken together as one number.
    plat::run_for(1500);
}

std::vector<std::string> PbcTest::TakeAll() {
    std::vector<std::string> all = mci.since(seen);
    // Moves the mark to the end of the log, so each command is handed out once.
    seen = mci.log().size();
    return all;
}

std::vector<std::string> PbcTest::TakeActions() {
    std::vector<std::string> out;
    // The commands filtered out are used up as well; a later call does not return them.
    for (const std::string& c : TakeAll())
        if (IsAction(c)) out.push_back(c);
    return out;
}

void PbcTest::RunSteps(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // Anything logged before the first step and not yet taken is counted against that step.
        EXPECT_EQ(TakeActions(), s.expect);
    }
}

}  // namespace pbctest
