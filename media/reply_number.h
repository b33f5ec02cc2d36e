// The number at the start of a device's reply, read the way the player reads every numeric reply:
// leading blanks skipped, an optional sign, digits up to the first other character. A value out of
// the 32-bit range stops at its bound instead of wrapping into another number.
#pragma once

#include <cstdint>

inline int32_t ReplyNumber(const char* reply) {
    if (!reply) return 0;
    while (*reply == ' ' || *reply == '\t') ++reply;
    bool negative = false;
    if (*reply == '+' || *reply == '-') negative = *reply++ == '-';
    int64_t value = 0;
    for (; *reply >= '0' && *reply <= '9'; ++reply) {
        value = value * 10 + (*reply - '0');
        if (value > INT32_MAX) {
            value = static_cast<int64_t>(INT32_MAX) + 1;  // past either bound: stays there
        }
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    return static_cast<int32_t>(value);
}
