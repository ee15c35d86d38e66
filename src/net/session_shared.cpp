/*
 * Both functions touch the text only under its lock, and readers get a copy.
 */
#include "net/session_shared.h"

#include <utility>

std::string shared_text_get(const SharedText& text) {
    std::lock_guard guard(text.lock);
    return text.value;
}

void shared_text_set(SharedText& text, std::string value) {
    std::lock_guard guard(text.lock);
    text.value = std::move(value);
}
