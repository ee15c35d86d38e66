// The key and text rules behind every window event: X11 key symbols to Windows
// virtual-key codes, and which typed code points become Char events.
#include <gtest/gtest.h>

#include "platform/window.h"

namespace {

TEST(WindowKeys, KeySymbolsMapToVirtualKeyCodes) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        {'w', 87},        {'W', 87},       {'0', 48},       {' ', 32},     {0xFFBE, 112} /* F1 */,
        {0xFFC0, 114},    {0xFFD5, 135},   {0xFFE1, 16},    {0xFFE2, 16},  {0xFFE3, 17},
        {0xFFE9, 18},     {0xFF1B, 27},    {0xFF0D, 13},    {0xFF08, 8},   {0xFF09, 9},
        {0xFFFF, 46},     {0xFF51, 37},    {0xFF54, 40},    {0xFFB5, 101}, {0x2D, 189},
        {0x60, 192},      {0xE9, 0} /* é has no code of its own */,        {0x1000041, 0},
    };
    for (const auto& [keysym, vk] : cases) EXPECT_EQ(virtual_key_for_keysym(keysym), vk) << std::hex << keysym;
}

TEST(WindowKeys, OnlyWholeBasicPlaneCharactersThatAreNotControlsBecomeChar) {
    const std::pair<uint32_t, bool> cases[] = {
        {'a', true},  {' ', true},   {0x1F, false},  {0x7F, false},   {0x80, false},   {0x9F, false},
        {0xA0, true}, {0xE9, true},  {0xD800, false}, {0xDFFF, false}, {0xFFFD, true}, {0x1F600, false},
    };
    for (const auto& [code_point, gives] : cases) {
        auto event = char_event_for(code_point);
        EXPECT_EQ(event.has_value(), gives) << std::hex << code_point;
        if (event) {
            EXPECT_EQ(event->tag, WindowEventTag::Char);
            EXPECT_EQ(event->a, code_point);
        }
    }
}

}  // namespace
