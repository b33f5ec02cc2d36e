// Test hooks of the MCI layer: a scripted device takes every command string before the layer.
#pragma once

#include <functional>
#include <string>

#include "platform/win.h"

namespace plat {

// Receives every command exactly as sent; returns the error code and fills the reply.
using MciInterceptor = std::function<win::MCIERROR(const std::string& command, std::string& reply,
                                                   win::HWND callback)>;
void set_mci_interceptor(MciInterceptor interceptor);  // empty: the real layer again
// The text mciGetErrorString gives for a code (tests script the driver's own texts).
void set_mci_error_text(win::MCIERROR code, const std::string& text);

}  // namespace plat
