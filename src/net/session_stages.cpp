/*
 * Builds the session's stage table by wrapping the login and configuration functions in callables
 * with the signatures the session routine expects.
 */
#include "net/session_stages.h"

#include <utility>

#include "net/session_config.h"
#include "net/session_login.h"

SessionStages session_default_stages(std::chrono::milliseconds setup_deadline) {
    SessionStages stages;
    stages.setup_deadline = setup_deadline;
    // The deadline is captured by value because the callable outlives this call.
    stages.login = [setup_deadline](const std::string& host, uint16_t port, const std::string& name,
                                    SessionHandler& handler, const ClientSettings& settings) {
        return session_login_stage(host, port, name, handler, settings, setup_deadline);
    };
    stages.configure = [](Connection& connection, ConnWriter& writer, SessionHandler& handler,
                          std::vector<DimensionType>& dimension_types, ServerBrand& brand) {
        ConfigurationOutcome outcome = session_configure(connection, writer, handler, dimension_types, brand);
        StageOutcome stage;
        // Anything but finished or disconnected becomes a failure, so a new kind of configuration
        // end counts as failed until it gets its own branch.
        stage.end = outcome.end == ConfigurationEnd::Finished       ? StageEnd::Finished
                    : outcome.end == ConfigurationEnd::Disconnected ? StageEnd::Disconnected
                                                                    : StageEnd::Failed;
        stage.reason = std::move(outcome.reason);
        stage.error = std::move(outcome.error);
        return stage;
    };
    return stages;
}
