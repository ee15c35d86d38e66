// A variant's dispatch by a table of plain functions, one per alternative, picked by the
// variant's index. The session-event variant (68 kinds) and the game message (63 kinds,
// a tagged record that names its kinds in a list) are dispatched this way: std::visit
// builds the same jump through deep templates, which cost their files more to compile
// than the handlers themselves.
#pragma once

#include <array>
#include <cstddef>
#include <utility>
#include <variant>

namespace kind_dispatch_detail {

template <class Handler, class Context, class Variant, size_t Kind>
void call(Context& context, Variant& value) {
    Handler::apply(context, *std::get_if<Kind>(&value));
}

template <class Handler, class Context, class Variant, size_t... Kinds>
constexpr std::array<void (*)(Context&, Variant&), sizeof...(Kinds)> table(std::index_sequence<Kinds...>) {
    return {&call<Handler, Context, Variant, Kinds>...};
}

template <class Handler, class Context, class Message, class Kind>
void call_kind(Context& context, Message& message) {
    Handler::apply(context, *message.template get<Kind>());
}

template <class Handler, class Context, class Message, template <class...> class List, class... Kinds>
constexpr std::array<void (*)(Context&, Message&), sizeof...(Kinds)> kind_table(List<Kinds...>) {
    return {&call_kind<Handler, Context, Message, Kinds>...};
}

}  // namespace kind_dispatch_detail

// Handler::apply(context, alternative) for the alternative the variant holds.
template <class Handler, class Context, class Variant>
void dispatch_by_kind(Context& context, Variant& value) {
    static constexpr auto handlers = kind_dispatch_detail::table<Handler, Context, Variant>(
        std::make_index_sequence<std::variant_size_v<Variant>>{});
    // What std::visit does with a variant left empty by a failed assignment.
    if (value.valueless_by_exception()) throw std::bad_variant_access();
    handlers[value.index()](context, value);
}

// Handler::apply(context, record) for the record a tagged message holds: one whose tag()
// is its kind's place in its Kinds list.
template <class Handler, class Context, class Message>
    requires requires { typename Message::Kinds; }
void dispatch_by_kind(Context& context, Message& message) {
    static constexpr auto handlers =
        kind_dispatch_detail::kind_table<Handler, Context, Message>(typename Message::Kinds{});
    handlers[message.tag()](context, message);
}
