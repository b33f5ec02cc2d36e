// A bounded sprintf: a result that does not fit is refused (empty text, -1), never cut.
#include <cstdarg>
#include <cstdio>

#include "platform/win.h"

namespace win {

// Formats text into a caller's buffer through vsnprintf, in three forms that share one rule for
// failure.
int wsprintf(char* buffer, std::size_t capacity, const char* format, ...) {
    if (!buffer || capacity == 0) return -1;
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(buffer, capacity, format, ap);
    va_end(ap);
    // vsnprintf returns the length the whole text needs without its terminator, so n equal to
    // capacity is already too long: with capacity 8, 7 characters pass and 8 fail.
    if (n < 0 || static_cast<std::size_t>(n) >= capacity) {
        buffer[0] = 0;
        return -1;
    }
    return n;
}

// args is used up by the call; the caller still has to end it.
int wvsprintf(char* buffer, std::size_t capacity, const char* format, std::va_list args) {
    if (!buffer || capacity == 0) return -1;
    const int n = std::vsnprintf(buffer, capacity, format, args);
    if (n < 0 || static_cast<std::size_t>(n) >= capacity) {
        buffer[0] = 0;
        return -1;
    }
    return n;
}

int wsprintf(char (&buffer)[256], const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    if (n < 0 || n >= static_cast<int>(sizeof buffer)) {
        buffer[0] = 0;
        return -1;
    }
    return n;
}

}  // namespace win
