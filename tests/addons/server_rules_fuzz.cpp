// A feature list as a server may send it (up to 256 names of up to 64 bytes, any
// bytes): never a crash; every kept name non-empty, trimmed and already lower case;
// the notice texts and the log line build and the log line carries no escape.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "addons/server_rules.h"
#include "base/lower_case.h"
#include "base/terminal_text.h"
#include "support/fuzz_bytes.h"

int server_rules_fuzz_one_input(const uint8_t* data, size_t size) {
    FuzzBytes in{{data, size}};
    std::vector<std::string> names;
    const size_t count = in.byte();
    for (size_t i = 0; i < count && !in.rest.empty(); ++i) {
        std::string name = in.text();
        if (name.size() > 64) name.resize(64);
        names.push_back(std::move(name));
    }
    const ServerRules rules = server_rules_disabled_set(names);
    for (const std::string& name : rules.disabled) {
        if (name.empty() || trim_white_space(name) != name || lower_case_text(name) != name) std::abort();
        if (!server_rules_blocks(rules, name)) std::abort();
    }
    const std::string title = server_rules_notice_title(rules);
    const std::string sentence = server_rules_notice_sentence(rules);
    if (title.empty() || sentence.empty()) std::abort();
    if (server_rules_log_line(names).find('\x1b') != std::string::npos) std::abort();
    (void)server_rules_other_count(rules);
    return 0;
}
