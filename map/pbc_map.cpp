// The lists and links of the open PSD file, turned into the map's nodes and arrows.
#include "map/pbc_map.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "disc/disc.h"
#include "pbc/pbc.h"
#include "platform/mmio.h"

using namespace win;
using plat::pbcmap::Edge;
using plat::pbcmap::EdgeKind;
using plat::pbcmap::Node;
using plat::pbcmap::NodeKind;

namespace {

constexpr LONG kLotBytes = 32768;  // 2 reserved bytes, then one offset per list id
// A map with more lists than this cannot be read on a screen, and the layout of a broken list
// table of 32767 entries would take minutes: the map then shows the first ones and says so.
constexpr std::size_t kMostLists = 1000;

// One list as read, with the tables the reader filled for it.
struct ReadList {
    // Kept because the record itself does not name its place; node names, the list ids and the
    // test for the first list all go by this offset.
    uint16_t offset = 0;
    bool decodes = false;
    bool end = false;
    PSDRecord record{};
    std::vector<Item_Entry> items;
    // Indexed in the order prev, next, return, default, which StillOf relies on when it names the
    // areas.
    AreaRecord special[4]{};
};

struct Link {
    uint16_t to;
    const char* kind;  // "next", "prev", ...; selections carry their number instead
    std::string label;
    EdgeKind edge;
};

// Reads one list through GetItemInfo, which leaves its results in the globals Last_PSD, Item_Table
// and Special_Areas. The next call overwrites them, so everything the map needs later is copied
// out here before another list is read.
ReadList ReadOne(uint16_t offset) {
    ReadList list;
    list.offset = offset;
    // A failed read still gives a list, with its offset set and decodes false, so that a link to
    // nowhere shows up as a broken node.
    if (!GetItemInfo(&list.record, offset)) return list;
    list.decodes = true;
    // An end list reads successfully but has no items or areas to take, so the globals are not
    // copied for it.
    if (Last_PSD.type == PSD_END_LIST) {
        list.end = true;
        return list;
    }
    list.items.assign(Item_Table, Item_Table + list.record.item_num);
    std::memcpy(list.special, Special_Areas, sizeof list.special);
    return list;
}

// The links of a list, in the order of its record: previous, next, return, then default,
// time-out and the selections of a selection list.
std::vector<Link> LinksOf(const ReadList& l) {
    std::vector<Link> links;
    // Only a list that decoded and is not an end list has links to follow; this is also what ends
    // a branch of the walk.
    if (!l.decodes || l.end) return links;
    auto add = [&](uint16_t to, const char* label, EdgeKind kind) {
        if (to != PSD_NO_LIST) links.push_back({to, label, label, kind});
    };
    add(l.record.previous_offset, "prev", EdgeKind::link);
    add(l.record.next_offset, "next", EdgeKind::link);
    add(l.record.return_offset, "return", EdgeKind::link);
    if (l.record.type != PSD_SELECTION_LIST) return links;
    const uint16_t def = l.record.psd.sl.default_offset;
    // These two values are markers and not offsets. Followed as links, they would put a false
    // broken node on the map; NodeOf describes them in words instead.
    if (def != PSD_MULTI_DEFAULT && def != PSD_MULTI_DEFAULT_NO_NUMBERS) add(def, "default", EdgeKind::link);
    add(l.record.psd.sl.time_out_offset, "timeout", EdgeKind::timeout);
    for (std::size_t i = 0; i < l.items.size(); ++i) {
        // An unused selection is skipped but still counts: with item_base 1 and the second of
        // three items unused, the labels are "1" and "3", the numbers a viewer would key in.
        if (l.items[i].item == PSD_NO_LIST) continue;
        links.push_back({l.items[i].item, "selection", std::to_string(l.record.psd.sl.item_base + i), EdgeKind::selection});
    }
    return links;
}

// One decimal below ten seconds, none from there on: 4.25 gives a text like "4.2 s", 75 gives "75
// s".
std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, s < 10 ? "%.1f s" : "%.0f s", s);
    return text;
}

std::string WaitText(uint8_t code) { return std::to_string(WaitTimeToSeconds(code)) + " s"; }

// The disc path without its drive letter and colon.
std::string OnDisc(const char* path) { return std::strlen(path) > 2 && path[1] == ':' ? path + 2 : path; }

// What a play item is, as one line: its file and how long it plays.
std::string ItemText(uint16_t n, std::map<uint16_t, std::string>& known) {
    // Many lists can play the same item, so its text is worked out once per map and kept in known,
    // the "no file" text included.
    if (auto it = known.find(n); it != known.end()) return it->second;
    PlayItemFileRecord file{};
    std::string text;
    if (!GetPlayItemFile(&file, n)) {
        text = "item " + std::to_string(n) + ": no file on the disc";
    } else {
        text = OnDisc(file.path);
        // Item numbers 100 to 599 are entry points, counted from 1 in the text: item 100 is entry
        // 1, item 105 is entry 6.
        if (n >= 100 && n <= 599) text += " from entry " + std::to_string(n - 99);
        if (file.kind == ITEM_CDDA) text += " (CD audio)";
        // The length is added only when item_seconds can tell it; otherwise the line ends after
        // the file.
        if (auto s = plat::pbcmap::item_seconds(file.path, file.start_sector)) text += "  " + Seconds(*s);
    }
    return known[n] = text;
}

// A rectangle with all four coordinates zero means no area. Or-ing them gives nonzero as soon as
// one bit of one coordinate is set, negative values included.
bool HasArea(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { return x1 | y1 | x2 | y2; }

// The picture behind a selection list and the clickable areas on it. It reads psd.sl, so it must
// be called for selection lists only. Without an MPEG play item the path stays empty, but the
// areas are still collected.
plat::pbcmap::Still StillOf(const ReadList& l) {
    plat::pbcmap::Still still;
    PlayItemFileRecord file{};
    if (GetPlayItemFile(&file, l.record.psd.sl.play_item_no) && file.kind == ITEM_MPEG) {
        still.path = file.path;
        still.start_sector = file.start_sector;
    }
    for (std::size_t i = 0; i < l.items.size(); ++i) {
        const Item_Entry& e = l.items[i];
        if (HasArea(e.x1, e.y1, e.x2, e.y2))
            still.areas.push_back({e.x1, e.y1, e.x2, e.y2, std::to_string(l.record.psd.sl.item_base + i), false});
    }
    // Must stay in the order of ReadList::special.
    static const char* const kNames[4] = {"prev", "next", "return", "default"};
    for (int k = 0; k < 4; ++k) {
        const AreaRecord& a = l.special[k];
        if (HasArea(a.x1, a.y1, a.x2, a.y2)) still.areas.push_back({a.x1, a.y1, a.x2, a.y2, kNames[k], true});
    }
    return still;
}

// Turns a list into the text of its node. Broken and end lists return early, because the rest
// reads record fields that only a decoded play or selection list fills. The items map is shared by
// all calls of one map, so ItemText looks up each item once.
Node NodeOf(const ReadList& l, std::map<uint16_t, std::string>& items) {
    Node node;
    node.name = ListNodeName(l.offset);
    if (!l.decodes) {
        node.kind = NodeKind::broken;
        node.heading = node.name;
        node.lines.push_back("does not decode");
        return node;
    }
    if (l.end) {
        node.kind = NodeKind::end_list;
        node.heading = node.name;
        return node;
    }
    const PSDRecord& r = l.record;
    if (r.type == PSD_PLAY_LIST) {
        node.kind = NodeKind::play_list;
        node.heading = node.name + "  play list";
        for (std::size_t i = 0; i < l.items.size(); ++i)
            node.lines.push_back(std::to_string(i + 1) + ". " + ItemText(l.items[i].item, items));
        if (l.items.empty()) node.lines.push_back("no play items");
        // playing_time counts fifteenths of a second: 150 becomes 10 s. Zero sets no limit worth a
        // line.
        if (r.psd.pl.playing_time) node.lines.push_back("plays " + Seconds(r.psd.pl.playing_time / 15.0) + " of each item");
        // 0 and 255 are special codes, no wait and wait without end, so they are sorted out before
        // WaitText turns the code into seconds.
        const uint8_t wait = r.psd.pl.play_item_wait_time;
        node.lines.push_back(wait == 0 ? "no wait" : wait == 255 ? "waits for ever after each item"
                                                                 : "wait " + WaitText(wait) + " after each item");
        if (r.psd.pl.auto_pause_wait_time)
            node.lines.push_back("auto-pause wait " + WaitText(r.psd.pl.auto_pause_wait_time));
        return node;
    }
    node.kind = NodeKind::selection_list;
    node.heading = node.name + "  selection list";
    node.still = StillOf(l);
    node.lines.push_back("plays " + ItemText(r.psd.sl.play_item_no, items));
    if (r.item_num)
        node.lines.push_back("selections " + std::to_string(r.psd.sl.item_base) + " to " +
                             std::to_string(r.psd.sl.item_base + r.item_num - 1));
    else
        node.lines.push_back("no selections");
    node.lines.push_back(r.psd.sl.loop_count ? "plays its item " + std::to_string(r.psd.sl.loop_count) + " times"
                                             : "plays its item again and again");
    if (r.psd.sl.jump_timing) node.lines.push_back("a choice waits for the end of the item");
    const uint8_t wait = r.psd.sl.wait_time_for_time_out;
    // A loop count of 0 repeats the item without end, so no time-out is announced then, whatever
    // the wait code says.
    if (wait == 255 || r.psd.sl.loop_count == 0) {
        node.lines.push_back("waits for a choice for ever");
    } else {
        std::string t = "time-out after " + WaitText(wait);
        // With no list to go to on time-out, the outcome depends on whether there are selections
        // to pick from.
        if (r.psd.sl.time_out_offset == PSD_NO_LIST) t += r.item_num ? ": a random selection" : ": nothing to choose";
        node.lines.push_back(t);
    }
    if (r.psd.sl.default_offset == PSD_MULTI_DEFAULT)
        node.lines.push_back("default: multi-default (the selection of the entry playing)");
    else if (r.psd.sl.default_offset == PSD_MULTI_DEFAULT_NO_NUMBERS)
        node.lines.push_back("default: multi-default; numbers and clicks do nothing");
    return node;
}

// The list table: list id and offset of every used entry, in list-id order.
std::vector<std::pair<uint16_t, uint16_t>> ListTable() {
    std::vector<std::pair<uint16_t, uint16_t>> offsets;
    const char* name = Disc_Is_SVCD   ? "%c:\\SVCD\\LOT.SVD"
                       : PSD_Extended ? "%c:\\EXT\\LOT_X.VCD"
                                      : "%c:\\VCD\\LOT.VCD";
    char path[32];
    wsprintf(path, name, VCD_Drive);
    HMMIO file = mmioOpen(path, nullptr, MMIO_READ);
    // A disc with PSD_X.VCD may lack LOT_X.VCD; the plain table is then tried.
    if (!file && PSD_Extended) {
        wsprintf(path, "%c:\\VCD\\LOT.VCD", VCD_Drive);
        file = mmioOpen(path, nullptr, MMIO_READ);
    }
    // No table is not an error: the map then holds just what the walk from the first list finds.
    if (!file) return offsets;
    std::vector<uint8_t> bytes(kLotBytes, 0xFF);
    const LONG got = mmioRead(file, reinterpret_cast<char*>(bytes.data()), kLotBytes);
    mmioClose(file, 0);
    // Entry n lies at byte 2n, so bytes 2 and 3 belong to list id 1. The loop stops at what was
    // read: after 7 bytes, ids 1 and 2 are taken and the odd last byte is dropped. A failed read
    // gives no entries.
    for (LONG at = 2; at + 1 < got; at += 2) {
        // Offsets are big-endian: bytes 01 20 give 0x0120.
        const uint16_t offset = static_cast<uint16_t>((bytes[at] << 8) | bytes[at + 1]);
        if (offset != PSD_NO_LIST) offsets.emplace_back(static_cast<uint16_t>(at / 2), offset);
    }
    return offsets;
}

// A disc of a set: its end lists lead on to the set's next disc, drawn as a node of its own
// (dashed when no image of it lies beside this one).
void AddNextDisc(plat::pbcmap::Graph& graph, const std::vector<ReadList>& lists) {
    // Must come first, as the volume values tested and printed below are the ones it reads.
    ReadDiscVolume();
    // The last disc of a set leads nowhere: disc 2 of 3 gets a node DISC3, disc 3 of 3 gets none.
    if (!DiscInSet() || Volume_Number >= Volume_Count) return;
    const int16_t next = static_cast<int16_t>(Volume_Number + 1);
    char path[256];
    Node node;
    node.kind = NodeKind::next_disc;
    node.name = "DISC" + std::to_string(next);
    node.heading = "disc " + std::to_string(next);
    node.missing = !FindSetVolume(next, path, sizeof path);
    const std::string where = node.missing ? std::string("not found beside this image") : std::string(path);
    node.lines.push_back("of " + std::to_string(Volume_Count) + " of " + Volume_Album);
    // Shows the file name alone. Text without a slash stays whole, since npos + 1 is 0.
    node.lines.push_back(where.substr(where.find_last_of('/') + 1));
    bool led_to = false;
    for (const ReadList& l : lists) {
        if (!l.decodes || !l.end) continue;
        graph.edges.push_back(Edge{ListNodeName(l.offset), node.name, "next disc", EdgeKind::link});
        led_to = true;
    }
    // Without an end list nothing would point to the node, so it is left out.
    if (led_to) graph.nodes.push_back(std::move(node));
}

}  // namespace

// Edges refer to nodes by this name, so nodes and edges must both take it from here. Offset 0x1A
// gives "L001A", which fits the buffer with room to spare.
std::string ListNodeName(uint16_t offset) {
    char name[8];
    std::snprintf(name, sizeof name, "L%04X", offset);
    return name;
}

// Works in two passes: the first reads every list into lists, the second makes nodes and edges
// from them. The split matters because a node's heading and its unreached mark need the finished
// ids and from_first. FindVCDDrive must have accepted the disc before, and disc access must still
// be open.
plat::pbcmap::Graph BuildPBCMap() {
    plat::pbcmap::Graph graph;
    graph.title = std::string(Album_ID) + "  (" +
                  (Disc_Is_SVCD ? "\\SVCD\\PSD.SVD" : PSD_Extended ? "\\EXT\\PSD_X.VCD" : "\\VCD\\PSD.VCD") + ")";

    std::vector<ReadList> lists;
    // Offsets are entered when queued, not when read, so loops of links end and a list named by
    // several links is read once.
    std::set<uint16_t> seen;
    std::set<uint16_t> from_first;  // reached by a walk from the first list
    // Breadth first from `start`, each list once.
    auto walk = [&](uint16_t start, bool first_walk) {
        std::deque<uint16_t> queue;
        // A start that an earlier walk already met does nothing, so table entries reached from the
        // first list are not read again.
        if (seen.insert(start).second) queue.push_back(start);
        // The limit counts the lists of all walks together.
        while (!queue.empty() && lists.size() < kMostLists) {
            const uint16_t offset = queue.front();
            queue.pop_front();
            if (first_walk) from_first.insert(offset);
            lists.push_back(ReadOne(offset));
            for (const Link& link : LinksOf(lists.back()))
                if (seen.insert(link.to).second) queue.push_back(link.to);
        }
    };
    // Has to run before the list table is walked; otherwise lists that playback can reach would be
    // seen already and end up marked unreached.
    walk(0, true);
    std::map<uint16_t, uint16_t> ids;  // offset -> list id, as authoring tools and vcd-info name lists
    for (const auto& [id, offset] : ListTable()) {
        // emplace keeps the first id when several share an offset: with ids 3 and 7 on one offset,
        // the heading says 3.
        ids.emplace(offset, id);
        walk(offset, false);
    }
    if (lists.size() >= kMostLists) graph.title += "  (the first " + std::to_string(kMostLists) + " lists only)";

    std::map<uint16_t, std::string> items;
    for (const ReadList& l : lists) {
        Node node = NodeOf(l, items);
        node.first = l.offset == 0;
        if (auto id = ids.find(l.offset); id != ids.end()) node.heading += "  (id " + std::to_string(id->second) + ")";
        if (!from_first.count(l.offset)) {
            node.unreached = true;
            node.lines.push_back("in the list table; no walk from the first list reaches it");
        }
        graph.nodes.push_back(std::move(node));
        for (const Link& link : LinksOf(l))
            graph.edges.push_back(Edge{ListNodeName(l.offset), ListNodeName(link.to), link.label, link.edge});
    }
    AddNextDisc(graph, lists);
    return graph;
}
