// Resources built into the program: FindResource / LoadResource / LockResource.
#include <map>
#include <utility>

#include "platform/resources.h"
#include "platform/win.h"

namespace plat {
namespace {

// Holds the caller's pointer without copying the bytes, so registered data must outlive its use
// here.
struct Resource {
    const void* data = nullptr;
    std::size_t size = 0;
};

std::map<std::pair<int, int>, Resource>& table() {
    static std::map<std::pair<int, int>, Resource> t;
    return t;
}

// Handles: type in the high byte range, index below; HRSRC and HGLOBAL share the numbering.
std::map<win::HANDLE, std::pair<int, int>>& handles() {
    static std::map<win::HANDLE, std::pair<int, int>> h;
    return h;
}

// A numbered name is an integer carried in the pointer itself: up to 0xFFFF it is the id, while a
// real string address gives -1 and is not found.
int id_of(const char* name) {
    const auto v = reinterpret_cast<std::uintptr_t>(name);
    return v <= 0xFFFF ? static_cast<int>(v) : -1;  // only numbered resources exist here
}

}  // namespace

void register_resource(int type, int id, const void* data, std::size_t size) {
    table()[{type, id}] = Resource{data, size};
}

}  // namespace plat

namespace win {

HRSRC FindResource(HINSTANCE, const char* lpName, const char* lpType) {
    const int id = plat::id_of(lpName), type = plat::id_of(lpType);
    if (id < 0 || type < 0 || !plat::table().count({type, id})) return 0;
    // Asking again for the same resource returns its first handle. Entries are not removed from
    // this map, so its size yields an unused number: 0x100 first, then 0x101.
    for (auto& [h, key] : plat::handles())
        if (key == std::make_pair(type, id)) return h;
    const HRSRC h = static_cast<HRSRC>(0x100 + plat::handles().size());
    plat::handles()[h] = {type, id};
    return h;
}

// Nothing is copied or loaded; a known handle is passed on for LockResource.
HGLOBAL LoadResource(HINSTANCE, HRSRC hResInfo) { return plat::handles().count(hResInfo) ? hResInfo : 0; }

const void* LockResource(HGLOBAL hResData) {
    auto it = plat::handles().find(hResData);
    if (it == plat::handles().end()) return nullptr;
    return plat::table()[it->second].data;
}

// There is no loaded copy to release, and the handle stays usable.
BOOL FreeResource(HGLOBAL) { return FALSE; }

DWORD SizeofResource(HINSTANCE, HRSRC hResInfo) {
    auto it = plat::handles().find(hResInfo);
    if (it == plat::handles().end()) return 0;
    return static_cast<DWORD>(plat::table()[it->second].size);
}

}  // namespace win
