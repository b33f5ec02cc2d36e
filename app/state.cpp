#include "app/state.h"
#include "disc/disc.h"
#include "panel/skin.h"
#include "pbc/pbc.h"

#include <cstring>


win::HINSTANCE hInst;
win::HWND hWND_panel;
win::HWND hWND_video;
win::HPALETTE Panel_Palette;
int16_t Screen_Width, Screen_Height;
int16_t Metric_CXFrame, Metric_CYFrame, Metric_CYCaption, Metric_CYMenu;
char Program_Directory[4096];
int16_t Program_Drive;
char MCI_Command[256];
char MCI_Reply[256];
char Debug_Text[256];

win::FARPROC lpfnTimerProcVolume, lpfnTimerProcNumber, lpfnTimerProcHint, lpfnAboutDialogProc,
    lpfnSplashDialogProc, lpfnTimerProcAccessPSD, lpfnTimerProcAccessItem, lpfnTimerProcSelectionTimeOut,
    lpfnTimerProcAutoPause;

int16_t Panel_X, Panel_Y;
win::RECT Panel_Rect;
int16_t Pressed_Button;
int16_t Panel_Dragging;
int16_t Press_X, Press_Y, Release_X, Release_Y, Mouse_X, Mouse_Y;
int16_t Button_Bitmap;
int16_t Panel_Active;
int16_t Video_Size_Mode;
int16_t Hint_Shown;

int16_t File_Loaded, Disc_Opened, Is_Playing, Is_Paused, CDDA_Opened;
int16_t PBC_Active;
int16_t Direct_Driver;
char Current_File[256];
char Last_Directory[256];
int16_t Source_Width, Source_Height;
int16_t Force_VCD1;

int32_t Volume;
int16_t Audio_Channel;
int16_t Mute_On, Repeat_On;
int16_t Volume_Ticks;
int16_t Door_Open;

int32_t Video_Length_ms, Video_Position_ms;
int16_t Knob_Offset;
int16_t Current_Track, Last_Track;

uint16_t PL_item_count, PL_item_index;
int16_t Timer_VCD20_Counter;
int16_t SL_loop_count;
char Number_Keys[256];
int16_t Number_Key_Count;
int32_t Typed_Number;

void ResetPlayerState() {
    hInst = 0;
    hWND_panel = hWND_video = 0;
    Panel_Palette = 0;
    Screen_Width = Screen_Height = 0;
    Metric_CXFrame = Metric_CYFrame = Metric_CYCaption = Metric_CYMenu = 0;
    std::memset(Program_Directory, 0, sizeof Program_Directory);
    Program_Drive = 0;
    std::memset(MCI_Command, 0, sizeof MCI_Command);
    std::memset(MCI_Reply, 0, sizeof MCI_Reply);
    std::memset(Debug_Text, 0, sizeof Debug_Text);
    lpfnTimerProcVolume = lpfnTimerProcNumber = lpfnTimerProcHint = lpfnAboutDialogProc = lpfnSplashDialogProc =
        lpfnTimerProcAccessPSD = lpfnTimerProcAccessItem = lpfnTimerProcSelectionTimeOut = lpfnTimerProcAutoPause =
            nullptr;
    Panel_X = Panel_Y = 0;
    Panel_Rect = {};
    Pressed_Button = Panel_Dragging = 0;
    Press_X = Press_Y = Release_X = Release_Y = Mouse_X = Mouse_Y = 0;
    Button_Bitmap = Panel_Active = Video_Size_Mode = Hint_Shown = 0;
    File_Loaded = Disc_Opened = Is_Playing = Is_Paused = CDDA_Opened = 0;
    PBC_Active = 0;
    Direct_Driver = 0;
    std::memset(Current_File, 0, sizeof Current_File);
    std::memset(Last_Directory, 0, sizeof Last_Directory);
    Source_Width = Source_Height = 0;
    Force_VCD1 = 0;
    Volume = 0;
    Audio_Channel = Mute_On = Repeat_On = Volume_Ticks = Door_Open = 0;
    Video_Length_ms = Video_Position_ms = 0;
    Knob_Offset = Current_Track = Last_Track = 0;
    PL_item_count = PL_item_index = 0;
    Timer_VCD20_Counter = SL_loop_count = 0;
    std::memset(Number_Keys, 0, sizeof Number_Keys);
    Number_Key_Count = 0;
    Typed_Number = 0;
    // The state the other folders own.
    ResetDiscState();
    ResetPBCState();
    ResetSkinState();
}
