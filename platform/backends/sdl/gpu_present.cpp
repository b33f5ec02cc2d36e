/*
 * Decides once whether pictures go through a GPU renderer, then draws frames with one. The
 * decision comes from the environment, the server's abilities and a trial renderer on a hidden
 * window; it keeps nothing but its answer and a text. Presenting is separate: each presenter owns
 * one renderer and two cached textures, one for planar video and one for RGB frames, remade when
 * their size changes. Both drawing paths fit the viewport to the current output before they copy a
 * texture and present it. When the server has gone, abandon() must run before destruction, or the
 * destructor would still call into the renderer.
 */
#include "platform/backends/sdl/gpu_present.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace plat {
namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

// The GL driver's own name for itself, while the renderer's context is current.
std::string gl_renderer_name() {
    using GetString = const unsigned char* (*)(unsigned);
    // Looked up at run time, so this file needs no GL header or library of its own. A missing
    // function or a null name both end as an empty string.
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get ? get(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

// Matches any part of the name, so "llvmpipe (LLVM ...)" counts as software. An empty name matches
// nothing and therefore passes as hardware.
bool software_gl(const std::string& name) {
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (name.find(soft) != std::string::npos) return true;
    return false;
}

}  // namespace

bool choose_gpu_pictures(bool server_has_dri3, std::string& what) {
    const char* asked = std::getenv("VORNET_PRESENT");
    // Any value other than "gpu" or "shm" acts as if the variable were unset.
    const bool forced = asked && !std::strcmp(asked, "gpu");
    if (asked && !std::strcmp(asked, "shm")) {
        what = "not asked for";
        return false;
    }
    if (!forced && !server_has_dri3) {
        what = "no GPU on the X server";
        return false;
    }
    // A hidden window of the kind that shows pictures tries the renderer once.
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (!probe) {
        what = "no OpenGL window";
        return false;
    }
    bool taken = false;
    if (SDL_Renderer* r = SDL_CreateRenderer(probe, -1, SDL_RENDERER_ACCELERATED)) {
        SDL_RendererInfo info;
        // The order matters: `info` is filled in only if the query succeeds, and the short circuit
        // keeps its flags and name from being read otherwise.
        const bool accelerated = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED) &&
                                 std::strcmp(info.name, "software") != 0;
        const std::string gl = accelerated ? gl_renderer_name() : "";
        // Filled in even when the renderer is then refused: with llvmpipe and no override, `what`
        // names it while the result is false.
        what = accelerated ? std::string(info.name) + (gl.empty() ? "" : ", " + gl) : "a software renderer only";
        taken = accelerated && (forced || !software_gl(gl));
        SDL_DestroyRenderer(r);
    } else {
        what = "no accelerated renderer";
    }
    SDL_DestroyWindow(probe);
    return taken;
}

std::unique_ptr<GpuPresenter> GpuPresenter::open(SDL_Window* window) {
    // The presenter takes ownership of the renderer but not of the window, which has to outlive it
    // unless abandon() is called.
    SDL_Renderer* r = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!r) return nullptr;
    return std::unique_ptr<GpuPresenter>(new GpuPresenter(r));
}

// Textures go before the renderer, because destroying a renderer frees its textures too and would
// leave these pointers dangling.
GpuPresenter::~GpuPresenter() {
    if (yuv_) SDL_DestroyTexture(yuv_);
    if (rgb_) SDL_DestroyTexture(rgb_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
}

void GpuPresenter::abandon() {
    yuv_ = rgb_ = nullptr;
    renderer_ = nullptr;
}

// `t`, `tw` and `th` are the caller's cached members, updated in place. If creation fails, the
// pointer is null and the size 0 x 0, so the next call tries again.
SDL_Texture* GpuPresenter::texture(SDL_Texture*& t, unsigned format, int width, int height, int& tw, int& th) {
    if (t && tw == width && th == height) return t;
    if (t) SDL_DestroyTexture(t);
    t = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, width, height);
    tw = t ? width : 0;
    th = t ? height : 0;
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

// The renderer's viewport follows the window only when SDL sees the size change while it pumps
// events; a draw right after a resize could land in the old one, scaled up.
void GpuPresenter::fit_viewport(int& out_w, int& out_h) {
    // Callers put their own size into `out_w` and `out_h` first, as the value to go on with if the
    // query fails.
    if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0) return;
    if (out_w == viewport_w_ && out_h == viewport_h_) return;
    SDL_RenderSetViewport(renderer_, nullptr);
    viewport_w_ = out_w;
    viewport_h_ = out_h;
}

void GpuPresenter::show(const Framebuffer& fb) {
    if (!renderer_ || fb.width <= 0 || fb.height <= 0) return;
    int out_w = fb.width, out_h = fb.height;
    fit_viewport(out_w, out_h);
    SDL_Texture* t = texture(rgb_, SDL_PIXELFORMAT_RGB888, fb.width, fb.height, rgb_w_, rgb_h_);
    // The pitch is in bytes, four to a pixel: a frame 320 wide has rows of 1280.
    if (!t || SDL_UpdateTexture(t, nullptr, fb.pixels.data(), fb.width * 4) != 0) return;
    SDL_RenderCopy(renderer_, t, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

bool GpuPresenter::show(const YuvPicture& p, const PictureRect& area, int client_width, int client_height) {
    if (!renderer_ || p.width <= 0 || p.height <= 0 || client_width <= 0 || client_height <= 0) return false;
    // The matrix is taken when a texture is made.
    if (yuv_ && yuv_bt709_ != p.bt709) {
        SDL_DestroyTexture(yuv_);
        yuv_ = nullptr;
    }
    SDL_SetYUVConversionMode(p.bt709 ? SDL_YUV_CONVERSION_BT709 : SDL_YUV_CONVERSION_BT601);
    SDL_Texture* t = texture(yuv_, SDL_PIXELFORMAT_IYUV, p.width, p.height, yuv_w_, yuv_h_);
    if (!t) return false;
    yuv_bt709_ = p.bt709;
    if (SDL_UpdateYUVTexture(t, nullptr, p.planes[0], p.pitches[0], p.planes[1], p.pitches[1], p.planes[2],
                             p.pitches[2]) != 0)
        return false;
    // The client area as the renderer sees it now (a resize may not have reached the core yet).
    int out_w = client_width, out_h = client_height;
    fit_viewport(out_w, out_h);
    // Scales the area from the caller's client size to the real output, multiplying before
    // dividing to keep integer precision. With a client width of 640 and an output of 1280, x = 80
    // and width = 480 become 160 and 960.
    const SDL_Rect to{area.x * out_w / client_width, area.y * out_h / client_height, area.width * out_w / client_width,
                      area.height * out_h / client_height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, t, nullptr, &to);
    SDL_RenderPresent(renderer_);
    return true;
}

}  // namespace plat
