// The title menu's current screen and the requests its actions hand to the frame
// loop, as plain values: the game loop switches screens itself around a connection
// (connecting, a disconnect message, the server list after leaving), and the menus
// draw whatever screen is current.
#pragma once

#include <string>
#include <variant>

struct MenuScreen {
    struct Title { bool operator==(const Title&) const = default; };
    struct Multiplayer { bool operator==(const Multiplayer&) const = default; };
    struct Connecting {
        std::string address;
        bool operator==(const Connecting&) const = default;
    };
    struct Message {
        std::string title;
        std::string text;
        bool operator==(const Message&) const = default;
    };

    using Value = std::variant<Title, Multiplayer, Connecting, Message>;
    Value value;

    template <class T> const T* get() const { return std::get_if<T>(&value); }
    template <class T> bool is() const { return std::holds_alternative<T>(value); }
    bool operator==(const MenuScreen&) const = default;
};

// What a title-menu action asks of the frame loop.
struct MenuRequest {
    struct Connect { std::string address; };
    struct CancelConnect {};
    struct Quit {};

    using Value = std::variant<Connect, CancelConnect, Quit>;
    Value value;
};
