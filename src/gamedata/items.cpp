/*
 * Cuts an id at each '_' and returns the pieces that are not empty, an ASCII letter in front made
 * upper case.
 */
#include "gamedata/items.h"

std::vector<std::string> capitalize_split_word(std::string_view id) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= id.size()) {
        size_t end = id.find('_', start);
        if (end == std::string_view::npos) end = id.size();
        if (end > start) {
            std::string word(id.substr(start, end - start));
            if (word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
            words.push_back(std::move(word));
        }
        // After the last piece this is id.size() + 1, which ends the loop.
        start = end + 1;
    }
    return words;
}
