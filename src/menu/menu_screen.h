// The title menu's current screen and the requests its actions hand to the frame
// loop, as plain values: the game loop switches screens itself around a connection
// (connecting, a disconnect message, the server list after leaving), and the menus
// draw whatever screen is current.
#pragma once

#include <string>
#include <variant>

struct MenuScreen {
    struct Title {};
    struct Multiplayer {};
    struct Connecting { std::string address; };
    struct Message { std::string title; std::string text; };

    using Value = std::variant<Title, Multiplayer, Connecting, Message>;
    Value value;

    template <class T> const T* get() const { return std::get_if<T>(&value); }
    template <class T> bool is() const { return std::holds_alternative<T>(value); }
};

inline bool operator==(const MenuScreen::Title&, const MenuScreen::Title&) { return true; }
inline bool operator==(const MenuScreen::Multiplayer&, const MenuScreen::Multiplayer&) { return true; }
inline bool operator==(const MenuScreen::Connecting& a, const MenuScreen::Connecting& b) {
    return a.address == b.address;
}
inline bool operator==(const MenuScreen::Message& a, const MenuScreen::Message& b) {
    return a.title == b.title && a.text == b.text;
}
inline bool operator==(const MenuScreen& a, const MenuScreen& b) { return a.value == b.value; }

// What a title-menu action asks of the frame loop.
struct MenuRequest {
    struct Connect { std::string address; };
    struct CancelConnect {};
    struct Quit {};

    using Value = std::variant<Connect, CancelConnect, Quit>;
    Value value;
};
