// The title menu's current screen and the requests its actions hand to the frame
// loop, as plain values: the game loop switches screens itself around a connection
// (connecting, a disconnect message, the server list after leaving, the progress of a
// local world), and the menus draw whatever screen is current.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "menu/world_entry.h"

// The settings of the create-world form, also carried by its request.
struct NewWorldSettings {
    std::string name;
    std::string seed;
    std::string difficulty;
    std::string world_type;
    bool cheats = false;
    bool structures = true;
    bool bonus_chest = false;
    uint8_t game_mode = 0;  // 0 survival, 1 creative, 2 hardcore
    bool operator==(const NewWorldSettings&) const = default;
};

struct MenuScreen {
    struct Title { bool operator==(const Title&) const = default; };
    struct Multiplayer { bool operator==(const Multiplayer&) const = default; };
    struct EditServer {
        std::optional<size_t> index;  // none for a new entry
        std::string name;
        std::string address;
        uint8_t focus = 0;  // 0 name field, 1 address field
        bool operator==(const EditServer&) const = default;
    };
    struct DirectConnect {
        std::string address;
        bool operator==(const DirectConnect&) const = default;
    };
    struct Connecting {
        std::string address;
        bool operator==(const Connecting&) const = default;
    };
    struct Message {
        std::string title;
        std::string text;
        bool operator==(const Message&) const = default;
    };
    struct WorldSelect { bool operator==(const WorldSelect&) const = default; };
    struct CreateWorld {
        NewWorldSettings settings;
        uint8_t focus = 0;  // 0 name field, 1 seed field
        bool operator==(const CreateWorld&) const = default;
    };
    struct Eula { bool operator==(const Eula&) const = default; };
    struct DeleteWorld {
        size_t index = 0;  // into the menu's worlds
        bool operator==(const DeleteWorld&) const = default;
    };
    struct UpgradeWorld {
        size_t index = 0;
        bool operator==(const UpgradeWorld&) const = default;
    };
    struct Progress {
        std::string title;
        std::string status;
        bool operator==(const Progress&) const = default;
    };

    using Value = std::variant<Title, Multiplayer, EditServer, DirectConnect, Connecting, Message, WorldSelect,
                               CreateWorld, Eula, DeleteWorld, UpgradeWorld, Progress>;
    Value value;

    template <class T> const T* get() const { return std::get_if<T>(&value); }
    template <class T> T* get() { return std::get_if<T>(&value); }
    template <class T> bool is() const { return std::holds_alternative<T>(value); }
    bool operator==(const MenuScreen&) const = default;
};

// What a title-menu action asks of the frame loop; an action that asks nothing hands
// back no request at all.
struct MenuRequest {
    struct Connect { std::string address; };
    struct CancelConnect {};
    struct OpenWorld {
        WorldEntry world;
        bool backup = false;  // copy the world aside before an older version is opened
    };
    struct CreateWorld { NewWorldSettings settings; };
    struct StopLocalServer {};
    struct Options {};
    struct Quit {};

    using Value = std::variant<Connect, CancelConnect, OpenWorld, CreateWorld, StopLocalServer, Options, Quit>;
    Value value;
};
