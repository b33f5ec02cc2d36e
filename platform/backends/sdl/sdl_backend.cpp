// SDL2 backend
