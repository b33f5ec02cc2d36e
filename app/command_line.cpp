// The command line: the program directory made current, the MPEG driver checked, then the
// Video CD or the file that the first word names.
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/state.h"
#include "media/media.h"
#include "platform/mmio.h"

using namespace win;

namespace {

constexpr char Word_End = '\x1f';

std::string Start_Directory;
bool Start_Directory_Set = false;

bool SameWordIgnoringCase(const std::string& word, const char* keyword) {
    if (word.size() != std::strlen(keyword)) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != keyword[i]) return false;
    }
    return true;
}

// Whether the file can be opened for reading (a native file, or a file on a disc in a drive).
bool CanOpenFile(const char* path) {
    const HMMIO file = mmioOpen(path, nullptr, MMIO_READ);
    if (file == 0) return false;
    mmioClose(file, 0);
    return true;
}

// A relative name is looked for first where the user started the player: "vornet clip.mpg"
// typed in the clip's folder means that clip. Elsewhere, the name goes on as typed.
std::string ResolveAgainstStartDirectory(const std::string& name) {
    if (name.empty() || name[0] == '/' || DriveOfPath(name.c_str()) != 0) return name;
    std::string directory = Start_Directory;
    if (!Start_Directory_Set) {
        char current[4096];
        directory = getcwd_dos(current, sizeof current) ? current : "";
    }
    if (directory.empty()) return name;
    const std::string joined = directory + (directory.back() == '/' ? "" : "/") + name;
    return CanOpenFile(joined.c_str()) ? joined : name;
}

void SplitWords(const char* line, char separator, std::vector<std::string>& words) {
    std::string word;
    for (const char* p = line;; ++p) {
        if (*p == separator || *p == 0) {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (*p == 0) break;
        } else {
            word += *p;
        }
    }
}

}  // namespace

void SetStartDirectory(const char* directory) {
    Start_Directory = directory ? directory : "";
    Start_Directory_Set = directory != nullptr;
}

int16_t CheckCommandLine(HWND hWnd, const char* lpCmdLine) {
    std::vector<std::string> words;
    if (lpCmdLine) SplitWords(lpCmdLine, std::strchr(lpCmdLine, Word_End) ? Word_End : ' ', words);
    return CheckCommandLineWords(hWnd, words);
}

int16_t CheckCommandLineWords(HWND hWnd, const std::vector<std::string>& words) {
    OutputDebugString("CheckCommandLine\n");
    // Before the program directory becomes current, a relative file name is still the user's.
    std::string first = words.empty() ? std::string() : words[0];
    const std::string second = words.size() > 1 ? words[1] : std::string();
    const bool keyword = SameWordIgnoringCase(first, "VIDEOCD") || SameWordIgnoringCase(first, "VIDEOCD1");
    if (!keyword) first = ResolveAgainstStartDirectory(first);

    GetModuleFileName(hInst, Program_Directory, sizeof Program_Directory);
    Program_Drive = DriveOfPath(Program_Directory);
    setdisk_dos(Program_Drive);
    for (char* p = Program_Directory + std::strlen(Program_Directory); p > Program_Directory;) {
        --p;
        if (*p == '\\' || *p == '/') {
            // A program in the root keeps its root as its directory.
            p[p == Program_Directory ? 1 : 0] = 0;
            break;
        }
    }
    chdir_dos(Program_Directory);

    VirtualInstallMCIDriver(hWnd);

    if (first.empty()) return 0;
    OutputDebugString(first.c_str());
    OutputDebugString(" ");
    OutputDebugString(second.c_str());
    OutputDebugString("\n");

    Force_VCD1 = 0;
    if (SameWordIgnoringCase(first, "VIDEOCD")) {
        PlayCommandLineVCD(hWnd);
        return 0;
    }
    if (SameWordIgnoringCase(first, "VIDEOCD1")) {
        Force_VCD1 = 1;
        PlayCommandLineVCD(hWnd);
        return 0;
    }
    if (!CanOpenFile(first.c_str())) return 0;
    char first_word[256];
    if (first.size() >= sizeof first_word) {
        MessageBox(hWnd, "The file named on the command line cannot be opened: its path is longer than 255 characters.",
                   "ERROR", MB_ICONHAND);
        return 0;
    }
    std::strcpy(first_word, first.c_str());
    PlayCommandLineFile(hWnd, first_word);
    return 0;
}
