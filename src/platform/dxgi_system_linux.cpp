/*
 * Answers each call with an error, so no DxgiSystem object is ever made.
 */
#include "platform/dxgi_system.h"

Result<std::unique_ptr<DxgiSystem>> dxgi_system_open(const GameWindow&) {
    return other_error("DXGI bestaat alleen op Windows");
}
