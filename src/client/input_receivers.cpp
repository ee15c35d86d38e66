/*
 * Keeps the receivers sorted by rank, lowest first, and walks them from the back so that the
 * highest hears an event first. While a walk runs, pushes and pops only queue up, and they are
 * applied once it ends, so the list never changes under a running receiver.
 */
#include "client/input_receivers.h"

#include <algorithm>
#include <utility>

namespace {

void insert(ReceiverStack& stack, InputReceiver receiver) {
    // Finds the first higher rank, so an equal rank goes above its peers: pushing 10 onto 0, 10,
    // 40 gives 0, 10, 10, 40.
    const auto above = std::upper_bound(stack.receivers.begin(), stack.receivers.end(), receiver.rank,
                                        [](uint8_t rank, const InputReceiver& r) { return rank < r.rank; });
    stack.receivers.insert(above, std::move(receiver));
}

void erase(ReceiverStack& stack, uint32_t id) {
    std::erase_if(stack.receivers, [id](const InputReceiver& r) { return r.id == id; });
}

// The pushes and pops asked for during the event, in the order asked.
void settle(ReceiverStack& stack) {
    for (InputReceiver& receiver : stack.pending_pushes) insert(stack, std::move(receiver));
    stack.pending_pushes.clear();
    for (uint32_t id : stack.pending_pops) erase(stack, id);
    stack.pending_pops.clear();
}

}  // namespace

uint32_t receiver_push(ReceiverStack& stack, InputReceiver receiver) {
    receiver.id = stack.next_id++;
    // Saved first because the receiver is moved from below.
    const uint32_t id = receiver.id;
    if (stack.routing) {
        stack.pending_pushes.push_back(std::move(receiver));
    } else {
        insert(stack, std::move(receiver));
    }
    return id;
}

void receiver_pop(ReceiverStack& stack, uint32_t id) {
    if (stack.routing) {
        // One pushed during the same event never reaches the stack.
        const size_t before = stack.pending_pushes.size();
        std::erase_if(stack.pending_pushes, [id](const InputReceiver& r) { return r.id == id; });
        // An unchanged size means the id was not waiting to be pushed, so its removal waits; until
        // then that receiver can still hear the current event.
        if (stack.pending_pushes.size() == before) stack.pending_pops.push_back(id);
    } else {
        erase(stack, id);
    }
}

Routed receivers_route(ReceiverStack& stack, FrameState& state, const WindowEvent& event, uint64_t at_nanos) {
    stack.routing = true;
    Routed routed = Routed::Passed;
    // The index drops before the body runs, so the walk starts at size - 1, and an empty stack
    // returns Passed.
    for (size_t i = stack.receivers.size(); i-- > 0 && routed == Routed::Passed;)
        routed = stack.receivers[i].route(state, event, at_nanos);
    stack.routing = false;
    if (!stack.pending_pushes.empty() || !stack.pending_pops.empty()) settle(stack);
    return routed;
}

void receivers_focus_lost(ReceiverStack& stack, FrameState& state) {
    stack.routing = true;
    for (size_t i = stack.receivers.size(); i-- > 0;) {
        const InputReceiver& receiver = stack.receivers[i];
        // A receiver that also popped itself here is queued twice, which is harmless: the second
        // erase finds nothing.
        if (receiver.focus_lost && receiver.focus_lost(state)) stack.pending_pops.push_back(receiver.id);
    }
    stack.routing = false;
    settle(stack);
}
