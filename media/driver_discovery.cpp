// Finding the MPEG driver: the installed MCI device types of system.ini are probed for a driver
// whose product string we accept; when there is none, our own driver files in the program
// directory are registered under two extra keys for as long as the player runs.
#include <algorithm>
#include <cstring>
#include <vector>

#include "state/state.h"
#include "media/media.h"

using namespace win;

namespace {

// Products we accept, tried in this order; a product string only has to begin with one.
const char* const Accepted_Products[] = {"Orvane", "Quillon"};

const char* const Missing_Driver_Text = "Can't find driver or Driver is used by another program.";

bool SameLetters(char a, char b) {
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    return a == b;
}

// Whether `text` begins with `prefix`, letter case ignored.
bool BeginsWith(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (*text == 0 || !SameLetters(*text, *prefix)) return false;
    return true;
}

bool IsAcceptedProduct(const char* product) {
    for (const char* accepted : Accepted_Products)
        if (BeginsWith(product, accepted)) return true;
    return false;
}

// The key names of [MCI] made into one text, each name followed by `separator`. Only "123" when
// the section is missing. The list starts at 1,024 bytes and grows until the whole section fits:
// our own keys, written last, are found whatever else the section holds.
std::vector<char> ReadMCIKeyList(char separator) {
    std::vector<char> list(1024);
    for (;;) {
        std::fill(list.begin(), list.end(), 0);
        const int n = GetPrivateProfileString("MCI", nullptr, "123", list.data(), static_cast<int>(list.size()),
                                              "system.ini");
        if (n < static_cast<int>(list.size()) - 2 || list.size() >= (std::size_t{1} << 24)) break;
        list.resize(list.size() * 2);  // cut short: the names did not fit
    }
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        if (list[i] != 0) continue;
        list[i] = separator;
        if (list[i + 1] == 0) break;
    }
    return list;
}

// Opens `key` under the alias mcidrv and asks for its product. The probes go straight to the
// MCI layer: a refusal is no news worth a box. A key whose open was refused counts as rejected
// even when "info" answers, since the answer would then come from a device opened earlier.
bool ProbeDriver(HWND hWnd, const char* key) {
    if (wsprintf(MCI_Command, "open %s alias mcidrv ", key) < 0) return false;
    const MCIERROR opened = mciSendString(MCI_Command, MCI_Reply, 256, hWnd);
    OutputDebugString(MCI_Command);
    SendMCIQuiet(hWnd, "info mcidrv product");
    return opened == 0 && IsAcceptedProduct(MCI_Reply);
}

void SendCloseDriver(HWND hWnd) {
    SendMCIQuiet(hWnd, "close mcidrv ");
}

// The value of one of our driver keys: the driver file in `directory` (which ends in a
// separator), then `arguments`. A directory with a blank is quoted, so the MCI layer still reads
// the file name as one word.
void MakeDriverValue(char (&value)[sizeof Program_Directory + 64], const char* directory, const char* file, const char* arguments) {
    const bool quoted = std::strchr(directory, ' ') != nullptr;
    wsprintf(value, "%s%s%s%s%s%s", quoted ? "\"" : "", directory, file, quoted ? "\"" : "", *arguments ? " " : "",
             arguments);
}

void WriteDriverKey(const char* key, const char* value) {
    WritePrivateProfileString("MCI", key, value, "system.ini");
    TRACE("[MCI]%s=%s\n", key, value);
}

}  // namespace

int16_t DriveOfPath(const char* path) {
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter >= 'A' && letter <= 'Z' && path[1] == ':') return static_cast<int16_t>(letter - 64);
    return 0;
}

int16_t VirtualInstallMCIDriver(HWND hWnd) {
    OutputDebugString("VirtualInstallMCIDriver\n");
    Direct_Driver = 0;

    std::vector<char> list = ReadMCIKeyList(' ');
    bool accepted = false;
    char* rest = nullptr;
    for (char* key = strtok_r(list.data(), " ", &rest); key; key = strtok_r(nullptr, " ", &rest)) {
        if (!BeginsWith(key, "mpegvideo")) continue;
        if (ProbeDriver(hWnd, key)) {
            OutputDebugString("<--- This Driver OK!\n");
            SendCloseDriver(hWnd);
            accepted = true;
            break;
        }
        OutputDebugString("\n");
        SendCloseDriver(hWnd);
    }
    if (accepted) return 0;

    Direct_Driver = 1;
    char d[sizeof Program_Directory + 2];
    if (getcwd_dos(d, sizeof Program_Directory) == 0) d[0] = 0;  // then the driver is looked for in the current directory
    const std::size_t n = std::strlen(d);
    // A native directory already ending in "/" (the root) gets no second separator either.
    if (n > 0 && d[n - 1] != '\\' && d[n - 1] != '/') std::strcat(d, "\\");
    if (n > 0 && n < sizeof Program_Directory) {
        std::memcpy(Program_Directory, d, n);
        Program_Directory[n] = 0;
        Program_Drive = DriveOfPath(Program_Directory);
    }

    const DWORD version = GetVersion();
    const int windows_major = version & 0xFF, windows_minor = (version >> 8) & 0xFF;
    const int dos_major = (version >> 24) & 0xFF, dos_minor = (version >> 16) & 0xFF;
    TRACE("  Windows version %d.%d\n  MS-DOS version %d.%d\n", windows_major, windows_minor, dos_major, dos_minor);
    const bool windows_350 = windows_major > 3 || (windows_major == 3 && windows_minor >= 50);
    const char* driver_file = windows_350 ? "TAVEN32.DRV" : "TAVEN.DRV";

    char value[sizeof Program_Directory + 64];
    MakeDriverValue(value, d, driver_file, "CDI/VCD");
    WriteDriverKey("DODEdevav", value);
    MakeDriverValue(value, d, driver_file, "");
    WriteDriverKey("DUZIRadade", value);
    return 0;
}

namespace {

const char* DriverType(int16_t kind) {
    return kind == 13 ? (Direct_Driver == 1 ? "DUZIRadade" : "mpegvideo") : (Direct_Driver == 1 ? "DODEdevav" : "cdivideo");
}

bool HasKeyOf(std::vector<char> list, const char* type) {
    char* rest = nullptr;
    for (char* key = strtok_r(list.data(), "/\\", &rest); key; key = strtok_r(nullptr, "/\\", &rest))
        if (BeginsWith(key, type)) return true;
    return false;
}

}  // namespace

int16_t OpenMCIDriver(HWND hWnd, int16_t kind) {
    const HCURSOR old_cursor = SetCursor(LoadCursor(0, IDC_WAIT));
    const char* type = DriverType(kind);
    if (File_Loaded == 1 || Disc_Opened == 1) CloseDriver(hWnd);

    std::vector<char> list = ReadMCIKeyList('/');
    if (Direct_Driver == 1 && !HasKeyOf(list, type)) {
        // Another copy of the player deleted our keys when it ended (or before it began):
        // install them again, as at the start.
        OutputDebugString("  the driver keys are gone from system.ini ->install them again\n");
        VirtualInstallMCIDriver(hWnd);
        type = DriverType(kind);
        list = ReadMCIKeyList('/');
    }
    bool accepted = false;
    char* rest = nullptr;
    for (char* key = strtok_r(list.data(), "/\\", &rest); key; key = strtok_r(nullptr, "/\\", &rest)) {
        if (!BeginsWith(key, type)) continue;
        if (ProbeDriver(hWnd, key)) {
            OutputDebugString("<--- This Driver OK!\n");
            accepted = true;
            break;
        }
        OutputDebugString(" ---> XXXXX No Driver found\n");
        SendCloseDriver(hWnd);
    }
    SetCursor(old_cursor);
    if (accepted) return 1;
    MessageBox(hWnd, Missing_Driver_Text, "ERROR", MB_ICONHAND);
    return 0;
}
