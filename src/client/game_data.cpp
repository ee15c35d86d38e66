/*
 * Defines the moves and destructor, which work member by member.
 */
#include "client/game_data.h"

GameData::GameData(GameData&&) noexcept = default;
GameData& GameData::operator=(GameData&&) noexcept = default;
GameData::~GameData() = default;
