// GetOpenFileName over the scripted chooser: what the chooser is asked, what the caller's
// buffers receive, and the names that do not fit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/backends/headless/headless.h"
#include "platform/win.h"
#include "tests/media/media_fixture.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace vtest {
namespace {

namespace headless = plat::headless;

// Both buffers start as "unchanged", so a cancelled or refused call that wrote to either of them
// is noticed.
class OpenFileName : public MediaTest {
protected:
    // The returned structure points into the fixture's own buffers, so results are read from file
    // and title, whichever copy of the structure was passed.
    win::OPENFILENAME request() {
        win::OPENFILENAME ofn;
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = panel;
        // Pairs of label and pattern, each ended by a null. The list ends at an empty string, made
        // by the last written \0 and the one the compiler adds.
        ofn.lpstrFilter = "Films\0*.mpg\0Everything\0*.*\0";
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        ofn.lpstrInitialDir = "/srv/films";
        return ofn;
    }
    char file[64] = "unchanged";
    // Room for 15 characters and the terminator, the limit that the message in the last test
    // names.
    char title[16] = "unchanged";
};

TEST_F(OpenFileName, FillsBothBuffersAndEntersTheFolder) {
    const std::string dir = make_dir("films");
    // The answer has to be scripted before the call, which does not wait for anyone.
    headless::script_file_choice(dir + "/clip.mpg");
    win::OPENFILENAME ofn = request();
    ASSERT_EQ(win::GetOpenFileName(&ofn), 1);
    EXPECT_EQ(std::string(file), dir + "/clip.mpg");
    EXPECT_STREQ(title, "clip.mpg");
    // Offsets count from 0, so the name starts just after the slash: a folder of 10 characters has
    // its slash at 10 and the name at 11.
    EXPECT_EQ(ofn.nFileOffset, dir.size() + 1);
    EXPECT_EQ(std::string(file + ofn.nFileExtension), "mpg");
    EXPECT_EQ(current_directory(), dir);

    ASSERT_EQ(headless::file_requests().size(), 1u);
    const plat::FileChooserRequest& asked = headless::file_requests()[0];
    EXPECT_EQ(asked.owner, panel);
    EXPECT_EQ(asked.initial_directory, "/srv/films");
    using Filter = std::pair<std::string, std::string>;
    EXPECT_THAT(asked.filters, ElementsAre(Filter{"Films", "*.mpg"}, Filter{"Everything", "*.*"}));
}

TEST_F(OpenFileName, TheChosenFilterComesFirst) {
    win::OPENFILENAME ofn = request();
    // The index counts from 1, so 2 means "Everything", which the chooser is then given first.
    ofn.nFilterIndex = 2;
    EXPECT_EQ(win::GetOpenFileName(&ofn), 0);  // cancelled
    using Filter = std::pair<std::string, std::string>;
    EXPECT_THAT(headless::file_requests().at(0).filters,
                ElementsAre(Filter{"Everything", "*.*"}, Filter{"Films", "*.mpg"}));
    EXPECT_STREQ(file, "unchanged");
    EXPECT_EQ(current_directory(), program_dir);
}

TEST_F(OpenFileName, ANameThatDoesNotFitIsRefusedWhole) {
    const std::string dir = make_dir("films");
    // The name has 22 characters against the 15 that title can take.
    headless::script_file_choice(dir + "/a much longer name.mpg");  // too long for the title
    win::OPENFILENAME ofn = request();
    EXPECT_EQ(win::GetOpenFileName(&ofn), 0);
    EXPECT_STREQ(file, "unchanged");
    EXPECT_STREQ(title, "unchanged");
    // The refusal is complete: the folder is not entered either, though the chooser did return a
    // file in it.
    EXPECT_EQ(current_directory(), program_dir);
    ASSERT_EQ(headless::boxes().size(), 1u);
    EXPECT_THAT(headless::boxes()[0].text, HasSubstr("longer than 15 characters"));
}

}  // namespace
}  // namespace vtest
