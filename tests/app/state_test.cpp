// The player state's reset: every shared variable back to its load value, the ones that no
// routine used to reset included (the FB/FF step, the volume line's length).
#include <gtest/gtest.h>

#include <cstring>

#include "app/state.h"
#include "disc/disc.h"
#include "pbc/pbc.h"

namespace {

TEST(PlayerState, ResetBringsEverySharedVariableBack) {
    // Something in every group, the two that were once forgotten among them.
    Seek_Step = 240000;
    Volume_Bar_Length = 99;
    Volume = 900;
    PBC_Active = -1;
    Is_Playing = 1;
    std::strcpy(MCI_Command, "play mcidrv notify");
    std::strcpy(Current_File, "E:\\MPEGAV\\AVSEQ01.DAT");
    Pressed_Button = 12;
    hWND_video = 7;
    Number_Key_Count = 3;
    std::strcpy(Number_Keys, "125");
    PL_item_index = 2;
    Current_Entry = 4;
    ResetPlayerState();
    EXPECT_EQ(Seek_Step, 0);
    EXPECT_EQ(Volume_Bar_Length, 0);
    EXPECT_EQ(Volume, 0);
    EXPECT_EQ(PBC_Active, 0);
    EXPECT_EQ(Is_Playing, 0);
    EXPECT_STREQ(MCI_Command, "");
    EXPECT_STREQ(Current_File, "");
    EXPECT_EQ(Pressed_Button, 0);
    EXPECT_EQ(hWND_video, 0);
    EXPECT_EQ(Number_Key_Count, 0);
    EXPECT_STREQ(Number_Keys, "");
    EXPECT_EQ(PL_item_index, 0);
    EXPECT_EQ(Current_Entry, 0) << "pbc's own reset ran too";
    // The names are the members of the folders' groups.
    EXPECT_EQ(&Seek_Step, &Panel_State.Seek_Step);
    EXPECT_EQ(&File_Loaded, &Media_State.File_Loaded);
    EXPECT_EQ(static_cast<void*>(MCI_Command), static_cast<void*>(Media_State.MCI_Command));
}

}  // namespace
