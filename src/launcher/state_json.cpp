/*
 * Turns the launcher's state into the JSON text that the page draws itself from, and keeps that
 * text for as long as it holds. launcher_state_json builds the whole document anew from the state
 * and the store inside it, with small helpers for accounts, tables and the task.
 * launcher_state_document calls it only when no text is kept or a game runs. Both need the lock,
 * and code that changes something shown here must call launcher_state_changed, or the page keeps
 * getting the old text.
 */
#include "launcher/state_json.h"

#include "launcher/ms_services.h"
#include "platform/files.h"

namespace {

JsonValue object_of(std::vector<JsonMember> members) { return JsonValue(JsonObject::from_members(std::move(members))); }

// Leaves out the uuid and the refresh value that the store keeps for an account; the page gets
// only what it shows.
JsonValue public_account_json(const Account& a) {
    return object_of({{"id", JsonValue(a.id)}, {"name", JsonValue(a.name)}, {"kind", JsonValue(a.kind)}});
}

// Only the first row is marked as supported, so the order of the rows matters: putting another row
// first in a table below would move the mark to it.
JsonValue table_json(std::initializer_list<std::pair<const char*, const char*>> rows) {
    JsonArray out;
    bool first = true;
    for (const auto& [id, label] : rows) {
        out.push_back(object_of({{"id", JsonValue(id)}, {"label", JsonValue(label)}, {"supported", JsonValue(first)}}));
        first = false;
    }
    return JsonValue(std::move(out));
}

uint64_t whole_seconds_since(LauncherClock::time_point start) {
    const auto elapsed = LauncherClock::now() - start;
    // A start later than now gives 0; cast to unsigned, a negative count would become a huge
    // number. Otherwise part seconds are dropped: 59.9 gives 59.
    if (elapsed.count() < 0) return 0;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

// The task with its last 14 lines, as the page shows them.
JsonValue task_json(const LauncherTask& task) {
    constexpr size_t kShownLines = 14;
    JsonArray lines;
    // With 20 lines the first one shown is 6, so 6 to 19 go out. The comparison comes first
    // because 5 - 14 would wrap round in size_t.
    const size_t first = task.lines.size() > kShownLines ? task.lines.size() - kShownLines : 0;
    for (size_t i = first; i < task.lines.size(); ++i) lines.emplace_back(task.lines[i]);
    return object_of({{"kind", JsonValue(task.kind)},
                      {"title", JsonValue(task.title)},
                      {"lines", JsonValue(std::move(lines))},
                      {"progress", JsonValue(static_cast<double>(task.progress))},
                      {"done", JsonValue(task.done)},
                      {"ok", JsonValue(task.ok)}});
}

}  // namespace

JsonValue launcher_state_json(const LauncherState& state) {
    const LauncherStore& store = state.store;
    JsonObject doc;
    doc.insert_or_assign("version", JsonValue(kLauncherVersion));
    doc.insert_or_assign("game_version", JsonValue(kLauncherGameVersion));
    doc.insert_or_assign("ms_available", JsonValue(ms_client_id().has_value()));
    // Null without a sign-in. The serial is left out, as it only serves the threads.
    doc.insert_or_assign("ms", state.ms ? object_of({{"state", JsonValue(state.ms->state)},
                                                    {"code", JsonValue(state.ms->code)},
                                                    {"uri", JsonValue(state.ms->uri)},
                                                    {"message", JsonValue(state.ms->message)}})
                                        : JsonValue());
    // After a deselect the page gets no current account, though the list below still holds them
    // all. effective_account itself does not look at the flag, so other callers still get the
    // account.
    const Account* account = state.account_deselected ? nullptr : effective_account(store);
    doc.insert_or_assign("account", account ? public_account_json(*account) : JsonValue());
    JsonArray accounts;
    for (const Account& a : store.accounts) accounts.push_back(public_account_json(a));
    doc.insert_or_assign("accounts", JsonValue(std::move(accounts)));

    // Points into state.game, which stays put while the lock is held. Null without a game, and
    // then every client below gets running = false.
    const std::string* running = state.game ? &state.game->client_id : nullptr;
    JsonArray clients;
    for (const ClientProfile& c : store.clients) {
        clients.push_back(object_of({{"id", JsonValue(c.id)},
                                     {"name", JsonValue(c.name)},
                                     {"version", JsonValue(c.version)},
                                     {"loader", JsonValue(c.loader)},
                                     {"preset", JsonValue(c.preset)},
                                     {"color", JsonValue(c.color)},
                                     {"server", JsonValue(c.server)},
                                     {"created", JsonValue(c.created)},
                                     {"last_played", JsonValue(c.last_played)},
                                     {"played", JsonValue(c.played)},
                                     {"running", JsonValue(running && *running == c.id)}}));
    }
    doc.insert_or_assign("clients", JsonValue(std::move(clients)));
    doc.insert_or_assign("selected_client", JsonValue(store.selected_client));
    JsonArray servers;
    for (const ServerEntry& s : store.servers) {
        servers.push_back(
            object_of({{"id", JsonValue(s.id)}, {"name", JsonValue(s.name)}, {"address", JsonValue(s.address)}}));
    }
    doc.insert_or_assign("servers", JsonValue(std::move(servers)));
    doc.insert_or_assign("close_on_launch", JsonValue(store.close_on_launch));
    doc.insert_or_assign("hardware", state.hardware ? hardware_json(*state.hardware) : JsonValue());
    // Ready is derived from the reason: as long as data_reason holds a value, even an empty one,
    // the data counts as not ready.
    doc.insert_or_assign("data", object_of({{"ready", JsonValue(!state.data_reason.has_value())},
                                            {"reason", JsonValue(state.data_reason.value_or(""))}}));
    doc.insert_or_assign("task", state.task ? task_json(*state.task) : JsonValue());
    doc.insert_or_assign("game", state.game ? object_of({{"client", JsonValue(state.game->client_id)},
                                                         {"seconds", JsonValue(whole_seconds_since(state.game->started))}})
                                            : JsonValue());
    // The update server goes before the source folder, in the same order as
    // launcher_check_source_version chooses; with neither, source stays null.
    JsonValue source;
    if (state.update_server) source = JsonValue(*state.update_server);
    else if (state.source_dir) source = JsonValue(path_to_utf8(*state.source_dir));
    // An empty exe_path is ruled out first, since its parent would be empty too and "install.json"
    // would then be looked up in the working directory. The disk is asked each time the document
    // is made.
    const bool installed = !state.exe_path.empty() && is_file(state.exe_path.parent_path() / "install.json");
    doc.insert_or_assign("update", object_of({{"source", source},
                                              {"server", JsonValue(state.update_server.has_value())},
                                              {"installed", JsonValue(installed)},
                                              {"available", state.update_available ? JsonValue(*state.update_available)
                                                                                   : JsonValue()},
                                              {"builder", JsonValue(state.build_tool_found)}}));
    doc.insert_or_assign("loaders", table_json({{"zarn", "Zarn"},
                                                {"fabric", "Fabric"},
                                                {"forge", "Forge"},
                                                {"neoforge", "NeoForge"},
                                                {"quilt", "Quilt"}}));
    doc.insert_or_assign("versions", table_json({{"26.3", "Minecraft 26.3"},
                                                 {"26.2", "Minecraft 26.2"},
                                                 {"26.1", "Minecraft 26.1"},
                                                 {"1.21.11", "Minecraft 1.21.11"}}));
    JsonArray notices;
    for (const Notice& n : state.notices) {
        // The sequence number serves as the notice's id, so a notice keeps its id when older ones
        // drop off the list.
        notices.push_back(object_of({{"id", JsonValue(n.seq)}, {"kind", JsonValue(n.kind)}, {"text", JsonValue(n.text)}}));
    }
    doc.insert_or_assign("notices", JsonValue(std::move(notices)));
    return JsonValue(std::move(doc));
}

// Returns a reference to the field in the state, so it holds only under the lock. A reply sent
// after unlocking needs its own copy of the shared pointer; that copy keeps its text even when a
// change resets the field or a new document replaces it.
const std::shared_ptr<const std::string>& launcher_state_document(LauncherState& state) {
    // The running game's seconds are part of the text, so a kept document would show a clock that
    // stands still.
    if (!state.state_document || state.game)
        state.state_document = std::make_shared<const std::string>(json_to_string(launcher_state_json(state)));
    return state.state_document;
}
