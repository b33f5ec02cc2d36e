// The map's nodes and arrows, built from PSD files in memory: loops and self links, links that
// lead nowhere, lists only the list table knows, a menu's labels and areas, the bound on lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "map/pbc_map.h"
#include "tests/disc/disc_test_util.h"

namespace {

using disctest::PlayList;
using disctest::PSDFile;
using disctest::Selection;
using disctest::SelectionList;
using plat::pbcmap::NodeKind;

// As a link, 0xFFFF means that there is no list to go to, so the map draws no arrow for it.
constexpr std::uint16_t kNone = 0xFFFF;
// Type byte 0x1F and seven zeros: eight bytes, which is exactly one step of a list offset.
const std::vector<std::uint8_t> kEnd{0x1F, 0, 0, 0, 0, 0, 0, 0};

// Builds a list table: two leading bytes, then the offsets as 16-bit values. Filling the rest up
// to 32768 bytes with 0xFF makes each unused entry read as 0xFFFF, no list; zeros would read as
// offset 0 instead.
std::vector<std::uint8_t> Lot(std::initializer_list<std::uint16_t> offsets) {
    std::vector<std::uint8_t> v(2, 0);
    for (std::uint16_t o : offsets) disctest::Put16(v, o);
    v.resize(32768, 0xFF);
    return v;
}

struct Case {
    const char* what;
    std::vector<std::uint8_t> psd;
    std::vector<std::uint8_t> lot;
    // Nodes and arrows are kept in a map and a set, so a case does not depend on the order in
    // which the graph lists them.
    std::map<std::string, std::pair<NodeKind, bool>> nodes;  // name -> kind, unreached
    std::set<std::tuple<std::string, std::string, std::string>> edges;
};

class MapModel : public disctest::DiscTest {
protected:
    // BuildPBCMap takes no arguments and works on the disc found before it, so the order is fixed:
    // lay out the disc, swap in the list table, mount it, find the drive, then build. The info
    // record gets the real size of the PSD data, so the two agree.
    plat::pbcmap::Graph Map(const std::vector<std::uint8_t>& psd, const std::vector<std::uint8_t>& lot) {
        disctest::DiscLayout d = disctest::VideoCD(psd, disctest::Info(2, static_cast<std::uint32_t>(psd.size())));
        for (auto& f : d.files)
            if (f.path == "VCD/LOT.VCD") f.data = lot;
        MountAndInit(d, 4);
        char album[17];
        EXPECT_EQ(FindVCDDrive(4, album), 1);
        return BuildPBCMap();
    }
};

TEST_F(MapModel, ListsAndLinks) {
    // Offsets count in steps of eight bytes. In the second case offset 1 is byte 8, inside the 16
    // bytes of list 0, and 0x0100 is byte 2048, past the end; both become broken nodes. In the
    // third case list 4 has an arrow from list 2 but stays unreached, because nothing leads from
    // list 0 to list 2.
    const Case cases[] = {
        {"a loop by next and a return to itself",
         PSDFile({{0, PlayList({2}, kNone, 2, kNone)}, {2, PlayList({2}, kNone, 0, 2)}}),
         Lot({0, 2}),
         {{"L0000", {NodeKind::play_list, false}}, {"L0002", {NodeKind::play_list, false}}},
         {{"L0000", "L0002", "next"}, {"L0002", "L0000", "next"}, {"L0002", "L0002", "return"}}},
        {"links past the end of the file and into the middle of a list",
         PSDFile({{0, PlayList({2}, 1, 0x0100, kNone)}}),
         Lot({0}),
         {{"L0000", {NodeKind::play_list, false}},
          {"L0001", {NodeKind::broken, false}},
          {"L0100", {NodeKind::broken, false}}},
         {{"L0000", "L0001", "prev"}, {"L0000", "L0100", "next"}}},
        {"lists only the list table knows, and what they lead to",
         PSDFile({{0, PlayList({2})}, {2, PlayList({2}, kNone, 4, kNone)}, {4, kEnd}}),
         Lot({0, 2, 4, 0x0200}),
         {{"L0000", {NodeKind::play_list, false}},
          {"L0002", {NodeKind::play_list, true}},
          {"L0004", {NodeKind::end_list, true}},
          {"L0200", {NodeKind::broken, true}}},
         {{"L0002", "L0004", "next"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const plat::pbcmap::Graph g = Map(c.psd, c.lot);
        std::map<std::string, std::pair<NodeKind, bool>> nodes;
        for (const auto& n : g.nodes) nodes[n.name] = {n.kind, n.unreached};
        EXPECT_EQ(nodes, c.nodes);
        std::set<std::tuple<std::string, std::string, std::string>> edges;
        for (const auto& e : g.edges) edges.insert({e.from, e.to, e.label});
        EXPECT_EQ(edges, c.edges);
        // The list the walk starts with must be at the front and carry the mark.
        EXPECT_TRUE(g.nodes.front().first);
        // The cases share one fixture and mount on the same drive, so the disc state and the mount
        // are cleared before the next one.
        ResetDiscState();
        plat::unmount_all();
    }
}

// A list has one name wherever the user meets it: the map's node name, and the id the map writes
// in its box (the time over the picture and the player widgets use ListName). Another disc in
// the same drive brings its own ids.
TEST_F(MapModel, ListsAreNamedAsTheMapNamesThem) {
    const auto psd = PSDFile({{0, PlayList({2}, kNone, 2, kNone)}, {2, PlayList({2}, kNone, 4, kNone)}, {4, kEnd}});
    struct Disc {
        std::vector<std::uint8_t> lot;
        std::map<std::string, std::string> names;  // node -> ListName
    } discs[] = {
        {Lot({0, 2, 4}), {{"L0000", "L0000 (id 1)"}, {"L0002", "L0002 (id 2)"}, {"L0004", "L0004 (id 3)"}}},
        {Lot({4, 0}), {{"L0000", "L0000 (id 2)"}, {"L0002", "L0002"}, {"L0004", "L0004 (id 1)"}}},
    };
    for (const Disc& d : discs) {
        const plat::pbcmap::Graph g = Map(psd, d.lot);
        std::map<std::string, std::string> names;
        for (const auto& n : g.nodes) {
            const auto offset = static_cast<std::uint16_t>(std::stoul(n.name.substr(1), nullptr, 16));
            names[n.name] = ListName(offset);
            const std::size_t id = n.heading.find("(id ");
            const std::string in_box = id == std::string::npos ? n.name : n.name + " " + n.heading.substr(id);
            EXPECT_EQ(names[n.name], in_box) << "the map's box and the name agree";
        }
        EXPECT_EQ(names, d.names);
        ResetDiscState();
        plat::unmount_all();
    }
}

TEST_F(MapModel, AMenusNumbersAreasAndLabels) {
    Selection s;
    // Numbering starts at 3, so offset 8 belongs to selection 3 and the empty link to selection 4.
    s.base = 3;
    s.def = 0xFFFE;    // multi-default
    s.timeout = kNone;  // times out to a random selection
    s.wait = 7;
    s.loop = 0x82;      // twice, a choice waits for the end of the item
    s.play_item = 1000;  // no such segment: an empty picture, the areas on it all the same
    s.offsets = {8, kNone};
    std::vector<std::uint8_t> menu = SelectionList(s);
    // Each area takes four bytes, x1, y1, x2, y2. The four special areas come first, then one for
    // each selection; those left all zero do not appear in the node.
    disctest::Append(menu, {0, 200, 50, 250, 0, 0, 0, 0, 60, 200, 100, 250, 0, 0, 0, 0,   // prev, -, return, -
                            10, 10, 100, 100, 120, 10, 200, 100});                      // selections 3 and 4
    const plat::pbcmap::Graph g = Map(PSDFile({{0, menu}, {8, kEnd}}), Lot({0, 8}));
    ASSERT_EQ(g.nodes.front().name, "L0000");
    const plat::pbcmap::Node& n = g.nodes.front();
    EXPECT_EQ(n.kind, NodeKind::selection_list);
    ASSERT_TRUE(n.still);
    EXPECT_EQ(n.still->path, "");
    std::vector<std::tuple<int, int, int, int, std::string, bool>> areas;
    for (const auto& a : n.still->areas) areas.emplace_back(a.x1, a.y1, a.x2, a.y2, a.label, a.special);
    // The node lists the selections first and the special areas after them, the reverse of the
    // order in the file.
    EXPECT_EQ(areas, (decltype(areas){{10, 10, 100, 100, "3", false},
                                      {120, 10, 200, 100, "4", false},
                                      {0, 200, 50, 250, "prev", true},
                                      {60, 200, 100, 250, "return", true}}));
    const std::vector<std::string> want = {"plays item 1000: no file on the disc",
                                           "selections 3 to 4",
                                           "plays its item 2 times",
                                           "a choice waits for the end of the item",
                                           "time-out after 7 s: a random selection",
                                           "default: multi-default (the selection of the entry playing)"};
    EXPECT_EQ(n.lines, want);
    // The selection to no list and the multi-default draw no arrow; nor does the random time-out.
    std::set<std::tuple<std::string, std::string, std::string>> edges;
    for (const auto& e : g.edges) edges.insert({e.from, e.to, e.label});
    EXPECT_EQ(edges, (decltype(edges){{"L0000", "L0008", "3"}}));
    // The thumbnail is a picture of its own even without a file, with the areas on it.
    const plat::pbcmap::Thumbnail t = plat::pbcmap::make_thumbnail(*n.still, 200);
    EXPECT_FALSE(t.decoded);
    ASSERT_EQ(t.pixels.size(), static_cast<std::size_t>(t.width) * t.height);
    const win::RECT r = plat::overlay_box_rect(n.still->areas[0], t.width, t.height);
    // Compares a pixel on the box's lowest row, at half its width, with the bottom middle of the
    // picture, where no area lies. The bottom edge is exclusive, hence the minus one.
    EXPECT_NE(t.pixels[static_cast<std::size_t>(r.bottom - 1) * t.width + (r.left + r.right) / 2],
              t.pixels[static_cast<std::size_t>(t.height - 1) * t.width + t.width / 2]);
}

TEST_F(MapModel, AHugeListTableIsCutAndSaysSo) {
    // 1200 end lists, each in the table and none linked.
    std::vector<std::uint8_t> psd = PlayList({2});
    std::vector<std::uint8_t> lot(2, 0);
    for (std::uint16_t o = 2; o < 1202; ++o) {
        // Pads with zeros up to byte o * 8, where list o begins; this also completes the end list
        // before it, of which just the type byte had been written.
        psd.resize(o * 8u, 0);
        psd.push_back(0x1F);
        disctest::Put16(lot, o);
    }
    lot.resize(32768, 0xFF);
    const plat::pbcmap::Graph g = Map(psd, lot);
    // List 0 and the 1200 end lists make 1201, of which the map keeps 1000. The title has to say
    // so, or a cut map would look complete.
    EXPECT_EQ(g.nodes.size(), 1000u);
    EXPECT_NE(g.title.find("(the first 1000 lists only)"), std::string::npos) << g.title;
}

}  // namespace
