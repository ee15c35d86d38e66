#include "net/session_stages.h"

#include <utility>

#include "net/session_config.h"
#include "net/session_login.h"

SessionStages session_default_stages() {
    SessionStages stages;
    stages.login = session_login_stage;
    stages.configure = [](Connection& connection, ConnWriter& writer, SessionHandler& handler,
                          std::vector<DimensionType>& dimension_types, ServerBrand& brand) {
        ConfigurationOutcome outcome = session_configure(connection, writer, handler, dimension_types, brand);
        StageOutcome stage;
        stage.end = outcome.end == ConfigurationEnd::Finished       ? StageEnd::Finished
                    : outcome.end == ConfigurationEnd::Disconnected ? StageEnd::Disconnected
                                                                    : StageEnd::Failed;
        stage.reason = std::move(outcome.reason);
        stage.error = std::move(outcome.error);
        return stage;
    };
    return stages;
}
