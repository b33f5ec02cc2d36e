// The command table: RunCommand, the entry point of inputs other than the panel and the keys,
// does exactly what the button does, in both modes; every key of the table reaches its command.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/state.h"
#include "commands/commands.h"
#include "platform/backends/headless/headless.h"
#include "platform/core/messages.h"
#include "tests/panel/panel_fixture.h"

namespace vtest {
namespace {

using namespace win;

// Each case here is run from a state that Fresh rebuilds in full, because the player keeps its
// state in globals that outlive a single command.
class CommandTable : public PanelTest {
protected:
    // A file open and playing, the settings at their start values.
    void Fresh(bool pbc, bool playing = true) {
        // These are the player's own globals, so whatever Outcome compares must be set again here.
        // A setting left over from the click would otherwise carry into the RunCommand pass and
        // make the two differ. The two answers at the end put the position at 600000 of 1200000,
        // halfway, which leaves room to move in both directions.
        File_Loaded = 1;
        Disc_Opened = 0;
        CDDA_Opened = 0;
        PBC_Active = pbc ? 1 : 0;
        Is_Playing = playing ? 1 : 0;
        Is_Paused = 0;
        Volume = 900;
        Audio_Channel = 2;
        Mute_On = Repeat_On = 0;
        Video_Length_ms = 1200000;
        Knob_Offset = 0;
        mci->on("status mcidrv position ", "600000");
        mci->on("status mcidrv length ", "1200000");
    }
    // The defaulted comparison covers all seven members, so a setting added here joins the check
    // by itself. It must also be added to the braces in Took and to the unchanged value of the
    // button test, both of which fill the members by position.
    struct Outcome {
        std::vector<std::string> sent;
        int16_t playing, paused, volume, repeat, mute, channel;
        bool operator==(const Outcome&) const = default;
    };
    // Pending work is run before anything is read; a command that posts a message would otherwise
    // be judged half done.
    Outcome Took() {
        plat::run_pending();
        return {Sent(), Is_Playing, Is_Paused, static_cast<int16_t>(Volume), Repeat_On, Mute_On, Audio_Channel};
    }
};

// The playing member defaults to true, so just the Play row names it: that case starts from a
// stopped player, where the button has something to change.
struct ButtonCase {
    at::Point where;
    CommandId id;
    bool pbc;
    bool playing = true;
};

TEST_F(CommandTable, RunCommandDoesWhatTheButtonDoes) {
    const ButtonCase cases[] = {
        {at::Config, BTN_CONFIG, false},       {at::Repeat, BTN_REPEAT, false},
        {at::Restart, BTN_RESTART, false},     {at::AudioChannel, BTN_AUDIO_CHANNEL, false},
        {at::VolumeDown, BTN_VOLUME_DOWN, false}, {at::Mute, BTN_MUTE, false},
        {at::VolumeUp, BTN_VOLUME_UP, false},  {at::Stop, BTN_STOP, false},
        {at::Play, BTN_PLAY, false, false},           {at::Pause, BTN_PAUSE, false},
        {at::FB, BTN_FB, false},               {at::FF, BTN_FF, false},
        {at::Previous, BTN_PREVIOUS, false},   {at::Next, BTN_NEXT, false},
        {at::Capture, BTN_CAPTURE, false},     {at::Stop, BTN_STOP, true},
        {at::Pause, BTN_PAUSE, true},          {at::FB, BTN_FB, true},
        {at::FF, BTN_FF, true},                {at::Mute, BTN_MUTE, true},
        {at::Repeat, BTN_REPEAT, true},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.id << (c.pbc ? " under playback control" : ""));
        Fresh(c.pbc, c.playing);
        Mark();
        Click(c.where);
        const Outcome by_button = Took();
        Fresh(c.pbc, c.playing);
        Mark();
        RunCommand(c.id);
        const Outcome by_entry = Took();
        // The sent commands are compared on their own first, since a failure then prints both
        // lists, while the comparison of whole outcomes reports no more than false.
        EXPECT_EQ(by_entry.sent, by_button.sent);
        EXPECT_TRUE(by_entry == by_button);
        // This is the outcome of a command that did nothing: no strings sent and the values Fresh
        // gave, such as volume 900 and channel 2. Without this check a click that missed its
        // button and an entry that ignored its id would agree with each other and pass.
        const Outcome unchanged{{}, static_cast<int16_t>(c.playing ? 1 : 0), 0, 900, 0, 0, 2};
        EXPECT_FALSE(by_button == unchanged) << "the case shows nothing";
    }
}

TEST_F(CommandTable, EveryKeyOfTheTableFindsItsRow) {
    struct KeyCase {
        WPARAM key;
        CommandId id;
    };
    // Several keys may share one command, as '-' and '_' do, so the table is searched by key and
    // not by id. The digits are checked at both ends: '0' gives 21 and '9' gives 30, which is 21 +
    // 9.
    const KeyCase cases[] = {
        {'E', BTN_EJECT},       {0x18, BTN_POWER},     {0x09, BTN_MINIMIZE},      {0x03, BTN_CONFIG},
        {0x12, BTN_REPEAT},     {'R', BTN_RESTART},    {0x01, BTN_ABOUT},         {'H', BTN_AUDIO_CHANNEL},
        {'-', BTN_VOLUME_DOWN}, {'_', BTN_VOLUME_DOWN}, {'M', BTN_MUTE},          {'+', BTN_VOLUME_UP},
        {'=', BTN_VOLUME_UP},   {0x0F, BTN_OPEN_CDROM}, {0x06, BTN_OPEN_FILE},    {'S', BTN_STOP},
        {'\r', BTN_PLAY},       {' ', BTN_PAUSE},      {'B', BTN_FB},             {'F', BTN_FF},
        {'P', BTN_PREVIOUS},    {'N', BTN_NEXT},       {'0', CommandId(21)},      {'9', CommandId(30)},
        {'C', BTN_CAPTURE},     {'L', BTN_FULL},       {'W', CMD_SWITCH_WINDOW},  {0x17, CMD_SWITCH_WINDOW},
        {0x1B, CMD_NORMAL_SIZE},
    };
    for (const KeyCase& c : cases) {
        const CommandRow* row = FindKeyCommand(c.key);
        // A missing row has to end the test here, as the next line reads through the pointer.
        ASSERT_NE(row, nullptr) << c.key;
        EXPECT_EQ(row->id, c.id) << c.key;
    }
    // No row for a key the player does not know, a lower-case letter (the map upper-cases
    // first), or the character 0.
    for (WPARAM none : {WPARAM{'Z'}, WPARAM{'e'}, WPARAM{0x05}, WPARAM{0}, WPARAM{0x141}})
        EXPECT_EQ(FindKeyCommand(none), nullptr) << none;
    // Every button of the panel has a row.
    for (int id = BTN_EJECT; id <= BTN_KNOB; ++id) EXPECT_NE(FindCommand(static_cast<CommandId>(id)), nullptr) << id;
}

}  // namespace
}  // namespace vtest
