// The skin files in resources/: every bitmap the panel draws, the start-up picture and the icon.
// Checks the file format the drawing code relies on (8-bit, bottom-up, uncompressed, colour count
// in the header, pixels right after the colour table), the sizes, the skin colour table, and that
// every face lines up with the background where the panel draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Members stand in red, green, blue order, as kSkinColours lists them, while the file stores blue
// first. The defaulted ordering is what lets a std::set hold colours.
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
    auto operator<=>(const Rgb&) const = default;
};

// An empty error means that table and rows are filled. After any error both stay empty, and
// index() and colour() do no range check of their own.
struct Bmp {
    int width = 0, height = 0;  // height as stored (positive: bottom-up)
    // The -1 defaults differ from real header values: a file that fails before its header is read
    // must not look uncompressed, which is 0.
    int bits = 0, compression = -1, colours_used = -1;
    std::vector<Rgb> table;
    std::vector<uint8_t> rows;  // top row first after loading
    std::string error;

    // Rows are packed at exactly width bytes, without the padding the file has, so the row step
    // here is width and not the stride used in load().
    uint8_t index(int x, int y) const { return rows[static_cast<size_t>(y) * width + x]; }
    Rgb colour(int x, int y) const { return table[index(x, y)]; }
};

// The top byte is made unsigned before the shift, because a uint8_t promotes to int and a value of
// 0x80 or more would reach the sign bit. The caller must have checked that at + 3 is inside the
// data.
uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& d, size_t at) {
    return static_cast<uint16_t>(d[at] | d[at + 1] << 8);
}

// Without the variable the path is relative to the working directory, so the program must then be
// started in the source root.
std::filesystem::path resources_dir() {
    const char* src = std::getenv("VORNET_SOURCE_DIR");
    return std::filesystem::path(src ? src : ".") / "resources";
}

// Reads a bitmap and stops at the first check that fails, with the reason in error. The order
// matters: the size check for 54 bytes (14 of file header, 40 of info header) comes before any
// header field is read, and the table and pixels are read only after their extent is known.
Bmp load(const std::filesystem::path& path) {
    Bmp b;
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        b.error = "missing " + path.string();
        return b;
    }
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') {
        b.error = "not a BMP file";
        return b;
    }
    if (le32(d, 14) != 40) {
        b.error = "info header is not 40 bytes";
        return b;
    }
    // Width and height are signed in the header. A top-down bitmap has a negative height, which
    // the cast preserves so that the check below can refuse it.
    b.width = static_cast<int32_t>(le32(d, 18));
    b.height = static_cast<int32_t>(le32(d, 22));
    b.bits = le16(d, 28);
    b.compression = static_cast<int>(le32(d, 30));
    b.colours_used = static_cast<int>(le32(d, 46));
    // With 20 colours the pixels must start at 14 + 40 + 80 = 134. A count of 0, which the format
    // allows for a full table, gives 54 and is refused for any file that does have a table.
    const uint32_t offset = le32(d, 10);
    // The program finds the pixels 40 + 4 x count bytes after the info header.
    if (offset != 14 + 40 + 4 * static_cast<uint32_t>(b.colours_used)) {
        b.error = "pixels do not follow the colour table";
        return b;
    }
    // Positive sizes are needed before the casts to size_t below, and at most 256 colours can be
    // reached by an 8-bit index. Compression is only recorded here; the tests compare it with 0.
    if (b.width <= 0 || b.height <= 0 || b.bits != 8 || b.colours_used <= 0 || b.colours_used > 256) {
        b.error = "not an 8-bit bottom-up bitmap with a colour count";
        return b;
    }
    // Rows in the file are padded to a multiple of 4 bytes: a width of 442 takes 444 bytes, 25
    // takes 28, and 32 stays 32.
    const size_t stride = (static_cast<size_t>(b.width) + 3) & ~size_t{3};
    if (d.size() < offset + stride * b.height) {
        b.error = "pixels cut short";
        return b;
    }
    // A table entry is four bytes: blue, green, red and one unused, hence the reversed offsets.
    for (int i = 0; i < b.colours_used; ++i) {
        size_t at = 54 + 4 * static_cast<size_t>(i);
        b.table.push_back({d[at + 2], d[at + 1], d[at]});
    }
    b.rows.resize(static_cast<size_t>(b.width) * b.height);
    // Turns the picture over: the file's last row becomes row 0. At a height of 100, y = 0 reads
    // stored row 99 and y = 99 reads stored row 0.
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            b.rows[static_cast<size_t>(y) * b.width + x] = d[offset + stride * (b.height - 1 - y) + x];
    return b;
}

// The colour table of the skin bitmaps.
const std::vector<Rgb> kSkinColours = {
    {0xFF, 0xFF, 0xFF}, {0xFF, 0xF7, 0xF7}, {0x8C, 0x73, 0x63}, {0xE7, 0xCE, 0xBD},
    {0xD6, 0xB5, 0x9C}, {0xA5, 0x94, 0x84}, {0xD6, 0xBD, 0xA5}, {0x94, 0x84, 0x73},
    {0xCE, 0xAD, 0x8C}, {0xC6, 0x9C, 0x73}, {0x5A, 0x42, 0x29}, {0xA5, 0x73, 0x42},
    {0x7B, 0x5A, 0x31}, {0x42, 0x31, 0x18}, {0x7B, 0x6B, 0x52}, {0x29, 0x21, 0x10},
    {0x4A, 0x42, 0x29}, {0x10, 0x63, 0x00}, {0x21, 0xFF, 0x00}, {0x00, 0x00, 0x00},
};

struct Size {
    int width, height;
};

// Sizes by bitmap number. The map also decides which files SkinFiles loads, so a face used in
// buttons() must be listed here. The start-up picture, 213, is left out because it has another
// size of colour table and a test of its own.
std::map<int, Size> expected_sizes() {
    std::map<int, Size> m;
    auto put = [&](std::initializer_list<int> ids, int w, int h) {
        for (int id : ids) m[id] = {w, h};
    };
    put({1}, 442, 100);
    put({2, 3}, 29, 43);
    put({6, 7, 14, 15, 16, 17, 18, 19}, 25, 36);
    put({8, 10, 20, 21}, 32, 26);
    put({9, 11, 22, 23, 54, 55, 70, 71, 72, 73}, 25, 25);
    put({12, 13, 24, 25}, 40, 22);
    put({26, 27, 62, 63, 64, 65, 66, 67, 68, 69}, 32, 24);
    // These are the two faces each of buttons 21 to 30; buttons 31 and 32 use 214 to 217 at the
    // same size.
    for (int id = 28; id <= 47; ++id) m[id] = {24, 22};
    put({48, 49, 56, 57}, 62, 21);
    put({50, 51}, 40, 38);
    put({58, 59}, 52, 24);
    put({60, 61}, 54, 24);
    put({75}, 157, 9);
    put({76}, 5, 9);
    put({214, 215, 216, 217}, 24, 22);
    return m;
}

// A button's hit area as horizontal bands (y range: x range), inclusive.
struct Band {
    // Coordinates are panel pixels, not offsets into the face. Stacked bands of different widths
    // follow a slanted or curved outline.
    int y0, y1, x0, x1;
};

// up and down must have the same length: down[s] is the pressed face of up[s]. The size w by h
// must equal that of each listed bitmap, since the tests walk the faces by it without a range
// check.
struct Button {
    int id;
    int x, y, w, h;                     // face rectangle
    std::vector<int> up, down;          // faces, one per state; [0] is the start-up state
    std::vector<Band> hit;
};

// Each row gives id, x, y, w, h, up faces, down faces and hit bands. Face rectangles may overlap
// while hit areas do not: button 8 is drawn over x 60 to 91 and button 9 from x 86, but their hit
// areas are x 63 to 79 and 89 to 128.
const std::vector<Button>& buttons() {
    static const std::vector<Button> b = {
        {1, 13, 12, 40, 22, {12}, {13}, {{12, 29, 13, 47}}},
        {2, 13, 34, 40, 38, {51}, {50}, {{34, 67, 13, 47}}},
        {3, 13, 72, 40, 22, {25}, {24}, {{72, 89, 13, 47}}},
        {4, 71, 36, 25, 25, {11}, {9}, {{36, 54, 71, 90}}},
        {5, 107, 36, 25, 25, {71, 73}, {70, 72}, {{36, 54, 107, 127}}},
        {6, 144, 36, 25, 25, {55}, {54}, {{36, 54, 144, 167}}},
        {7, 179, 36, 25, 25, {23}, {22}, {{36, 54, 179, 198}}},
        {8, 60, 70, 32, 24, {65, 67, 69}, {64, 66, 68}, {{71, 87, 63, 79}}},
        {9, 86, 70, 52, 24, {59}, {58}, {{71, 87, 89, 128}}},
        {10, 137, 70, 32, 24, {63, 27}, {62, 26}, {{71, 87, 140, 158}}},
        {11, 162, 70, 54, 24, {61}, {60}, {{71, 87, 168, 208}}},
        {12, 220, 40, 32, 26, {10}, {8}, {{41, 61, 224, 245}}},
        {13, 220, 66, 32, 26, {21}, {20}, {{67, 87, 224, 245}}},
        {14, 273, 9, 62, 21, {57}, {56}, {{9, 14, 275, 328}, {15, 17, 278, 323}, {18, 21, 283, 319}, {22, 25, 288, 319}}},
        {15, 289, 30, 29, 43, {3}, {2}, {{30, 68, 289, 313}}},
        {16, 272, 73, 62, 21, {49}, {48}, {{73, 76, 288, 314}, {77, 80, 284, 318}, {81, 84, 279, 323}, {85, 89, 274, 327}}},
        {17, 264, 16, 25, 36, {17}, {16}, {{17, 20, 264, 271}, {21, 23, 264, 276}, {24, 26, 264, 280}, {27, 47, 264, 284}}},
        {18, 318, 16, 25, 36, {19}, {18}, {{17, 20, 332, 338}, {21, 24, 327, 338}, {25, 27, 322, 338}, {28, 47, 318, 338}}},
        {19, 264, 52, 25, 36, {7}, {6}, {{52, 73, 264, 284}, {74, 76, 264, 279}, {77, 79, 264, 275}, {80, 82, 264, 271}}},
        {20, 318, 52, 25, 36, {15}, {14}, {{52, 72, 318, 338}, {73, 75, 322, 338}, {76, 79, 327, 338}, {80, 83, 332, 338}}},
        {21, 385, 75, 24, 22, {29}, {28}, {{75, 92, 385, 402}}},
        {22, 361, 9, 24, 22, {31}, {30}, {{9, 27, 361, 378}}},
        {23, 385, 9, 24, 22, {33}, {32}, {{9, 27, 385, 402}}},
        {24, 409, 9, 24, 22, {35}, {34}, {{9, 27, 409, 426}}},
        {25, 361, 31, 24, 22, {37}, {36}, {{31, 49, 361, 378}}},
        {26, 385, 31, 24, 22, {39}, {38}, {{31, 49, 385, 402}}},
        {27, 409, 31, 24, 22, {41}, {40}, {{31, 49, 409, 426}}},
        {28, 361, 53, 24, 22, {43}, {42}, {{53, 71, 361, 378}}},
        {29, 385, 53, 24, 22, {45}, {44}, {{53, 71, 385, 402}}},
        {30, 409, 53, 24, 22, {47}, {46}, {{53, 71, 409, 426}}},
        {31, 361, 75, 24, 22, {215}, {214}, {{75, 92, 361, 378}}},
        {32, 409, 75, 24, 22, {217}, {216}, {{75, 92, 409, 426}}},
    };
    return b;
}

// Takes panel coordinates, so a caller walking a face adds the button's x and y first. For button
// 14, (275,14) is inside the first band, but (275,15) is outside because the second starts at x
// 278.
bool in_hit(const Button& b, int x, int y) {
    for (const Band& band : b.hit)
        if (y >= band.y0 && y <= band.y1 && x >= band.x0 && x <= band.x1) return true;
    return false;
}

// The files are loaded once for the whole suite and shared by its tests, which only read them.
class SkinFiles : public testing::Test {
protected:
    // A file that fails to load is still stored, with its error, so that the failure is reported
    // by a test and not here.
    static void SetUpTestSuite() {
        for (const auto& [id, size] : expected_sizes())
            files_[id] = load(resources_dir() / "bitmaps" / (std::to_string(id) + ".bmp"));
    }
    // at() throws for a number that expected_sizes() does not list, where operator[] would quietly
    // add an empty bitmap.
    static const Bmp& bmp(int id) { return files_.at(id); }
    static const Bmp& panel() { return files_.at(1); }
    static std::map<int, Bmp> files_;
};

std::map<int, Bmp> SkinFiles::files_;

TEST_F(SkinFiles, EveryBitmapHasItsSizeAndTheSkinColourTable) {
    for (const auto& [id, size] : expected_sizes()) {
        SCOPED_TRACE("bitmap " + std::to_string(id));
        const Bmp& b = bmp(id);
        // Must stop the test on failure: rows would be empty, and max_element below would
        // dereference its end iterator.
        ASSERT_EQ(b.error, "");
        EXPECT_EQ(b.width, size.width);
        EXPECT_EQ(b.height, size.height);  // positive: stored bottom-up
        EXPECT_EQ(b.bits, 8);
        EXPECT_EQ(b.compression, 0);
        ASSERT_EQ(b.colours_used, 20);
        if (id == 76) {
            // The knob holds the same colours in another order.
            EXPECT_NE(b.table, kSkinColours);
            // Sets ignore the order, so together with the inequality above this demands the same
            // colours in a different arrangement.
            std::set<Rgb> mine(b.table.begin(), b.table.end()), skin(kSkinColours.begin(), kSkinColours.end());
            EXPECT_EQ(mine, skin);
        } else {
            EXPECT_EQ(b.table, kSkinColours);
        }
        EXPECT_LT(*std::max_element(b.rows.begin(), b.rows.end()), 20) << "index beyond the colour table";
    }
}

// Comparing whole sets catches a missing file as well as a stray one. File names must start with a
// number, because std::stoi throws on others.
TEST_F(SkinFiles, TheBitmapsFolderHoldsTheSkinAndTheStartUpPicture) {
    std::set<int> found;
    for (const auto& entry : std::filesystem::directory_iterator(resources_dir() / "bitmaps"))
        if (entry.path().extension() == ".bmp") found.insert(std::stoi(entry.path().stem().string()));
    std::set<int> wanted;
    for (const auto& [id, size] : expected_sizes()) wanted.insert(id);
    wanted.insert(213);
    EXPECT_EQ(found, wanted);
}

// Only up[0] is compared, since a later state is meant to look different. The whole rectangle must
// match, corners included, so that drawing the face leaves the panel as it was.
TEST_F(SkinFiles, UpFacesOfTheStartStateAreTheBackgroundWhereTheyAreDrawn) {
    // Start state: repeat off, stereo, sound on; the paint draws these faces over bitmap 1.
    for (const Button& b : buttons()) {
        SCOPED_TRACE("bitmap " + std::to_string(b.up[0]));
        const Bmp& face = bmp(b.up[0]);
        int mismatches = 0;
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x)
                if (!(face.colour(x, y) == panel().colour(b.x + x, b.y + y))) ++mismatches;
        EXPECT_EQ(mismatches, 0);
    }
}

// The track's top left corner is at (57,59) on the panel, so its row 4 is panel row 63. The groove
// check covers 156 columns, one fewer than the bitmap's 157, because the line ends at x 212.
TEST_F(SkinFiles, TheTrackIsTheBackgroundAndItsGrooveIsBlack) {
    const Bmp& track = bmp(75);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 157; ++x)
            ASSERT_EQ(track.colour(x, y), panel().colour(57 + x, 59 + y)) << x << "," << y;
    // Erasing the volume line draws black over x 57..212 of row 63: the groove is that black.
    for (int x = 0; x < 156; ++x) EXPECT_EQ(track.colour(x, 4), (Rgb{0, 0, 0})) << "x " << 57 + x;
}

// For example, button 8's faces cover x 60 to 91, and button 9 can be clicked from x 89. In rows
// 71 to 87 the columns 89 to 91 of every face of button 8 must therefore equal the background.
TEST_F(SkinFiles, NoFaceChangesAnotherButton) {
    // Faces overlap their neighbours' rectangles; where another button can be clicked, every face
    // must show exactly what the background shows there.
    for (const Button& b : buttons()) {
        std::vector<int> faces = b.up;
        faces.insert(faces.end(), b.down.begin(), b.down.end());
        for (int id : faces) {
            SCOPED_TRACE("bitmap " + std::to_string(id));
            const Bmp& face = bmp(id);
            int mismatches = 0;
            std::string where;
            for (int y = 0; y < b.h; ++y)
                for (int x = 0; x < b.w; ++x)
                    for (const Button& other : buttons())
                        if (other.id != b.id && in_hit(other, b.x + x, b.y + y) &&
                            !(face.colour(x, y) == panel().colour(b.x + x, b.y + y))) {
                            // Names the first four places only, to keep the message short, while
                            // the count goes on.
                            if (mismatches++ < 4)
                                where += " (" + std::to_string(b.x + x) + "," + std::to_string(b.y + y) +
                                         ") of button " + std::to_string(other.id);
                        }
            EXPECT_EQ(mismatches, 0) << "at" << where;
        }
    }
}

// The weights are the usual ones for brightness and add up to 1, so white gives 255.
double luminance(Rgb c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

// Brightness is summed over the whole face, so single pixels may get lighter. The first check also
// needs more than a tenth of the pixels to change: for a face of 25 by 25 that is more than 62.
TEST_F(SkinFiles, DownFacesAreTheUpFacesDrawnDarker) {
    for (const Button& b : buttons())
        for (size_t s = 0; s < b.up.size(); ++s) {
            SCOPED_TRACE("bitmaps " + std::to_string(b.up[s]) + " and " + std::to_string(b.down[s]));
            const Bmp& up = bmp(b.up[s]);
            const Bmp& down = bmp(b.down[s]);
            double up_sum = 0, down_sum = 0;
            int changed = 0;
            for (int y = 0; y < b.h; ++y)
                for (int x = 0; x < b.w; ++x) {
                    up_sum += luminance(up.colour(x, y));
                    down_sum += luminance(down.colour(x, y));
                    if (!(up.colour(x, y) == down.colour(x, y))) ++changed;
                }
            EXPECT_GT(changed, b.w * b.h / 10) << "the press hardly shows";
            EXPECT_LT(down_sum, up_sum);
        }
}

TEST_F(SkinFiles, APressDarkensTheButtonWhereItIsClicked) {
    // The drawn button and its hit area agree: pressing changes most of the hit area (the rest is
    // the floor between the pad's pieces and body pixels that keep their colour).
    for (const Button& b : buttons()) {
        SCOPED_TRACE("button " + std::to_string(b.id));
        const Bmp& up = bmp(b.up[0]);
        const Bmp& down = bmp(b.down[0]);
        int inside = 0, changed = 0;
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x)
                if (in_hit(b, b.x + x, b.y + y)) {
                    ++inside;
                    if (!(up.colour(x, y) == down.colour(x, y))) ++changed;
                }
        // Without this an empty hit area would pass the next check as 0 >= 0.
        ASSERT_GT(inside, 0);
        // Two thirds, in whole numbers. Button 4's hit area is 19 rows of 20 pixels, 380 in all,
        // so at least 254 must change: 253 * 3 = 759 is below 760.
        EXPECT_GE(changed * 3, inside * 2) << changed << " of " << inside << " pixels change";
    }
}

// Buttons with one state are passed over, as s starts at 1. For button 8 the up faces are compared
// as pairs 0-1, 0-2 and 1-2, the down faces only with the first. Comparing indices is enough
// because these bitmaps share one colour table.
TEST_F(SkinFiles, StateFacesShowTheirState) {
    for (const Button& b : buttons())
        for (size_t s = 1; s < b.up.size(); ++s) {
            SCOPED_TRACE("button " + std::to_string(b.id));
            EXPECT_NE(bmp(b.up[0]).rows, bmp(b.up[s]).rows);
            EXPECT_NE(bmp(b.down[0]).rows, bmp(b.down[s]).rows);
            for (size_t t = 1; t < s; ++t) EXPECT_NE(bmp(b.up[t]).rows, bmp(b.up[s]).rows);
        }
}

TEST(SkinStartUpPicture, Is400By300With252Colours) {
    Bmp b = load(resources_dir() / "bitmaps" / "213.bmp");
    ASSERT_EQ(b.error, "");
    EXPECT_EQ(b.width, 400);
    EXPECT_EQ(b.height, 300);
    EXPECT_EQ(b.bits, 8);
    EXPECT_EQ(b.compression, 0);
    EXPECT_EQ(b.colours_used, 252);
    // A picture, not a few flat areas.
    std::set<uint8_t> used(b.rows.begin(), b.rows.end());
    EXPECT_GT(used.size(), 200u);
    // The set is sorted, so its last element is the highest index in use.
    EXPECT_LT(*used.rbegin(), 252) << "index beyond the colour table";
}

// The icon lies in a folder of its own, outside what SkinFiles loads, and must keep the colours in
// the same order as the skin.
TEST(SkinIcon, Is32By32WithTheSkinColours) {
    Bmp b = load(resources_dir() / "icons" / "201.bmp");
    ASSERT_EQ(b.error, "");
    EXPECT_EQ(b.width, 32);
    EXPECT_EQ(b.height, 32);
    EXPECT_EQ(b.bits, 8);
    EXPECT_EQ(b.compression, 0);
    EXPECT_EQ(b.table, kSkinColours);
}

}  // namespace
