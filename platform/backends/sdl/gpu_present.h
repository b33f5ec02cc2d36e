// A window's pictures through the GPU: decoded planes go up as a YUV texture and the GPU scales
// and converts them while drawing (SDL's renderer, OpenGL where the desktop has it); what the
// platform draws itself (a still frame with the time over it, the black of an empty window)
// goes up as an RGB texture. Worth it only where the GPU is real: with Mesa's software renderer
// every picture would be converted and scaled on the CPU again, dearer than our own way.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/host.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace plat {

// Whether windows that show pictures get a GPU renderer, decided once at start-up:
// VORNET_PRESENT=gpu asks for it whatever the renderer (tests take Mesa's software one),
// VORNET_PRESENT=shm refuses it; otherwise it is taken where the X server renders on a GPU
// (`server_has_dri3`) and SDL's accelerated renderer is not a software one. `what` names the
// renderer taken, or why none was.
bool choose_gpu_pictures(bool server_has_dri3, std::string& what);

class GpuPresenter {
public:
    // A renderer for a window made with SDL_WINDOW_OPENGL; nullptr when none can be had.
    static std::unique_ptr<GpuPresenter> open(SDL_Window* window);
    ~GpuPresenter();
    GpuPresenter(const GpuPresenter&) = delete;
    GpuPresenter& operator=(const GpuPresenter&) = delete;

    // The window's client area from its framebuffer (XRGB8888).
    void show(const Framebuffer& fb);
    // A picture into `area` of a client area `client_width` x `client_height`, black around it.
    bool show(const YuvPicture& picture, const PictureRect& area, int client_width, int client_height);
    // Forgets the renderer without telling the server (it has gone).
    void abandon();

private:
    explicit GpuPresenter(SDL_Renderer* r) : renderer_(r) {}
    SDL_Texture* texture(SDL_Texture*& t, unsigned format, int width, int height, int& tw, int& th);
    // The renderer's output size now, its viewport set to the whole of it.
    void fit_viewport(int& out_w, int& out_h);

    SDL_Renderer* renderer_;
    SDL_Texture* yuv_ = nullptr;
    SDL_Texture* rgb_ = nullptr;
    int yuv_w_ = 0, yuv_h_ = 0, rgb_w_ = 0, rgb_h_ = 0;
    bool yuv_bt709_ = false;
    int viewport_w_ = 0, viewport_h_ = 0;
};

}  // namespace plat
