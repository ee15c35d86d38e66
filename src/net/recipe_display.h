// Recipe displays: what the recipe book and the ghost-recipe overlay need to draw a
// recipe the server says the player knows (ingredient slots, result, crafting
// station, a few numbers), not the recipe's rules. A recipe display is one tree of
// slot displays; the nested ones are owned through single pointers and copied deep,
// so a display (and every event carrying one) stays a plain value.
//
// The readers here take the cursor of one packet body and advance it past what they
// read. On error the cursor position is unspecified and the caller drops the packet.
// The expansion of slot displays into item stacks belongs to the recipe book.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/error.h"
#include "net/item_stack.h"
#include "foundation/packet_reader.h"

// One owned value held through a pointer, for the nested parts of a display: keeps
// the tree's nodes small, and copies duplicate the whole subtree. Never null; a
// moved-from box is only fit to be assigned to or destroyed.
template <class T>
class Boxed {
public:
    Boxed() : inner_(std::make_unique<T>()) {}
    Boxed(T value) : inner_(std::make_unique<T>(std::move(value))) {}
    Boxed(const Boxed& other) : inner_(std::make_unique<T>(*other.inner_)) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other) {
        if (this != &other) inner_ = std::make_unique<T>(*other.inner_);
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    ~Boxed() = default;

    T& operator*() const { return *inner_; }
    T* operator->() const { return inner_.get(); }
    // Boxes compare by what they hold.
    friend bool operator==(const Boxed& a, const Boxed& b) { return *a.inner_ == *b.inner_; }

private:
    std::unique_ptr<T> inner_;
};

struct SlotDisplay;

// A set of items: a tag name, or explicit item ids.
struct IdSet {
    struct Tag {
        std::string name;  // without a leading "minecraft:"
        friend bool operator==(const Tag&, const Tag&) = default;
    };
    struct Ids {
        std::vector<int32_t> ids;  // at most kIdSetMaxIds
        friend bool operator==(const Ids&, const Ids&) = default;
    };

    std::variant<Tag, Ids> value;
    friend bool operator==(const IdSet&, const IdSet&) = default;
};

// The alternatives are declared in the order of their kinds; the wire type of each
// is noted beside it (several wire types share a variant).
struct SlotDisplay {
    struct Empty {  // 0
        friend bool operator==(const Empty&, const Empty&) = default;
    };
    struct Placeholder {  // 1: stands for any fuel
        friend bool operator==(const Placeholder&, const Placeholder&) = default;
    };
    struct Item {           // 4
        int32_t item_id = 0;
        friend bool operator==(const Item&, const Item&) = default;
    };
    struct ItemStack {  // 5
        Boxed<::ItemStack> stack;  // boxed: a stack is large, most displays are not
        friend bool operator==(const ItemStack&, const ItemStack&) = default;
    };
    struct IdSet {  // 6
        ::IdSet set;
        friend bool operator==(const IdSet&, const IdSet&) = default;
    };
    struct Composite {  // 10
        std::vector<SlotDisplay> members;  // at most kSlotDisplayListMax
        friend bool operator==(const Composite&, const Composite&) = default;
    };
    struct Wrapped {  // 2, 3 and 9: the one display that matters
        Boxed<SlotDisplay> inner;
        friend bool operator==(const Wrapped&, const Wrapped&) = default;
    };
    struct WrappedSecond {  // 7: the second of a pair
        Boxed<SlotDisplay> inner;
        friend bool operator==(const WrappedSecond&, const WrappedSecond&) = default;
    };
    struct WrappedFirst {  // 8: the first of a pair with a pattern reference
        Boxed<SlotDisplay> inner;
        friend bool operator==(const WrappedFirst&, const WrappedFirst&) = default;
    };

    std::variant<Empty, Placeholder, Item, ItemStack, IdSet, Composite, Wrapped, WrappedSecond,
                 WrappedFirst>
        value;
    friend bool operator==(const SlotDisplay&, const SlotDisplay&) = default;
};

// The alternatives are declared in the order of their wire types 0 to 4.
struct RecipeDisplay {
    struct Shapeless {
        std::vector<SlotDisplay> ingredients;
        SlotDisplay result;
        SlotDisplay station;  // the crafting station
        friend bool operator==(const Shapeless&, const Shapeless&) = default;
    };
    struct Shaped {
        uint32_t width = 0;   // a wire value below 1 is kept as 0
        uint32_t height = 0;  // likewise
        std::vector<SlotDisplay> ingredients;  // row by row
        SlotDisplay result;
        SlotDisplay station;
        friend bool operator==(const Shaped&, const Shaped&) = default;
    };
    struct Cooking {
        SlotDisplay ingredient;
        SlotDisplay fuel;
        SlotDisplay result;
        SlotDisplay station;
        int32_t cooking_time = 0;  // ticks
        float experience = 0;
        friend bool operator==(const Cooking&, const Cooking&) = default;
    };
    struct Stonecutting {
        SlotDisplay input;
        SlotDisplay result;
        SlotDisplay station;
        friend bool operator==(const Stonecutting&, const Stonecutting&) = default;
    };
    struct Smithing {
        SlotDisplay template_;  // "template" is a keyword
        SlotDisplay base;
        SlotDisplay addition;
        SlotDisplay result;
        SlotDisplay station;
        friend bool operator==(const Smithing&, const Smithing&) = default;
    };

    std::variant<Shapeless, Shaped, Cooking, Stonecutting, Smithing> value;
    friend bool operator==(const RecipeDisplay&, const RecipeDisplay&) = default;
};

// One recipe the recipe-book-add packet announces.
struct RecipeBookEntry {
    int32_t display_id = 0;  // what recipe-book remove and the place-recipe request name
    RecipeDisplay display;
    std::optional<int32_t> group;
    int32_t category = 0;  // recipe-book category id
    // The items needed, to decide whether the player can craft it.
    std::optional<std::vector<IdSet>> ingredients;
    friend bool operator==(const RecipeBookEntry&, const RecipeBookEntry&) = default;
};

// The content of one recipe-book-add packet.
struct RecipeAdditions {
    std::vector<std::pair<RecipeBookEntry, uint8_t>> entries;  // entry, flags byte as sent
    bool replace = false;  // the entries replace the whole book
};

inline constexpr size_t kSlotDisplayListMax = 256;    // per list and per composite
inline constexpr size_t kIdSetMaxIds = 4096;          // ids kept per id set
inline constexpr size_t kEntryIdSetsMax = 256;        // id sets per entry
inline constexpr size_t kRecipeBookAddMax = 65536;    // entries per packet
// Slot displays nest through the wrapping and composite kinds. The outermost one is
// level 1; a display nested deeper than this level is refused.
inline constexpr int kSlotDisplayMaxDepth = 64;

inline constexpr const char* kSlotDisplayTooDeepMessage = "vakje in een recept is te diep genest";

// Unknown type: "onbekend soort recept: {}" with the type as a signed number.
Result<RecipeDisplay> read_recipe_display(PacketReader& reader);
// Unknown type: "onbekend soort vakje in een recept: {}"; deeper than
// kSlotDisplayMaxDepth: kSlotDisplayTooDeepMessage.
Result<SlotDisplay> read_slot_display(PacketReader& reader);
// A count of at most kSlotDisplayListMax, then that many displays.
Result<std::vector<SlotDisplay>> read_slot_display_list(PacketReader& reader);
// A set of more than kIdSetMaxIds ids keeps the first ones and reads past the rest,
// so whatever follows in the packet is still read from its own place.
Result<IdSet> read_id_set(PacketReader& reader);
Result<RecipeBookEntry> read_recipe_book_entry(PacketReader& reader);

// The recipe-book-add packet body: the entries, each followed by its flags byte, then
// the replace byte.
Result<RecipeAdditions> decode_recipe_book_add_packet(PacketReader& reader);
