/*
 * Defaults the copying, moving and destruction of a game message out of line, in one source file.
 */
#include "world/game_message.h"

GameMessage::GameMessage(const GameMessage& other) = default;
GameMessage::GameMessage(GameMessage&& other) noexcept = default;
GameMessage& GameMessage::operator=(const GameMessage& other) = default;
GameMessage& GameMessage::operator=(GameMessage&& other) noexcept = default;
GameMessage::~GameMessage() = default;
